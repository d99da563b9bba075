// What every object command handler shares, so that a command set only adds
// rows: reading its arguments (integers, texts, labels, verbatim texts), the
// thread whose state it works on, the image widget behind its object,
// clearing and writing the result variables, and leaving a request for the
// engine.
//
// A command file needs this header and the headers of what its commands act
// on; it reaches a thread's records and parts through the functions below
// (with engine/thread/KivScriptTypes.h and KivScriptState.h for the records'
// fields), so that it does not pull in the script thread's header.
//
// An argument is evaluated as an expression at the current call level; an
// integer argument takes the integer side of the value, a text argument its
// text side; an argument that is not written is 0 and an empty text.
// Results go to the running thread's `ResultInt`, `ResultStr` and
// `ResultObj`, written with their locks ignored; a query clears all three
// first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/thread/KivCommandTable.h"

namespace kiv {

class TCamera;
class TImageLib;
class TKivGraphic;
class TKivSystemKey;
class TKivTextDialog;
struct TReturnValue;
class TKivObjectManager;
class TKivPath;
class TKivReader;
struct TKivScriptFrame;
struct TKivScriptLogSwitches;
struct TKivScriptRequests;
struct TKivScriptServices;
struct TKivScriptState;

// Argument k as written; empty when the statement has no such piece.
const std::string& CommandArgument(const TCommandContext& context, size_t k);
// Whether argument k is written at all.
bool HasCommandArgument(const TCommandContext& context, size_t k);

int32_t IntArgument(TCommandContext& context, size_t k);
// Argument k's whole value (both sides, and its type); an argument that is
// not written leaves `value` as it is.
void ValueArgument(TCommandContext& context, size_t k, TReturnValue& value);
std::string TextArgument(TCommandContext& context, size_t k);
// A label argument: a text of "@@" and at least one more character is the
// label as written; any other text is evaluated and its text side taken.
std::string LabelArgument(TCommandContext& context, size_t k);
// A verbatim argument ("{...}", blanks around it allowed) is the raw text
// inside its braces, so that commas, quotes and backslashes need no
// escaping; any other argument is evaluated as a text argument.
std::string VerbatimOrTextArgument(TCommandContext& context, size_t k);

// The thread whose own state (modes, masks, stored texts, layout names,
// reader) a command changes or reads: the parent thread while the running
// thread works on its parent's objects, else the running thread. Requests,
// the event label, the thread's name and its script position always belong
// to the running thread (`context.Thread`).
TKivScript& TargetThread(TCommandContext& context);
// The target thread's script reader; nullptr when it has none.
TKivReader* TargetReader(TCommandContext& context);

// A thread's records and parts, one function each (the thread is the
// running one or TargetThread). A part is nullptr before Setup made it.
TKivScriptState& StateOf(TKivScript& thread);
const TKivScriptServices& ServicesOf(TKivScript& thread);
TKivScriptFrame& FrameOf(TKivScript& thread);
TKivScriptRequests& RequestsOf(TKivScript& thread);
TKivScriptLogSwitches& LogSwitchesOf(TKivScript& thread);
TKivObjectManager* ObjectManagerOf(TKivScript& thread);
TKivPath* PathOf(TKivScript& thread);
TCamera* CameraOf(TKivScript& thread);
TKivSystemKey* KeyBindingsOf(TKivScript& thread);
TKivGraphic* TransitionLayerOf(TKivScript& thread);
TKivTextDialog* TextDialogOf(TKivScript& thread);
// The object of that name (letter case ignored) among a thread's objects;
// nullptr when there is none or the thread has no object manager yet.
TKivObjectDataCustom* ObjectNamed(TKivScript& thread, std::string_view name);
// The file a thread's path resolver gives for a name, its use noted (see
// TKivPath::ResolveFile; `warn` logs a name that does not resolve); empty
// when it does not resolve or the thread has no resolver yet.
std::string ResolvedFileOf(TKivScript& thread, std::string_view name, bool warn);

// The image widget the commands of the context's object act on: the
// object's own for image, system image, message, button and system button
// objects; the target thread's first wait icon for a "csr" object and its
// second for "scsr"; the thumb of a scroll bar (which answers for the
// channels and the volume group it shares with the track); nullptr for any
// other object and for no object.
TImageLib* ImageWidgetOf(TCommandContext& context);

// A thread's own operations that commands use: holding statements back for
// the next frames (TKivScriptActions::SetFrameHold), the pause after input
// was taken away from the game (TKivScript::InputPause), and whether the
// text now shown was read before (TKivScriptActions::IsTextRead).
void SetFrameHold(TKivScript& thread, int32_t frames);
void InputPause(TKivScript& thread);
bool IsTextRead(TKivScript& thread);

// Clears the three result variables; every query starts with it.
void BeginQuery(TCommandContext& context);
void SetResultInt(TCommandContext& context, int32_t element, int32_t value);
void SetResultStr(TCommandContext& context, int32_t element, std::string_view value);

// Leaves a request for the engine in the running thread, with the label the
// engine tries first (empty for none). The statement loop ends with it.
void LeaveRequest(TCommandContext& context, uint8_t request, std::string label = std::string());

}  // namespace kiv
