// Commands of the "sys" object: the script's handle on its own thread and on
// the engine. Requests (exit, menu, log, save, load, settings, quick save
// and load, reset, scene return, minimise) are left for the engine, which
// acts on them after the frame; the play mode, the statements per frame,
// the lock word and the masks, the stored texts, the layout names of the
// system screens and the scene return belong to the target thread; the
// event label, the thread's name and the script position to the running
// thread; the titles, the version text and the auto-play allowance to the
// whole program.
#include <type_traits>

#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReplaceRules.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptStack.h"
#include "engine/thread/KivScriptState.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uDialogMisc.h"
#include "foundation/uMisc_Sjis.h"
#include "objects/widgets/MessageLib.h"

namespace kiv {

namespace sys_commands {
namespace {

// The most bytes of a stored text, and of a layout name or the
// scene-return label: the fields of the saved state record less their
// length byte.
constexpr size_t kStoredTextBytes = TKivScriptState::kStoredTextField - 1;
constexpr size_t kNameBytes = TKivScriptState::kNameField - 1;

// The lock word and the masks an empty argument gives.
constexpr uint32_t kAllLocked = 0x0FFFFFFF;
constexpr int32_t kAllKinds = 0xFFFFFF;

// ---- Requests ----

template <uint8_t Request>
void RequestWithLabel(TCommandContext& context) {
  LeaveRequest(context, Request, LabelArgument(context, 1));
}

template <uint8_t Request>
void RequestWithoutLabel(TCommandContext& context) {
  LeaveRequest(context, Request);
}

// Reset to a label of a file: the engine splits "label,file" again.
void ResetToLabel(TCommandContext& context) {
  const std::string label = LabelArgument(context, 1);
  const std::string file = TextArgument(context, 2);
  LeaveRequest(context, srResetToLabel, label + "," + file);
}

// ---- Play mode and statements per frame ----

void PlayMode(TCommandContext& context) {
  const int32_t mode = IntArgument(context, 1);
  TKivScript& target = TargetThread(context);
  if (mode == smNormal)
    target.Actions().CancelAutoSkip(true);
  else if (mode >= smView && mode <= smSkipRead)
    target.State().Mode = mode;
}

void QueryPlayMode(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, TargetThread(context).State().Mode);
}

void StatementsPerFrame(TCommandContext& context) {
  const int32_t count = IntArgument(context, 1);
  TargetThread(context).State().StatementsPerFrame =
      count < 1 ? TKivScript::kDefaultStatementsPerFrame : count;
}

void QueryStatementsPerFrame(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, TargetThread(context).State().StatementsPerFrame);
}

// ---- Lock word and masks ----

// An integer field of the target thread set from argument 1, or to `Empty`
// when the argument is not written; and its query.
template <auto Field, int64_t Empty = 0>
void SetMask(TCommandContext& context) {
  TKivScriptState& target = TargetThread(context).State();
  using TField = std::remove_reference_t<decltype(target.*Field)>;
  const int64_t value = HasCommandArgument(context, 1) ? int64_t{IntArgument(context, 1)} : Empty;
  target.*Field = static_cast<TField>(value);
}

template <auto Field>
void QueryMask(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, static_cast<int32_t>(TargetThread(context).State().*Field));
}

// ---- Scene skip and scene return ----

void SceneSkip(TCommandContext& context) {
  TargetThread(context).State().SceneReturnFlag = IntArgument(context, 1) != 0 ? 1 : 0;
}

void QuerySceneSkip(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, TargetThread(context).State().SceneReturnFlag != 0 ? 1 : 0);
}

void SceneReturnLabel(TCommandContext& context) {
  TargetThread(context).State().SceneReturnLabel = CutSjisText(LabelArgument(context, 1), kNameBytes);
}

void QuerySceneReturnLabel(TCommandContext& context) {
  BeginQuery(context);
  SetResultStr(context, 0, TargetThread(context).State().SceneReturnLabel);
}

// ---- Stored texts and layout names ----

// Arguments 1 to 4 without their bracketed parts ("[ruby]Name" keeps
// "Name"); an argument not written empties its text.
void StoreTexts(TCommandContext& context) {
  TKivScript& target = TargetThread(context);
  for (size_t i = 0; i < target.State().StoredTexts.size(); ++i)
    target.State().StoredTexts[i] =
        CutSjisText(StripBracketedText(TextArgument(context, i + 1)), kStoredTextBytes);
}

void QueryStoredTexts(TCommandContext& context) {
  BeginQuery(context);
  const TKivScript& target = TargetThread(context);
  for (size_t i = 0; i < target.State().StoredTexts.size(); ++i)
    SetResultStr(context, static_cast<int32_t>(i), target.State().StoredTexts[i]);
}

template <std::string TKivScriptState::*Name>
void LayoutName(TCommandContext& context) {
  TargetThread(context).State().*Name = CutSjisText(TextArgument(context, 1), kNameBytes);
}

// ---- Version, events, thread name and script position ----

void Version(TCommandContext& context) {
  ScriptVersionText = TextArgument(context, 1);
}

void QueryVersion(TCommandContext& context) {
  BeginQuery(context);
  SetResultStr(context, 0, ScriptVersionText);
}

// The only event a script names here is "OnFrame" (any letter case): the
// label raised every frame after the frame event.
bool IsFrameEvent(TCommandContext& context) {
  if (SjisLowerCase(TextArgument(context, 1)) == "onframe") return true;
  LogError(command_texts::kNoSuchEvent);
  return false;
}

