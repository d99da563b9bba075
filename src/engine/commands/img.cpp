// Commands of the image widgets: the image set that the "img" and "simg"
// objects, the message and button objects (ahead of their own sets) and the
// cursor objects ("csr", "scsr": the thread's two wait icons) share, and the
// hit query of the objects themselves.
//
// The image set works on ImageWidgetOf(context): loading, moving, fading,
// motions, masks, sound settings, user values, filters, and the queries that
// read them back. Queries whose word begins with "?" clear the results
// first; the "g" queries ("ge", "gf", "gm", "gx", "gy", "gz") keep the other
// results.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/commands/SoundCommands.h"
#include "engine/eval/KivReturnValue.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptState.h"
#include "engine/thread/KivScriptTypes.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "objects/input/KivPath.h"
#include "objects/input/uInputDevice.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataStringList.h"
#include "objects/widgets/ImageLib.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace img_commands {
namespace {

// The mask an empty "in" or "out" argument gives.
constexpr int32_t kAllMasks = 255;
// The highest animation speed in percent.
constexpr int32_t kMaxSpeed = 10000;

using TWidgetHandler = void (*)(TCommandContext&, TImageLib&);

// Runs H on the context's image widget; a context without one declines the
// command.
template <TWidgetHandler H>
void OnWidget(TCommandContext& context) {
  TImageLib* widget = ImageWidgetOf(context);
  if (!widget) {
    context.Taken = false;
    return;
  }
  H(context, *widget);
}

// The same for a "?" query: the results are cleared first.
template <TWidgetHandler H>
void QueryWidget(TCommandContext& context) {
  TImageLib* widget = ImageWidgetOf(context);
  if (!widget) {
    context.Taken = false;
    return;
  }
  BeginQuery(context);
  H(context, *widget);
}

int32_t Arg(TCommandContext& context, size_t k) {
  return IntArgument(context, k);
}

// ---- Showing, loading, motions ----

void Fade(TCommandContext& c, TImageLib& w) {
  w.FadeTo(Arg(c, 1), Arg(c, 2));
}

void Disable(TCommandContext& c, TImageLib& w) {
  if (Arg(c, 1) != 0)
    w.DisableNow();
  else
    w.Disable();
}

void Enable(TCommandContext& c, TImageLib& w) {
  if (Arg(c, 1) != 0)
    w.EnableNow();
  else
    w.Enable();
}

void Reset(TCommandContext&, TImageLib& w) {
  w.Reset();
}

// A filled-rectangle text ("rect,x,y,w,h,colour") names no file: it goes to
// the widget as it is.
bool IsRectText(const std::string& text) {
  const std::string lower = SjisLowerCase(text);
  return lower.compare(0, 5, "rect,") == 0 && std::count(lower.begin(), lower.end(), ',') == 5;
}

// A file argument through the thread's path resolver (use noted, a missing
// file reported). A name the resolver does not find stays as written, so
// that the load fails under it.
std::string ResolveImageFile(TCommandContext& context, const std::string& text) {
  if (text.empty() || IsRectText(text)) return text;
  const TKivPath* path = PathOf(context.Thread);
  std::string resolved = path ? path->ResolveFile(text, true, true) : std::string();
  return resolved.empty() ? text : resolved;
}

void Load(TCommandContext& c, TImageLib& w) {
  std::array<std::string, TImageLib::kFileCount> files;
  for (size_t i = 0; i < files.size(); ++i) files[i] = ResolveImageFile(c, TextArgument(c, i + 1));
  if (!w.LoadImage(files, false, false))
    LogError(std::string(image_texts::kLoadFailed) + files[0] + ":" + files[1]);
  IgnoreLoadTime(c);
}

// An integer value plays the motion of that index, a text the motion of
// that name; either restarts a motion that is playing.
void Motion(TCommandContext& c, TImageLib& w) {
  if (!HasCommandArgument(c, 1)) {
    w.SetMotion(0, true);
    return;
  }
  TReturnValue value;
  ValueArgument(c, 1, value);
  if (value.ValueType == svtString)
    w.SetMotionByName(value.StrValue, true);
  else
    w.SetMotion(value.IntValue, true);
}

// ---- Moving ----

void Move(TCommandContext& c, TImageLib& w) {
  w.MoveTo(Arg(c, 1), Arg(c, 2), Arg(c, 3), 100, 100, 0, Arg(c, 4));
}

void MoveZoomed(TCommandContext& c, TImageLib& w) {
  w.MoveTo(Arg(c, 1), Arg(c, 2), Arg(c, 3), Arg(c, 4), Arg(c, 5), 0, Arg(c, 6));
}

void MoveMode(TCommandContext& c, TImageLib& w) {
  const int32_t strength = HasCommandArgument(c, 2) ? Arg(c, 2) : 100;
  w.SetMoveMode(static_cast<uint8_t>(Arg(c, 1)), strength);
}

void Align(TCommandContext& c, TImageLib& w) {
  w.SetAlign(Arg(c, 1), Arg(c, 2));
}

void HoverRect(TCommandContext& c, TImageLib& w) {
  w.SetHoverRect(Arg(c, 1), Arg(c, 2), Arg(c, 3), Arg(c, 4));
}

void CollisionRect(TCommandContext& c, TImageLib& w) {
  w.SetCollisionRect(Arg(c, 1), Arg(c, 2), Arg(c, 3), Arg(c, 4));
}

void ClickPoint(TCommandContext& c, TImageLib& w) {
  w.SetClickPoint(Arg(c, 1), Arg(c, 2));
}

// A rectangle the picture's key cannot hold is refused, the widget kept.
void FillRect(TCommandContext& c, TImageLib& w) {
  const int32_t x = Arg(c, 1), y = Arg(c, 2), width = Arg(c, 3), height = Arg(c, 4);
  const auto colour = static_cast<uint32_t>(Arg(c, 5));
  if (!TImageLib::RectFits(x, y, width, height)) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", x, y, width, height);
    LogError(std::string(image_texts::kFillRectTooLarge) + text);
    return;
  }
  w.FillRect(x, y, width, height, colour);
}

