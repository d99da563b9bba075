// Commands of the "cfg" object: the player's settings, so that a game can
// build its own settings screen in script. Each setting X has three words:
// X sets the current value (SystemSettings) from argument 1, ?X reads it and
// dX reads the game's default (DefaultSettings). Settings the engine must
// put into effect at once (display, sound volumes, fonts, cache, checksums,
// message alpha) call the thread's settings-changed callback after a change,
// which applies the whole record; the others take effect where the engine
// next reads them.
//
// Values are kept in the ranges the engine can use: the stream buffer size
// is saved with the settings and read at every start, so it is kept within
// 8 KiB..1 MiB and to whole 8-byte frames, and every volume within 0..255.
#include <algorithm>
#include <array>
#include <string>

#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/manager/uKivObjectManager.h"
#include "objects/types/KivObjectDataStringList.h"

namespace kiv {

namespace cfg_commands {
namespace {

using TField = int32_t TSystemData::*;

constexpr int32_t kMinStreamLength = 8192;
constexpr int32_t kMaxStreamLength = 1 << 20;
constexpr int32_t kMaxVolume = 255;

// ---- Rules of the set commands ----

constexpr int32_t AsFlag(int32_t value) {
  return value != 0 ? 1 : 0;
}
constexpr int32_t AsGiven(int32_t value) {
  return value;
}
template <int32_t Low>
constexpr int32_t AtLeast(int32_t value) {
  return std::max(value, Low);
}
template <int32_t Low, int32_t High>
constexpr int32_t Within(int32_t value) {
  return std::clamp(value, Low, High);
}
constexpr int32_t AsVolume(int32_t value) {
  return std::clamp(value, 0, kMaxVolume);
}
// The stream buffer holds whole frames of 16-bit stereo (4 bytes); a size
// of 8-byte steps keeps both halves of the buffer whole frames too.
constexpr int32_t AsStreamLength(int32_t value) {
  return std::clamp(value, kMinStreamLength, kMaxStreamLength) / 8 * 8;
}

static_assert(AsStreamLength(100) == 8192 && AsStreamLength(8193) == 8192 &&
              AsStreamLength(1 << 30) == 1 << 20);

// Has the engine apply the settings again (when it installed a callback).
void SettingsChanged(TCommandContext& context) {
  context.Thread.Config().SettingsChanged();
}

// ---- Single settings ----

enum TAfterChange { kStore, kApply };

// Sets the field from argument 1 by the rule; writes, and applies with
// kApply, only when the value differs.
template <TField Field, int32_t (*Rule)(int32_t), TAfterChange After>
void Set(TCommandContext& context) {
  const int32_t value = Rule(IntArgument(context, 1));
  if (SystemSettings.*Field == value) return;
  SystemSettings.*Field = value;
  if (After == kApply) SettingsChanged(context);
}

template <TField Field>
void Query(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, SystemSettings.*Field);
}

template <TField Field>
void QueryDefault(TCommandContext& context) {
  BeginQuery(context);
  SetResultInt(context, 0, DefaultSettings.*Field);
}

// The default of the full-screen flag is written over the earlier results.
void QueryDefaultFullScreen(TCommandContext& context) {
  SetResultInt(context, 0, DefaultSettings.FullScreen);
}

// A change of interlacing redraws the whole frame of the thread.
void Interlace(TCommandContext& context) {
  const int32_t value = AsFlag(IntArgument(context, 1));
  if (SystemSettings.Interlace == value) return;
  SystemSettings.Interlace = value;
  if (TKivGraphic* graphic = context.Thread.Graphic())
    if (TARGB8888CellDraw* compositor = graphic->Compositor()) compositor->InvalidateAll();
  SettingsChanged(context);
}

// Written whether it differs or not.
void FrameSkip(TCommandContext& context) {
  SystemSettings.ScriptFrameSkip = Within<0, 10>(IntArgument(context, 1));
}

// ---- Volumes and mutes of the sound types ----

// The volume or mute of a sound type 0..15 in a record; nullptr for any
// other type.
int32_t* TypeSetting(TSystemData& settings, int32_t type, bool mute) {
  switch (type) {
    case 0:
      return mute ? &settings.BGMMute : &settings.BGMVolume;
    case 1:
      return mute ? &settings.VOICEMute : &settings.VOICEVolume;
    case 2:
      return mute ? &settings.SEMute : &settings.SEVolume;
    default:
      if (type < 3 || type >= 3 + kExVolumeCount) return nullptr;
      return mute ? &settings.ExMute[size_t(type - 3)] : &settings.ExVolume[size_t(type - 3)];
  }
}

// A type outside 0..15 changes nothing, and the settings are applied all
// the same.
template <bool Mute>
void SetType(TCommandContext& context) {
  const int32_t type = IntArgument(context, 1);
  const int32_t value = AsVolume(IntArgument(context, 2));
  if (int32_t* setting = TypeSetting(SystemSettings, type, Mute)) *setting = value;
  SettingsChanged(context);
}

template <bool Mute>
void QueryType(TCommandContext& context) {
  const int32_t type = IntArgument(context, 1);
  BeginQuery(context);
  const int32_t* setting = TypeSetting(SystemSettings, type, Mute);
  SetResultInt(context, 0, setting ? *setting : 0);
}

// ---- Speakers' voice groups ----

// The first voice group, in order, that lists the name (letter case
// ignored) or "*"; -1 when none does.
int32_t ActorGroup(std::string_view name) {
  for (int32_t group = 0; group < kVoiceGroupCount; ++group)
    for (const std::string& entry : SystemSettings.ActorNames[size_t(group)])
      if (entry == "*" || SjisCompareText(entry, name) == 0) return group;
  return -1;
}

// The group of argument 1's speaker; -1, with the command's message logged,
// when no group has it.
int32_t ActorGroupOrLog(TCommandContext& context, const char* word) {
  const std::string name = TextArgument(context, 1);
  const int32_t group = ActorGroup(name);
  if (group < 0) LogError(std::string("\\") + word + config_texts::kActorNotRegistered + name);
  return group;
}

template <std::array<int32_t, kVoiceGroupCount> TSystemData::*Field, const char* Word,
          int32_t (*Rule)(int32_t)>
void SetActor(TCommandContext& context) {
  const int32_t group = ActorGroupOrLog(context, Word);
  const int32_t value = Rule(IntArgument(context, 2));
  if (group >= 0) (SystemSettings.*Field)[size_t(group)] = value;
}

template <std::array<int32_t, kVoiceGroupCount> TSystemData::*Field, const TSystemData* Record,
          const char* Word>
void QueryActor(TCommandContext& context) {
  BeginQuery(context);
  const int32_t group = ActorGroupOrLog(context, Word);
  if (group >= 0) SetResultInt(context, 0, (Record->*Field)[size_t(group)]);
}

constexpr char kCvv[] = "cvv";
constexpr char kQueryCvv[] = "?cvv";
constexpr char kDefaultCvv[] = "dcvv";
constexpr char kCvm[] = "cvm";
constexpr char kQueryCvm[] = "?cvm";
constexpr char kDefaultCvm[] = "dcvm";

// ---- Font slots ----

using TFontField = std::array<int32_t, kFontSlotCount> TSystemData::*;

// Slots 0..7 from arguments 1..8; an argument not written leaves its slot.
// Each change is applied at once.
template <TFontField Field>
void SetFonts(TCommandContext& context) {
  for (int32_t slot = 0; slot < kFontSlotCount; ++slot) {
    if (!HasCommandArgument(context, size_t(slot) + 1)) continue;
    const int32_t value = IntArgument(context, size_t(slot) + 1);
    int32_t& setting = (SystemSettings.*Field)[size_t(slot)];
    if (setting == value) continue;
    setting = value;
    SettingsChanged(context);
  }
}

void SetFontNames(TCommandContext& context) {
  for (int32_t slot = 0; slot < kFontSlotCount; ++slot) {
    if (!HasCommandArgument(context, size_t(slot) + 1)) continue;
    const std::string name = TextArgument(context, size_t(slot) + 1);
    std::string& setting = SystemSettings.FontName[size_t(slot)];
    if (SjisCompareText(setting, name) == 0) continue;
    setting = name;
    SettingsChanged(context);
  }
}

// The slot of argument 1; -1, with the command's message logged, for one
// outside 0..7.
int32_t FontSlotOrLog(TCommandContext& context, const char* word) {
  const int32_t slot = IntArgument(context, 1);
  if (slot >= 0 && slot < kFontSlotCount) return slot;
  LogError(std::string("\\") + word + config_texts::kFontSlotMissing + std::to_string(slot));
  return -1;
}

constexpr char kFaa2[] = "faa2";
constexpr char kFst2[] = "fst2";
constexpr char kFsc2[] = "fsc2";
constexpr char kFn2[] = "fn2";

constexpr int32_t AsColor(int32_t value) {
  return value & 0xFFFFFF;
}

// One slot's setting from argument 2; applied at once with kApply.
template <TFontField Field, const char* Word, int32_t (*Rule)(int32_t), TAfterChange After>
void SetFont(TCommandContext& context) {
  const int32_t slot = FontSlotOrLog(context, Word);
  const int32_t value = Rule(IntArgument(context, 2));
  if (slot < 0) return;
  (SystemSettings.*Field)[size_t(slot)] = value;
  if (After == kApply) SettingsChanged(context);
}

void SetFontName(TCommandContext& context) {
  const int32_t slot = FontSlotOrLog(context, kFn2);
  const std::string name = TextArgument(context, 2);
  if (slot >= 0) SystemSettings.FontName[size_t(slot)] = name;
}

template <TFontField Field, const TSystemData* Record>
void QueryFonts(TCommandContext& context) {
  BeginQuery(context);
  for (int32_t slot = 0; slot < kFontSlotCount; ++slot)
    SetResultInt(context, slot, (Record->*Field)[size_t(slot)]);
}

template <const TSystemData* Record>
void QueryFontNames(TCommandContext& context) {
  BeginQuery(context);
  for (int32_t slot = 0; slot < kFontSlotCount; ++slot)
    SetResultStr(context, slot, Record->FontName[size_t(slot)]);
}

// The names the font choice file offers for a slot, into a "list" object.
void FontChoiceList(TCommandContext& context) {
  const int32_t slot = IntArgument(context, 1);
  const std::string name = TextArgument(context, 2);
  TKivObjectManager* objects = TargetThread(context).Parts().ObjectManager.get();
  TKivObjectDataCustom* object = objects ? objects->FindByName(name) : nullptr;
  if (!object) {
    LogError(std::string(config_texts::kListObjectMissing) + CommandArgument(context, 2));
    return;
  }
  if (object->TypeCode != otStringList || slot < 0 || slot >= kFontSlotCount) return;
  static_cast<TKivObjectDataStringList*>(object)->Lines = SystemSettings.FontChoiceNames[size_t(slot)];
}

constexpr const TSystemData* kCurrent = &SystemSettings;
constexpr const TSystemData* kDefault = &DefaultSettings;

// The three words of a single setting.
// clang-format off
#define KIV_SETTING(word, field, rule, after)               \
  {word, Set<&TSystemData::field, rule, after>},            \
  {"?" word, Query<&TSystemData::field>},                   \
  {"d" word, QueryDefault<&TSystemData::field>}
// clang-format on

constexpr TCommandRow kRows[] = {
    {"fs", Set<&TSystemData::FullScreen, AsFlag, kApply>},
    {"?fs", Query<&TSystemData::FullScreen>},
    {"dfs", QueryDefaultFullScreen},
    KIV_SETTING("cm", ColorMode, AsFlag, kApply),
    KIV_SETTING("fps", FPSLimit, AtLeast<10>, kStore),
    {"il", Interlace},
    {"?il", Query<&TSystemData::Interlace>},
    {"dil", QueryDefault<&TSystemData::Interlace>},
    KIV_SETTING("sb", StreamLength, AsStreamLength, kStore),
    KIV_SETTING("cs", CacheSize, AtLeast<0>, kApply),
    KIV_SETTING("md", MovieDecoder, AsFlag, kStore),
    KIV_SETTING("crc", CRCCheck, AsFlag, kApply),
    KIV_SETTING("sm", SurfaceMemory, AsFlag, kStore),
    KIV_SETTING("ttm", TaskTrayMode, (Within<0, 3>), kStore),
    {"sfs", FrameSkip},
    {"?sfs", Query<&TSystemData::ScriptFrameSkip>},
    {"a43", Set<&TSystemData::Force43AspectMode, AsFlag, kApply>},
    {"?a43", Query<&TSystemData::Force43AspectMode>},
    KIV_SETTING("vb", BGMVolume, AsVolume, kApply),
    KIV_SETTING("vv", VOICEVolume, AsVolume, kApply),
    KIV_SETTING("vs", SEVolume, AsVolume, kApply),
    KIV_SETTING("vbm", BGMMute, AsFlag, kApply),
    KIV_SETTING("vvm", VOICEMute, AsFlag, kApply),
    KIV_SETTING("vsm", SEMute, AsFlag, kApply),
    KIV_SETTING("ms", MessageSpeed, AsGiven, kStore),
    KIV_SETTING("ma", MessageAlpha, AsVolume, kApply),
    KIV_SETTING("mtw", AutoPlayWaitTime, AsGiven, kStore),
    KIV_SETTING("mcw", AutoPlayClickTime, AsGiven, kStore),

    {"vtv", SetType<false>},
    {"?vtv", QueryType<false>},
    {"vtm", SetType<true>},
    {"?vtm", QueryType<true>},
    {"cvv", SetActor<&TSystemData::ActorVolume, kCvv, AsVolume>},
    {"?cvv", QueryActor<&TSystemData::ActorVolume, kCurrent, kQueryCvv>},
    {"dcvv", QueryActor<&TSystemData::ActorVolume, kDefault, kDefaultCvv>},
    {"cvm", SetActor<&TSystemData::ActorMute, kCvm, AsGiven>},
    {"?cvm", QueryActor<&TSystemData::ActorMute, kCurrent, kQueryCvm>},
    {"dcvm", QueryActor<&TSystemData::ActorMute, kDefault, kDefaultCvm>},

    {"faa", SetFonts<&TSystemData::FontAA>},
    {"fst", SetFonts<&TSystemData::FontStyle>},
    {"fsc", SetFonts<&TSystemData::FontStyleColor>},
    {"fn", SetFontNames},
    {"faa2", SetFont<&TSystemData::FontAA, kFaa2, AsGiven, kApply>},
    {"fst2", SetFont<&TSystemData::FontStyle, kFst2, AsGiven, kStore>},
    {"fsc2", SetFont<&TSystemData::FontStyleColor, kFsc2, AsColor, kStore>},
    {"fn2", SetFontName},
    {"?faa", QueryFonts<&TSystemData::FontAA, kCurrent>},
    {"dfaa", QueryFonts<&TSystemData::FontAA, kDefault>},
    {"?fst", QueryFonts<&TSystemData::FontStyle, kCurrent>},
    {"dfst", QueryFonts<&TSystemData::FontStyle, kDefault>},
    {"?fsc", QueryFonts<&TSystemData::FontStyleColor, kCurrent>},
    {"dfsc", QueryFonts<&TSystemData::FontStyleColor, kDefault>},
    {"?fn", QueryFontNames<kCurrent>},
    {"dfn", QueryFontNames<kDefault>},
    {"fnl", FontChoiceList},
};

#undef KIV_SETTING

}  // namespace
}  // namespace cfg_commands

extern constinit const TCommandTable kConfigCommands = CommandTable<cfg_commands::kRows>();

}  // namespace kiv