void Event(TCommandContext& context) {
  if (IsFrameEvent(context)) context.Thread.Frame().ExtraEventLabel = LabelArgument(context, 2);
}

void QueryEvent(TCommandContext& context) {
  BeginQuery(context);
  if (IsFrameEvent(context)) SetResultStr(context, 0, context.Thread.Frame().ExtraEventLabel);
}

void QueryThreadName(TCommandContext& context) {
  BeginQuery(context);
  SetResultStr(context, 0, context.Thread.Name());
}

// n = 0: where the reader is. 1 <= n <= the routines on the call stack: the
// position kept in the entry block of the routine n - 1 levels below the
// current one (n = 1: the current routine). Any other n leaves the results
// empty.
void QueryScriptPosition(TCommandContext& context) {
  const int32_t n = IntArgument(context, 1);
  BeginQuery(context);
  TKivScript& thread = context.Thread;
  if (n == 0) {
    if (!thread.Parts().Reader) return;
    SetResultStr(context, 0, thread.Parts().Reader->CurrentFile());
    SetResultStr(context, 1, thread.Parts().Reader->CurrentLabel());
    SetResultInt(context, 0, thread.Parts().Reader->LineInLabel());
    return;
  }
  if (!thread.Parts().CallStack || n < 1 || n > thread.Parts().CallStack->Count()) return;
  const TScriptRoutine* routine = thread.Parts().CallStack->Routine(thread.Parts().CallStack->Count() - n);
  const TScriptBlock* entry = routine ? routine->Block(0) : nullptr;
  if (!entry) return;
  SetResultStr(context, 0, entry->File);
  SetResultStr(context, 1, entry->Label);
  SetResultInt(context, 0, entry->LineOffset);
}

void QuerySkipping(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, SystemSettings.SkipActive ? 1 : 0);
}

// ---- Titles and the auto-play allowance ----

void Title(TCommandContext& context) {
  ApplicationTitle = TextArgument(context, 1);
}

void QueryTitle(TCommandContext& context) {
  BeginQuery(context);
  SetResultStr(context, 0, ApplicationTitle);
}

void Caption(TCommandContext& context) {
  SystemSettings.FormCaption = TextArgument(context, 1);
}

void QueryCaption(TCommandContext& context) {
  BeginQuery(context);
  SetResultStr(context, 0, SystemSettings.FormCaption);
}

void AutoPlayAllowance(TCommandContext& context) {
  AutoPlayWaitAllowance = IntArgument(context, 1);
}

void QueryAutoPlayAllowance(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, AutoPlayWaitAllowance);
}

constexpr TCommandRow kRows[] = {
    {"e", RequestWithoutLabel<srExit>},
    {"ee", RequestWithLabel<srExitQuestion>},
    {"m", RequestWithLabel<srMenu>},
    {"h", RequestWithLabel<srLog>},
    {"rr", RequestWithLabel<srResetQuestion>},
    {"r", ResetToLabel},
    {"s", RequestWithLabel<srSave>},
    {"l", RequestWithLabel<srLoad>},
    {"c", RequestWithLabel<srConfig>},
    {"qs", RequestWithLabel<srQuickSave>},
    {"ql", RequestWithLabel<srQuickLoad>},
    {"rsr", RequestWithLabel<srSceneReturn>},
    {"fm", RequestWithoutLabel<srMinimize>},
    {"p", PlayMode},
    {"?p", QueryPlayMode},
    {"run", StatementsPerFrame},
    {"?run", QueryStatementsPerFrame},
    {"lk", SetMask<&TKivScriptState::LockBits, kAllLocked>},
    {"?lk", QueryMask<&TKivScriptState::LockBits>},
    {"lkc", SetMask<&TKivScriptState::CustomLockMask>},
    {"?lkc", QueryMask<&TKivScriptState::CustomLockMask>},
    {"ckc", SetMask<&TKivScriptState::CustomCheckMask>},
    {"?ckc", QueryMask<&TKivScriptState::CustomCheckMask>},
    {"in", SetMask<&TKivScriptState::InputKindMask, kAllKinds>},
    {"?in", QueryMask<&TKivScriptState::InputKindMask>},
    {"out", SetMask<&TKivScriptState::DrawPassMask, kAllKinds>},
    {"?out", QueryMask<&TKivScriptState::DrawPassMask>},
    {"ss", SceneSkip},
    {"?ss", QuerySceneSkip},
    {"sr", SceneReturnLabel},
    {"sret", SceneReturnLabel},
    {"?sr", QuerySceneReturnLabel},
    {"n", StoreTexts},
    {"?n", QueryStoredTexts},
    {"mf", LayoutName<&TKivScriptState::MenuLayoutName>},
    {"lf", LayoutName<&TKivScriptState::LoadLayoutName>},
    {"sf", LayoutName<&TKivScriptState::SaveLayoutName>},
    {"hf", LayoutName<&TKivScriptState::LogLayoutName>},
    {"v", Version},
    {"?v", QueryVersion},
    {"eve", Event},
    {"?eve", QueryEvent},
    {"?mt", QueryThreadName},
    {"?mrd", QueryScriptPosition},
    {"skp", QuerySkipping},
    {"tc", Title},
    {"?tc", QueryTitle},
    {"fc", Caption},
    {"?fc", QueryCaption},
    {"ap", AutoPlayAllowance},
    {"?ap", QueryAutoPlayAllowance},
};

}  // namespace
}  // namespace sys_commands

extern constinit const TCommandTable kSysCommands = CommandTable<sys_commands::kRows>();

}  // namespace kiv