// ---- Input and clock ----

void InputMask(TCommandContext& c, TImageLib& w) {
  w.SetInputMask(HasCommandArgument(c, 1) ? Arg(c, 1) : kAllMasks);
}

void OutputMask(TCommandContext& c, TImageLib& w) {
  w.SetOutputMask(HasCommandArgument(c, 1) ? Arg(c, 1) : kAllMasks);
}

void MouseOpaque(TCommandContext& c, TImageLib& w) {
  w.SetMouseOpaque(Arg(c, 1) == 1);
}

void TabNumber(TCommandContext& c, TImageLib& w) {
  w.SetTabNumber(Arg(c, 1));
}

void Pause(TCommandContext& c, TImageLib& w) {
  w.SetPaused(Arg(c, 1) == 1);
}

// A negative speed would run the animation backwards past its first key:
// it counts as 0 (stopped).
void Speed(TCommandContext& c, TImageLib& w) {
  w.SetSpeed(std::clamp(Arg(c, 1), 0, kMaxSpeed));
}

void LayerClock(TCommandContext& c, TImageLib& w) {
  w.Animation().SetLayerClock(Arg(c, 1), static_cast<float>(Arg(c, 2)));
}

void LayerDelay(TCommandContext& c, TImageLib& w) {
  w.Animation().SetLayerDelay(Arg(c, 1), static_cast<float>(Arg(c, 2)));
}

// ---- Sound ----

void Volume(TCommandContext& c, TImageLib& w) {
  w.SetVolume(Arg(c, 1));
}

void SoundChannel(TCommandContext& c, TImageLib& w) {
  const int32_t channel = Arg(c, 1);
  if (StreamChannelInRange(c, channel)) w.SetSoundChannel(channel);
}

void EffectChannel(TCommandContext& c, TImageLib& w) {
  const int32_t channel = Arg(c, 1);
  if (EffectChannelInRange(c, channel)) w.SetEffectChannel(channel);
}

