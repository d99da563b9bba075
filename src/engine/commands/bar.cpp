// Commands of the scroll-bar object ("bar"). A bar is no image widget: its
// set is the only one of its chain, and its words act on the bar as a whole,
// track and thumb together (loading both pictures, moving, fading, value and
// maximum, masks, sound settings, user values). The thumb answers for the
// sound settings the two images share. Queries clear the results first; the
// value and the maximum are answered only while the bar is enabled.
#include <string>

#include "engine/commands/SoundCommands.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "foundation/ErrorLogLib.h"
#include "objects/input/KivPath.h"
#include "objects/types/KivObjectDataScrollBar.h"
#include "objects/widgets/ImageLib.h"
#include "objects/widgets/ScrollBarLib.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace bar_commands {
namespace {

// The mask an empty "in" or "out" argument gives.
constexpr int32_t kAllMasks = 255;

using TBarHandler = void (*)(TCommandContext&, TImageScrollBar&);

TImageScrollBar* BarOf(TCommandContext& context) {
  TKivObjectDataCustom* object = context.Object;
  if (!object || object->TypeCode != otScrollBar) return nullptr;
  return static_cast<TKivObjectDataScrollBar*>(object)->Bar();
}

// Runs H on the context's bar; a context without one declines the command.
// Queries (Query) clear the results first.
template <TBarHandler H, bool Query = false>
void OnBar(TCommandContext& context) {
  TImageScrollBar* bar = BarOf(context);
  if (!bar) {
    context.Taken = false;
    return;
  }
  if (Query) BeginQuery(context);
  H(context, *bar);
}

int32_t Arg(TCommandContext& context, size_t k) {
  return IntArgument(context, k);
}

// A picture through the thread's path resolver (use noted, a missing file
// reported); the bar loads what was resolved, so a missing picture leaves
// its image empty.
std::string ResolvePicture(TCommandContext& context, const std::string& text) {
  if (text.empty()) return text;
  const TKivPath* path = PathOf(context.Thread);
  return path ? path->ResolveFile(text, true, true) : text;
}

// Resets every other setting of the bar.
void Load(TCommandContext& c, TImageScrollBar& b) {
  const std::string thumb = ResolvePicture(c, TextArgument(c, 1));
  const std::string track = ResolvePicture(c, TextArgument(c, 2));
  b.Load(thumb, track, Arg(c, 3) != 0);
}

void Move(TCommandContext& c, TImageScrollBar& b) {
  b.MoveTo(Arg(c, 1), Arg(c, 2), Arg(c, 3), Arg(c, 4));
}

void Fade(TCommandContext& c, TImageScrollBar& b) {
  b.FadeTo(Arg(c, 1), Arg(c, 2));
}

void Enable(TCommandContext&, TImageScrollBar& b) {
  b.Enable();
}

void Disable(TCommandContext&, TImageScrollBar& b) {
  b.Disable();
}

void Reset(TCommandContext&, TImageScrollBar& b) {
  b.InitState();
}

void Value(TCommandContext& c, TImageScrollBar& b) {
  b.SetValue(Arg(c, 1));
}

void Maximum(TCommandContext& c, TImageScrollBar& b) {
  b.SetMaximum(Arg(c, 1));
}

void MoveMode(TCommandContext& c, TImageScrollBar& b) {
  b.SetMoveMode(static_cast<uint8_t>(Arg(c, 1) & 0xFF));
}

void InputMask(TCommandContext& c, TImageScrollBar& b) {
  b.SetInputMask(HasCommandArgument(c, 1) ? Arg(c, 1) : kAllMasks);
}

void OutputMask(TCommandContext& c, TImageScrollBar& b) {
  b.SetOutputMask(HasCommandArgument(c, 1) ? Arg(c, 1) : kAllMasks);
}

void MouseOpaque(TCommandContext& c, TImageScrollBar& b) {
  b.SetMouseOpaque(Arg(c, 1) == 1);
}

void SoundChannel(TCommandContext& c, TImageScrollBar& b) {
  const int32_t channel = Arg(c, 1);
  if (StreamChannelInRange(c, channel)) b.SetSoundChannel(channel);
}

void EffectChannel(TCommandContext& c, TImageScrollBar& b) {
  const int32_t channel = Arg(c, 1);
  if (EffectChannelInRange(c, channel)) b.SetEffectChannel(channel);
}

void VolumeGroup(TCommandContext& c, TImageScrollBar& b) {
  b.SetVolumeGroup(Arg(c, 1));
}

void UserInts(TCommandContext& c, TImageScrollBar& b) {
  for (int32_t i = 0; i < TImageScrollBar::kUserCount; ++i)
    if (HasCommandArgument(c, size_t(i) + 1)) b.SetUserInt(i, Arg(c, size_t(i) + 1));
}

// Texts keep their first 64 bytes, cut at a character boundary.
void UserTexts(TCommandContext& c, TImageScrollBar& b) {
  for (int32_t i = 0; i < TImageScrollBar::kUserCount; ++i)
    if (HasCommandArgument(c, size_t(i) + 1)) b.SetUserText(i, TextArgument(c, size_t(i) + 1));
}

// ---- Queries ----

void QueryPosition(TCommandContext& c, TImageScrollBar& b) {
  SetResultInt(c, 0, b.State().X);
  SetResultInt(c, 1, b.State().Y);
  SetResultInt(c, 2, b.State().Z);
}

void QueryFlag(TCommandContext& c, bool flag) {
  if (flag) SetResultInt(c, 0, 1);
}

void QueryEnabled(TCommandContext& c, TImageScrollBar& b) {
  QueryFlag(c, b.IsEnabled());
}

void QueryValue(TCommandContext& c, TImageScrollBar& b) {
  if (b.IsEnabled()) SetResultInt(c, 0, b.State().Value);
}

void QueryMaximum(TCommandContext& c, TImageScrollBar& b) {
  if (b.IsEnabled()) SetResultInt(c, 0, b.State().Maximum);
}

// A field of the bar's state as ResultInt[0].
template <auto Field>
void QueryField(TCommandContext& c, TImageScrollBar& b) {
  SetResultInt(c, 0, static_cast<int32_t>(b.State().*Field));
}

// A field of the thumb's state as ResultInt[0].
template <auto Field>
void QueryThumbField(TCommandContext& c, TImageScrollBar& b) {
  SetResultInt(c, 0, static_cast<int32_t>(b.Thumb().State().*Field));
}

void QueryMouseOpaque(TCommandContext& c, TImageScrollBar& b) {
  QueryFlag(c, b.State().MouseOpaque != 0);
}

void QueryUserInts(TCommandContext& c, TImageScrollBar& b) {
  for (int32_t i = 0; i < TImageScrollBar::kUserCount; ++i) SetResultInt(c, i, b.UserInt(i));
}

void QueryUserTexts(TCommandContext& c, TImageScrollBar& b) {
  for (int32_t i = 0; i < TImageScrollBar::kUserCount; ++i) SetResultStr(c, i, b.UserText(i));
}

void QueryFiles(TCommandContext& c, TImageScrollBar& b) {
  SetResultStr(c, 0, b.State().ThumbFile);
  SetResultStr(c, 1, b.State().TrackFile);
}

constexpr TCommandRow kRows[] = {
    {"l", OnBar<Load>},
    {"p", OnBar<Move>},
    {"a", OnBar<Fade>},
    {"e", OnBar<Enable>},
    {"d", OnBar<Disable>},
    {"i", OnBar<Reset>},
    {"v", OnBar<Value>},
    {"mv", OnBar<Maximum>},
    {"mm", OnBar<MoveMode>},
    {"in", OnBar<InputMask>},
    {"out", OnBar<OutputMask>},
    {"mi", OnBar<MouseOpaque>},
    {"sc", OnBar<SoundChannel>},
    {"dc", OnBar<EffectChannel>},
    {"vtn", OnBar<VolumeGroup>},
    {"ui", OnBar<UserInts>},
    {"us", OnBar<UserTexts>},

    {"?p", OnBar<QueryPosition, true>},
    {"?a", OnBar<QueryField<&TScrollBarState::FadeTarget>, true>},
    {"?e", OnBar<QueryEnabled, true>},
    {"?v", OnBar<QueryValue, true>},
    {"?mv", OnBar<QueryMaximum, true>},
    {"?mm", OnBar<QueryField<&TScrollBarState::EaseMode>, true>},
    {"?in", OnBar<QueryField<&TScrollBarState::InputMask>, true>},
    {"?out", OnBar<QueryField<&TScrollBarState::OutputMask>, true>},
    {"?mi", OnBar<QueryMouseOpaque, true>},
    {"?sc", OnBar<QueryThumbField<&TImageState::StreamChannel>, true>},
    {"?dc", OnBar<QueryThumbField<&TImageState::EffectChannel>, true>},
    {"?vtn", OnBar<QueryThumbField<&TImageState::VolumeGroup>, true>},
    {"?ui", OnBar<QueryUserInts, true>},
    {"?us", OnBar<QueryUserTexts, true>},
    {"?l", OnBar<QueryFiles, true>},
};

}  // namespace
}  // namespace bar_commands

extern constinit const TCommandTable kScrollBarCommands = CommandTable<bar_commands::kRows>();

}  // namespace kiv
