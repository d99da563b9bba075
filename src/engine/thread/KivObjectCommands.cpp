/*
 * Gives command handlers one shared way to read arguments, reach a thread's records and parts,
 * find an object's image widget and write results and requests. Each argument reader first checks
 * that the piece is written, so an absent argument costs no evaluation and yields 0, an empty text
 * or an untouched value. Most accessors forward straight to the given thread. TargetThread picks
 * between the running thread and its parent, and TargetReader and the cursor cases of
 * ImageWidgetOf go through that choice.
 */
#include "engine/thread/KivObjectCommands.h"

#include "engine/eval/KivReturnValue.h"
#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReplaceRules.h"
#include "engine/thread/KivScriptLib.h"
#include "objects/input/KivPath.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataScrollBar.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/ScrollBarLib.h"

namespace kiv {

namespace {

// "@@" alone has size 2 and fails the test, so it is evaluated like any other text, while "@@end"
// passes.
bool IsLabelArgument(std::string_view text) {
  return text.size() > 2 && text.substr(0, 2) == "@@";
}

}  // namespace

const std::string& CommandArgument(const TCommandContext& context, size_t k) {
  // The static empty string keeps the returned reference valid after the call when k lies past the
  // statement's pieces.
  static const std::string empty;
  return k < context.Args.size() ? context.Args[k] : empty;
}

bool HasCommandArgument(const TCommandContext& context, size_t k) {
  return !CommandArgument(context, k).empty();
}

// An unwritten argument returns 0 at once, so the evaluator never sees an empty piece.
int32_t IntArgument(TCommandContext& context, size_t k) {
  if (!HasCommandArgument(context, k)) return 0;
  TReturnValue value;
  context.Thread.EvaluateArgument(context, k, value, false);
  return value.IntValue;
}

// The caller's `value` keeps its prior contents when the argument is absent, which lets it serve
// as a default.
void ValueArgument(TCommandContext& context, size_t k, TReturnValue& value) {
  if (HasCommandArgument(context, k)) context.Thread.EvaluateArgument(context, k, value, true);
}

std::string TextArgument(TCommandContext& context, size_t k) {
  if (!HasCommandArgument(context, k)) return std::string();
  TReturnValue value;
  context.Thread.EvaluateArgument(context, k, value, true);
  // The text side is moved out of the local value instead of copied.
  return std::move(value.StrValue);
}

std::string LabelArgument(TCommandContext& context, size_t k) {
  const std::string& text = CommandArgument(context, k);
  // A label written as "@@name" is returned exactly as written and never evaluated; anything else
  // goes through TextArgument.
  if (IsLabelArgument(text)) return text;
  return TextArgument(context, k);
}

std::string VerbatimOrTextArgument(TCommandContext& context, size_t k) {
  std::string text;
  // When VerbatimText recognises a braced argument, the text it filled is returned unevaluated.
  if (VerbatimText(CommandArgument(context, k), text)) return text;
  return TextArgument(context, k);
}

TKivScript& TargetThread(TCommandContext& context) {
  TKivScript& thread = context.Thread;
  // Any nonzero ParentObjects selects the parent thread given by the thread's config.
  return thread.State().ParentObjects != 0 ? *thread.Config().ParentThread() : thread;
}

TKivReader* TargetReader(TCommandContext& context) {
  return TargetThread(context).Parts().Reader.get();
}

TKivScriptState& StateOf(TKivScript& thread) {
  return thread.State();
}

const TKivScriptServices& ServicesOf(TKivScript& thread) {
  return thread.Services();
}

TKivScriptFrame& FrameOf(TKivScript& thread) {
  return thread.Frame();
}

TKivScriptRequests& RequestsOf(TKivScript& thread) {
  return thread.Requests();
}

TKivScriptLogSwitches& LogSwitchesOf(TKivScript& thread) {
  return thread.LogSwitches();
}

TKivObjectManager* ObjectManagerOf(TKivScript& thread) {
  return thread.Parts().ObjectManager.get();
}

TKivPath* PathOf(TKivScript& thread) {
  return thread.Parts().Path.get();
}

TCamera* CameraOf(TKivScript& thread) {
  return thread.Parts().Camera.get();
}

TKivSystemKey* KeyBindingsOf(TKivScript& thread) {
  return thread.Parts().KeyBindings.get();
}

TKivGraphic* TransitionLayerOf(TKivScript& thread) {
  return thread.Parts().TransitionLayer.get();
}

TKivTextDialog* TextDialogOf(TKivScript& thread) {
  return thread.Parts().TextDialog.get();
}

void SetFrameHold(TKivScript& thread, int32_t frames) {
  thread.Actions().SetFrameHold(frames);
}

void InputPause(TKivScript& thread) {
  thread.InputPause();
}

bool IsTextRead(TKivScript& thread) {
  return thread.Actions().IsTextRead();
}

TKivObjectDataCustom* ObjectNamed(TKivScript& thread, std::string_view name) {
  TKivObjectManager* objects = ObjectManagerOf(thread);
  // Returns nullptr before the thread has an object manager, without searching.
  return objects ? objects->FindByName(name) : nullptr;
}

std::string ResolvedFileOf(TKivScript& thread, std::string_view name, bool warn) {
  const TKivPath* path = PathOf(thread);
  // Returns an empty string when the thread has no path resolver yet.
  return path ? path->ResolveFile(name, true, warn) : std::string();
}

TImageLib* ImageWidgetOf(TCommandContext& context) {
  TKivObjectDataCustom* object = context.Object;
  if (!object) return nullptr;
  // Cursor objects carry no widget of their own: "csr" and "scsr" map to the target thread's wait
  // icons 0 and 1. A scroll bar maps to its bar's thumb, and every other type asks the object
  // itself.
  switch (object->TypeCode) {
    case otCursor:
      return TargetThread(context).Parts().WaitIcons[0].get();
    case otSysCursor:
      return TargetThread(context).Parts().WaitIcons[1].get();
    case otScrollBar:
      return &static_cast<TKivObjectDataScrollBar*>(object)->Bar()->Thumb();
    default:
      return object->ImageWidget();
  }
}

void BeginQuery(TCommandContext& context) {
  context.Thread.Results().ClearResults();
}

void SetResultInt(TCommandContext& context, int32_t element, int32_t value) {
  context.Thread.Results().SetIntVariable("ResultInt", element, value);
}

void SetResultStr(TCommandContext& context, int32_t element, std::string_view value) {
  context.Thread.Results().SetStrVariable("ResultStr", element, value);
}

void LeaveRequest(TCommandContext& context, uint8_t request, std::string label) {
  // Both fields are written on the running thread, never on TargetThread, and the label is moved
  // in.
  context.Thread.Requests().Code = request;
  context.Thread.Requests().Label = std::move(label);
}

}  // namespace kiv