void VolumeGroup(TCommandContext& c, TImageLib& w) {
  w.SetVolumeGroup(Arg(c, 1));
}

void LipSyncGain(TCommandContext& c, TImageLib& w) {
  w.SetLipSyncGain(Arg(c, 1));
}

void SoundSync(TCommandContext& c, TImageLib& w) {
  w.SetSoundSync(Arg(c, 1) == 1, Arg(c, 2), Arg(c, 3));
}

// ---- Filters, user values, motion data ----

void Filter(TCommandContext& c, TImageLib& w) {
  const int32_t index = Arg(c, 1);
  if (index < 0 || index >= TImageLib::kFilterCount) return;
  w.SetFilter(index, TextArgument(c, 2));
  w.ApplyFilters();
}

void UserInts(TCommandContext& c, TImageLib& w) {
  for (int32_t i = 0; i < TImageLib::kUserCount; ++i)
    if (HasCommandArgument(c, size_t(i) + 1)) w.SetUserInt(i, Arg(c, size_t(i) + 1));
}

// Texts keep their first 63 bytes, cut at a character boundary.
void UserTexts(TCommandContext& c, TImageLib& w) {
  for (int32_t i = 0; i < TImageLib::kUserCount; ++i)
    if (HasCommandArgument(c, size_t(i) + 1)) w.SetUserText(i, TextArgument(c, size_t(i) + 1));
}

// The lines of a text: ended by CR LF, LF or CR; a last line without an end
// counts, an end at the very end adds no empty line.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

void MotionDataText(TCommandContext& c, TImageLib& w) {
  const auto& data = w.Animation().Data();
  const std::string text = data ? data->Text : std::string();
  TKivObjectDataCustom* target = ObjectNamed(TargetThread(c), TextArgument(c, 1));
  if (target && target->TypeCode == otStringList)
    static_cast<TKivObjectDataStringList*>(target)->Lines = TextLines(text);
  else
    LogError(image_texts::kNotAList);
  BeginQuery(c);
  SetResultStr(c, 0, text);
}

// ---- Queries ----

void QueryFade(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, w.State().FadeTarget);
}

void QueryEnabled(TCommandContext& c, TImageLib& w) {
  if (w.IsEnabled()) SetResultInt(c, 0, 1);
}

void GetEnabled(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, w.IsEnabled() ? 1 : 0);
  SetResultStr(c, 0, w.IsEnabled() ? "Enable" : "Disable");
}

void GetFile(TCommandContext& c, TImageLib& w) {
  const std::string& file = w.State().Files[0];
  SetResultInt(c, 0, file.empty() ? 0 : 1);
  SetResultStr(c, 0, file);
}

void QueryFiles(TCommandContext& c, TImageLib& w) {
  for (int32_t i = 0; i < 5; ++i) SetResultStr(c, i, w.State().Files[size_t(i)]);
}

void GetMotion(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, w.GetMotion());
  SetResultStr(c, 0, w.GetMotionName());
}

void QueryVolume(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, w.State().Volume);
}

void GetEdgeX(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, w.GetEdgeX(Arg(c, 1)));
}

void GetEdgeY(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, w.GetEdgeY(Arg(c, 1)));
}

void GetZ(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, w.GetZ());
}

void QueryPosition(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, w.GetEdgeX(Arg(c, 1)));
  SetResultInt(c, 1, w.GetEdgeY(Arg(c, 2)));
  SetResultInt(c, 2, w.GetZ());
}

void QueryPositionZoomed(TCommandContext& c, TImageLib& w) {
  QueryPosition(c, w);
  SetResultInt(c, 3, w.State().ZoomX[2]);
  SetResultInt(c, 4, w.State().ZoomY[2]);
}

// A field of the widget's state as ResultInt[0], or two as [0] and [1].
template <auto Field>
void QueryField(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, static_cast<int32_t>(w.State().*Field));
}

template <auto First, auto Second>
void QueryFields(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, static_cast<int32_t>(w.State().*First));
  SetResultInt(c, 1, static_cast<int32_t>(w.State().*Second));
}

