// Commands of the message windows: the message set that the "msg" objects
// and, ahead of their own set, the button objects ("btn", "sbtn") take after
// the image set has declined a word.
//
// Most text commands do not change the window at once: they append text or
// an inline tag to what the window still has to type (`AddText`), so that
// the tag acts in its place in the text and stays in the message log. The
// other commands set the voice, the layout and the line-breaking rules, or
// act on the page (clear, click, commit to the log). Queries clear the
// results first; a yes/no answer writes 1 only for yes.
#include <cstdio>
#include <string>

#include "engine/commands/SoundCommands.h"
#include "engine/eval/KivReturnValue.h"
#include "engine/reader/KivReplaceRules.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"
#include "foundation/ErrorLogLib.h"
#include "objects/input/KivPath.h"
#include "objects/widgets/MessageLib.h"

namespace kiv {

namespace msg_commands {
namespace {

using TMessageHandler = void (*)(TCommandContext&, TMessageLib&);

// The context's message window: the widget of a message or button object.
TMessageLib* MessageOf(TCommandContext& context) {
  TImageLib* widget = ImageWidgetOf(context);
  return widget ? dynamic_cast<TMessageLib*>(widget) : nullptr;
}

// Runs H on the context's message window; a context without one declines
// the command.
template <TMessageHandler H>
void OnWindow(TCommandContext& context) {
  TMessageLib* window = MessageOf(context);
  if (!window) {
    context.Taken = false;
    return;
  }
  H(context, *window);
}

// The same for a query: the results are cleared first.
template <TMessageHandler H>
void QueryWindow(TCommandContext& context) {
  TMessageLib* window = MessageOf(context);
  if (!window) {
    context.Taken = false;
    return;
  }
  BeginQuery(context);
  H(context, *window);
}

int32_t Arg(TCommandContext& context, size_t k) {
  return IntArgument(context, k);
}

std::string NewLineTag(int32_t advance) {
  char text[32];
  std::snprintf(text, sizeof text, "[n,%d]", advance);
  return text;
}

std::string PenTag(int32_t x, int32_t y) {
  char text[48];
  std::snprintf(text, sizeof text, "[p,%d,%d]", x, y);
  return text;
}

// A tag around a text argument ("[pc," + text + "]").
std::string TextTag(const char* name, std::string_view text) {
  std::string tag = "[";
  tag += name;
  tag += ',';
  tag += text;
  tag += ']';
  return tag;
}

// ---- Text ----

// The argument as written, not evaluated; a verbatim argument ("{...}")
// gives the text inside its braces, commas and all.
void Text(TCommandContext& c, TMessageLib& w) {
  const std::string& written = CommandArgument(c, 1);
  std::string text;
  if (!VerbatimText(written, text)) text = written;
  w.AddText(text);
}

// The evaluated value. A name that is still unresolved is no value: it is
// reported and adds an empty text, so that a waiting window goes on.
void Output(TCommandContext& c, TMessageLib& w) {
  TReturnValue value;
  ValueArgument(c, 1, value);
  switch (value.ValueType) {
    case svtInteger:
      w.AddText(std::to_string(value.IntValue));
      break;
    case svtString:
      w.AddText(value.StrValue);
      break;
    case svtName:
      LogError(std::string(message_command_texts::kBadOutputValue) + CommandArgument(c, 1));
      w.AddText("");
      break;
    default:
      w.AddText("");
      break;
  }
}

void NewLine(TCommandContext& c, TMessageLib& w) {
  w.AddText(NewLineTag(Arg(c, 1)));
}

void PenPosition(TCommandContext& c, TMessageLib& w) {
  w.AddText(PenTag(Arg(c, 1), Arg(c, 2)));
}

// A colour tag: the 32-bit value in hexadecimal.
std::string ColourTag(const char* name, int32_t colour) {
  char text[32];
  std::snprintf(text, sizeof text, "[%s,$%x]", name, static_cast<unsigned>(colour));
  return text;
}

void Colour(TCommandContext& c, TMessageLib& w) {
  w.AddText(ColourTag("c", Arg(c, 1)));
}

void RubyColour(TCommandContext& c, TMessageLib& w) {
  w.AddText(ColourTag("rc", Arg(c, 1)));
}

void Centred(TCommandContext& c, TMessageLib& w) {
  w.AddText(TextTag("pc", TextArgument(c, 1)));
}

void AtLineEnd(TCommandContext& c, TMessageLib& w) {
  w.AddText(TextTag("pr", TextArgument(c, 1)));
}

void Ruby(TCommandContext& c, TMessageLib& w) {
  w.AddText(TextTag("rb", TextArgument(c, 1) + "," + TextArgument(c, 2)));
}

// A pause in the typed text (none while the window renders at once).
void Pause(TCommandContext& c, TMessageLib& w) {
  w.Wait(Arg(c, 1));
}

// ---- Voice ----

void Speaker(TCommandContext& c, TMessageLib& w) {
  w.SetSpeakerName(TextArgument(c, 1));
}

// The file through the thread's path resolver (use noted, a missing file
// reported); a name the resolver does not find stays as written, so that
// the window keeps it and does not play it. Without a second argument, or
// with 1, the voice plays; otherwise it only goes with the page.
void Voice(TCommandContext& c, TMessageLib& w) {
  const std::string written = TextArgument(c, 1);
  std::string file = written;
  if (!written.empty())
    if (const TKivPath* path = PathOf(c.Thread)) {
      std::string resolved = path->ResolveFile(written, true, true);
      if (!resolved.empty()) file = std::move(resolved);
    }
  const bool play = !HasCommandArgument(c, 2) || Arg(c, 2) == 1;
  w.SetVoice(file, play);
  IgnoreLoadTime(c);
}

void VoiceVolume(TCommandContext& c, TMessageLib& w) {
  w.SetVoiceVolume(Arg(c, 1));
}

void VoiceSeek(TCommandContext& c, TMessageLib& w) {
  w.SetVoiceSeek(Arg(c, 1));
}

void VoiceSilence(TCommandContext& c, TMessageLib& w) {
  w.SetVoiceSilence(Arg(c, 1));
}

void VoiceAgc(TCommandContext& c, TMessageLib& w) {
  w.SetVoiceAgc(Arg(c, 1));
}

// ---- Page ----

void ClearPage(TCommandContext&, TMessageLib& w) {
  w.ClearPage();
}

// A click from every input kind: completes the page while typing, pages on
// at a full text area.
void Click(TCommandContext&, TMessageLib& w) {
  w.Click(-1);
}

void CommitToLog(TCommandContext&, TMessageLib& w) {
  w.CommitToLog();
}

// An area beyond the 16-bit positions and sizes the window lays its text
// out in is refused, the window kept.
void TextArea(TCommandContext& c, TMessageLib& w) {
  const int32_t left = Arg(c, 1), top = Arg(c, 2), right = Arg(c, 3), bottom = Arg(c, 4);
  if (!TImageLib::RectFits(left, top, int64_t{right} - left, int64_t{bottom} - top)) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", left, top, right, bottom);
    LogError(std::string(message_command_texts::kTextAreaTooLarge) + text);
    return;
  }
  w.SetTextArea(left, top, right, bottom);
}

// Only the low 8 bits count: 256 is horizontal writing.
void Vertical(TCommandContext& c, TMessageLib& w) {
  w.SetVertical((Arg(c, 1) & 0xFF) != 0);
}

void LineStart(TCommandContext& c, TMessageLib& w) {
  w.SetLineStart(Arg(c, 1));
}

void AutoPage(TCommandContext& c, TMessageLib& w) {
  w.SetAutoPage(Arg(c, 1) == 1);
}

void AutoModeWait(TCommandContext& c, TMessageLib& w) {
  w.SetAutoModeWait(Arg(c, 1) == 1);
}

void HangingChars(TCommandContext& c, TMessageLib& w) {
  w.HangingChars = TextArgument(c, 1);
}

void NoLineEndChars(TCommandContext& c, TMessageLib& w) {
  w.NoLineEndChars = TextArgument(c, 1);
}

void RulesOff(TCommandContext& c, TMessageLib& w) {
  w.SetRulesOff(Arg(c, 1) == 1);
}

void HangIndentChars(TCommandContext& c, TMessageLib& w) {
  w.SetHangIndentSet(TextArgument(c, 1));
}

void Accepted(TCommandContext&, TMessageLib&) {}

// ---- Queries ----

void QueryFlag(TCommandContext& c, bool flag) {
  if (flag) SetResultInt(c, 0, 1);
}

void QueryState(TCommandContext& c, TMessageLib& w) {
  SetResultInt(c, 0, w.GetState() & 127);
}

// Whether the text gathered for the log shows anything: a character
// outside the tags' square brackets.
void QueryLogText(TCommandContext& c, TMessageLib& w) {
  QueryFlag(c, !StripBracketedText(w.LogText()).empty());
}

void QueryPen(TCommandContext& c, TMessageLib& w) {
  SetResultInt(c, 0, w.MessageState().PenX);
  SetResultInt(c, 1, w.MessageState().PenY);
}

void QueryLineStart(TCommandContext& c, TMessageLib& w) {
  SetResultInt(c, 0, w.MessageState().LineStart);
}

void QueryAutoPage(TCommandContext& c, TMessageLib& w) {
  QueryFlag(c, w.MessageState().AutoPage != 0);
}

void QueryAutoModeWait(TCommandContext& c, TMessageLib& w) {
  QueryFlag(c, w.MessageState().AutoModeWait != 0);
}

void QueryRulesOff(TCommandContext& c, TMessageLib& w) {
  QueryFlag(c, w.MessageState().RulesOff != 0);
}

void QueryHangingChars(TCommandContext& c, TMessageLib& w) {
  SetResultStr(c, 0, w.HangingChars);
}

void QueryNoLineEndChars(TCommandContext& c, TMessageLib& w) {
  SetResultStr(c, 0, w.NoLineEndChars);
}

void QueryHangIndentChars(TCommandContext& c, TMessageLib& w) {
  SetResultStr(c, 0, w.MessageState().HangIndentSet);
}

constexpr TCommandRow kRows[] = {
    {"t", OnWindow<Text>},
    {"o", OnWindow<Output>},
    {"n", OnWindow<NewLine>},
    {"tp", OnWindow<PenPosition>},
    {"oc", OnWindow<Colour>},
    {"orc", OnWindow<RubyColour>},
    {"opc", OnWindow<Centred>},
    {"opr", OnWindow<AtLineEnd>},
    {"orb", OnWindow<Ruby>},
    {"w", OnWindow<Pause>},

    {"ac", OnWindow<Speaker>},
    {"wf", OnWindow<Voice>},
    {"wv", OnWindow<VoiceVolume>},
    {"sk", OnWindow<VoiceSeek>},
    {"sv", OnWindow<VoiceSilence>},
    {"agc", OnWindow<VoiceAgc>},
    {"cc", OnWindow<ClearPage>},
    {"mc", OnWindow<Click>},
    {"lg", OnWindow<CommitToLog>},
    {"ts", OnWindow<TextArea>},
    {"ls", OnWindow<Vertical>},
    {"ns", OnWindow<LineStart>},
    {"as", OnWindow<AutoPage>},
    {"ap", OnWindow<AutoModeWait>},
    {"kwb", OnWindow<HangingChars>},
    {"kwe", OnWindow<NoLineEndChars>},
    {"kwd", OnWindow<RulesOff>},
    {"nsw", OnWindow<HangIndentChars>},
    {"bg", OnWindow<Accepted>},

    {"?mc", QueryWindow<QueryState>},
    {"gt", QueryWindow<QueryLogText>},
    {"?tp", QueryWindow<QueryPen>},
    {"?ns", QueryWindow<QueryLineStart>},
    {"?as", QueryWindow<QueryAutoPage>},
    {"?ap", QueryWindow<QueryAutoModeWait>},
    {"?kwd", QueryWindow<QueryRulesOff>},
    {"?kwb", QueryWindow<QueryHangingChars>},
    {"?kwe", QueryWindow<QueryNoLineEndChars>},
    {"?nsw", QueryWindow<QueryHangIndentChars>},
};

}  // namespace
}  // namespace msg_commands

extern constinit const TCommandTable kMessageCommands = CommandTable<msg_commands::kRows>();

}  // namespace kiv