void QuerySoundSync(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, w.State().SoundSync != 0 ? 1 : 0);
  SetResultInt(c, 1, w.State().SyncLoopStart);
  SetResultInt(c, 2, w.State().SyncLoopLength);
}

void QueryFilter(TCommandContext& c, TImageLib& w) {
  const int32_t index = Arg(c, 1);
  if (index >= 0 && index < TImageLib::kFilterCount) SetResultStr(c, 0, w.Filter(index));
}

void QueryFlag(TCommandContext& c, uint8_t flag) {
  SetResultInt(c, 0, flag != 0 ? 1 : 0);
}

void QueryPaused(TCommandContext& c, TImageLib& w) {
  QueryFlag(c, w.State().Paused);
}

void QueryMouseOpaque(TCommandContext& c, TImageLib& w) {
  QueryFlag(c, w.State().MouseOpaque);
}

void QueryUserInts(TCommandContext& c, TImageLib& w) {
  for (int32_t i = 0; i < TImageLib::kUserCount; ++i) SetResultInt(c, i, w.UserInt(i));
}

void QueryUserTexts(TCommandContext& c, TImageLib& w) {
  for (int32_t i = 0; i < TImageLib::kUserCount; ++i) SetResultStr(c, i, w.UserText(i));
}

void QueryLength(TCommandContext& c, TImageLib& w) {
  const auto& data = w.Animation().Data();
  SetResultInt(c, 0, data ? data->Length : 0);
}

// With an index: the size of that picture of the image list, when it has
// one; without: the canvas of the motion data.
void QuerySize(TCommandContext& c, TImageLib& w) {
  if (!HasCommandArgument(c, 1)) {
    SetResultInt(c, 0, w.GetWidth());
    SetResultInt(c, 1, w.GetHeight());
    return;
  }
  const int32_t index = Arg(c, 1);
  const auto& entries = w.Animation().Images().Entries;
  if (index < 0 || index >= static_cast<int32_t>(entries.size())) return;
  const TABMPImageData10* entry = entries[size_t(index)].get();
  if (!entry || (!entry->GetImage() && !entry->Animation)) return;
  SetResultInt(c, 0, entry->Width());
  SetResultInt(c, 1, entry->Height());
}

int32_t LayerArgument(TCommandContext& c) {
  return std::clamp(Arg(c, 1), 0, TImageState::kLayerCount - 1);
}

int32_t RoundMs(float ms) {
  return static_cast<int32_t>(std::clamp(std::nearbyint(double(ms)), double(INT32_MIN), double(INT32_MAX)));
}

void QueryLayerClock(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, RoundMs(w.Animation().LayerClock(LayerArgument(c))));
}

void QueryLayerDelay(TCommandContext& c, TImageLib& w) {
  SetResultInt(c, 0, RoundMs(w.Animation().LayerDelay(LayerArgument(c))));
}

constexpr TCommandRow kRows[] = {
    {"a", OnWidget<Fade>},
    {"d", OnWidget<Disable>},
    {"e", OnWidget<Enable>},
    {"i", OnWidget<Reset>},
    {"l", OnWidget<Load>},
    {"m", OnWidget<Motion>},
    {"p", OnWidget<Move>},
    {"p2", OnWidget<MoveZoomed>},
    {"v", OnWidget<Volume>},
    {"mm", OnWidget<MoveMode>},
    {"alg", OnWidget<Align>},
    {"ds", OnWidget<HoverRect>},
    {"ss", OnWidget<CollisionRect>},
    {"sp", OnWidget<ClickPoint>},
    {"fr", OnWidget<FillRect>},
    {"in", OnWidget<InputMask>},
    {"out", OnWidget<OutputMask>},
    {"mi", OnWidget<MouseOpaque>},
    {"tab", OnWidget<TabNumber>},
    {"tmp", OnWidget<Pause>},
    {"ps", OnWidget<Speed>},
    {"sc", OnWidget<SoundChannel>},
    {"dc", OnWidget<EffectChannel>},
    {"vtn", OnWidget<VolumeGroup>},
    {"wim", OnWidget<LipSyncGain>},
    {"ost", OnWidget<SoundSync>},
    {"flt", OnWidget<Filter>},
    {"lst", OnWidget<LayerClock>},
    {"lsk", OnWidget<LayerDelay>},
    {"ui", OnWidget<UserInts>},
    {"us", OnWidget<UserTexts>},
    {"mem", OnWidget<MotionDataText>},

    {"?a", QueryWidget<QueryFade>},
    {"?e", QueryWidget<QueryEnabled>},
    {"ge", OnWidget<GetEnabled>},
    {"gf", OnWidget<GetFile>},
    {"?l", QueryWidget<QueryFiles>},
    {"?m", QueryWidget<GetMotion>},
    {"gm", OnWidget<GetMotion>},
    {"?v", QueryWidget<QueryVolume>},
    {"gx", OnWidget<GetEdgeX>},
    {"gy", OnWidget<GetEdgeY>},
    {"gz", OnWidget<GetZ>},
    {"?p", QueryWidget<QueryPosition>},
    {"?p2", QueryWidget<QueryPositionZoomed>},
    {"?mm", QueryWidget<QueryFields<&TImageState::EaseMode, &TImageState::CurveStrength>>},
    {"?in", QueryWidget<QueryField<&TImageState::InputMask>>},
    {"?out", QueryWidget<QueryField<&TImageState::OutputMask>>},
    {"?sp", QueryWidget<QueryFields<&TImageState::ClickX, &TImageState::ClickY>>},
    {"?alg", QueryWidget<QueryFields<&TImageState::AlignX, &TImageState::AlignY>>},
    {"?sc", QueryWidget<QueryField<&TImageState::StreamChannel>>},
    {"?dc", QueryWidget<QueryField<&TImageState::EffectChannel>>},
    {"?vtn", QueryWidget<QueryField<&TImageState::VolumeGroup>>},
    {"?wim", QueryWidget<QueryField<&TImageState::LipSyncGain>>},
    {"?ost", QueryWidget<QuerySoundSync>},
    {"?flt", QueryWidget<QueryFilter>},
    {"?ps", QueryWidget<QueryField<&TImageState::Speed>>},
    {"?tmp", QueryWidget<QueryPaused>},
    {"?mi", QueryWidget<QueryMouseOpaque>},
    {"?tab", QueryWidget<QueryField<&TImageState::TabNumber>>},
    {"?ui", QueryWidget<QueryUserInts>},
    {"?us", QueryWidget<QueryUserTexts>},
    {"?tt", QueryWidget<QueryLength>},
    {"?wh", QueryWidget<QuerySize>},
    {"?lst", QueryWidget<QueryLayerClock>},
    {"?lsk", QueryWidget<QueryLayerDelay>},
};

// "?hit": whether the object is among the objects under the point (given,
// else the pointer's), top first down to the first mouse-opaque one.
void HitQuery(TCommandContext& context) {
  TKivScript& target = TargetThread(context);
  int32_t x = 0, y = 0;
  if (HasCommandArgument(context, 1) || HasCommandArgument(context, 2)) {
    x = IntArgument(context, 1);
    y = IntArgument(context, 2);
  } else if (const TInput* input = ServicesOf(context.Thread).Input) {
    x = input->CursorX;
    y = input->CursorY;
  }
  BeginQuery(context);
  TKivObjectManager* objects = ObjectManagerOf(target);
  if (!objects) return;
  const std::vector<TKivObjectDataCustom*> hit =
      objects->GetObjectsAt(StateOf(target).InputKindMask, x, y, kLayersScene);
  if (std::find(hit.begin(), hit.end(), context.Object) != hit.end()) SetResultInt(context, 0, 1);
}

constexpr TCommandRow kHitRows[] = {
    {"?hit", HitQuery},
};

}  // namespace
}  // namespace img_commands

extern constinit const TCommandTable kImageCommands = CommandTable<img_commands::kRows>();
extern constinit const TCommandTable kImageObjectCommands = CommandTable<img_commands::kHitRows>();

}  // namespace kiv
