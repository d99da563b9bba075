// Commands of the "snd" object: one streamed channel of the sound front
// (music and voices), the integer after the first "," of the object's name.
// A channel outside the front's range makes every command do nothing and
// every query answer its default.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/commands/SoundCommands.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"
#include "foundation/ErrorLogLib.h"
#include "objects/types/KivObjectDataSound.h"
#include "sound/OggData.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace snd_commands {
namespace {

// The object's channels and channel number; Streams is null without
// channels.
struct TTarget {
  TSSound* Streams;
  int32_t Channel;
};

// Without an object, Streams is null and every command below returns early. The channel is not
// checked here: only InRange and Swap check it in this file, and the others pass it straight to
// the channels.
TTarget Target(TCommandContext& context) {
  auto* object = static_cast<TKivObjectDataSound*>(context.Object);
  if (!object) return {nullptr, 0};
  return {object->Streams, ObjectChannel(*object)};
}

void Clear(TCommandContext& context) {
  if (auto t = Target(context); t.Streams) t.Streams->ClearChannel(t.Channel);
}

void Load(TCommandContext& context) {
  // The name is resolved before the target is looked up, so a missing object still logs the
  // failure with the resolved name.
  const std::string name = ResolveSoundFile(context, TextArgument(context, 1));
  bool loaded = false;
  if (auto t = Target(context); t.Streams) {
    try {
      loaded = t.Streams->Open(t.Channel, name, kSoundTypeBGM, false, 0);
    } catch (const EOggError&) {
      loaded = false;
    }
  }
  // A name the resolver did not find empties the channel, which the
  // channels report as success: it is a failed load all the same.
  if (!loaded || name.empty()) LogError(std::string(command_texts::kStreamLoadFailed) + name);
  // Called whether or not the load succeeded.
  IgnoreLoadTime(context);
}

void Play(TCommandContext& context) {
  // Only exactly 1 loops; 0, 2 or -1 play once.
  const bool loop = IntArgument(context, 1) == 1;
  if (auto t = Target(context); t.Streams) t.Streams->Play(t.Channel, loop);
}

void Stop(TCommandContext& context) {
  // Any nonzero argument pauses, keeping the position; 0 stops.
  const bool pause = IntArgument(context, 1) != 0;
  auto t = Target(context);
  if (!t.Streams) return;
  if (pause)
    t.Streams->Pause(t.Channel);
  else
    t.Streams->Stop(t.Channel);
}

void Volume(TCommandContext& context) {
  const int32_t volume = IntArgument(context, 1);
  const int32_t fadeMs = IntArgument(context, 2);
  // The volume changes over fadeMs milliseconds, as the channels define it.
  if (auto t = Target(context); t.Streams) t.Streams->SetVolume(t.Channel, volume, fadeMs);
}

void Type(TCommandContext& context) {
  const int32_t type = IntArgument(context, 1);
  if (auto t = Target(context); t.Streams) t.Streams->SetType(t.Channel, type);
}

void Seek(TCommandContext& context) {
  const int32_t ms = IntArgument(context, 1);
  if (auto t = Target(context); t.Streams) t.Streams->Seek(t.Channel, ms);
}

void SilenceSkip(TCommandContext& context) {
  const int32_t threshold = IntArgument(context, 1);
  if (auto t = Target(context); t.Streams) t.Streams->SetSilenceSkip(t.Channel, threshold);
}

// Exchanges two channels given by number, each brought into range.
void Swap(TCommandContext& context) {
  const int32_t a = IntArgument(context, 1);
  const int32_t b = IntArgument(context, 2);
  TSSound* streams = Target(context).Streams;
  // An empty front returns here, because std::clamp with last = -1 would have its upper bound
  // below 0. With 4 channels, a = -3 and b = 9 swap channels 0 and 3.
  if (!streams || streams->ChannelCount() <= 0) return;
  const int32_t last = streams->ChannelCount() - 1;
  streams->SwapChannels(std::clamp(a, 0, last), std::clamp(b, 0, last));
}

void AGC(TCommandContext& context) {
  const int32_t ceiling = IntArgument(context, 1);
  const int32_t gain = IntArgument(context, 2);
  const int32_t rate = IntArgument(context, 3);
  // A fourth argument selects the full setting. Without it, only the ceiling is set, and gain and
  // rate are read but not used. SetAGC takes gain, rate, ceiling, threshold, unlike the argument
  // order.
  const bool full = HasCommandArgument(context, 4);
  const int32_t threshold = IntArgument(context, 4);
  auto t = Target(context);
  if (!t.Streams) return;
  if (full)
    t.Streams->SetAGC(t.Channel, gain, rate, ceiling, threshold);
  else
    t.Streams->SetAGCLevel(t.Channel, ceiling);
}

// Four control points and a fade, or eight and a fade; with a tenth
// argument nothing changes.
void Equalizer(TCommandContext& context) {
  std::array<int32_t, 10> a{};
  // All ten arguments are read whatever was written. With 5 arguments, a[4] is the fade of the
  // four-point form; with 9 arguments, a[8] is the fade of the eight-point form.
  for (size_t k = 0; k < a.size(); ++k) a[k] = IntArgument(context, k + 1);
  auto t = Target(context);
  if (!t.Streams) return;
  // Argument 7 decides the form: without it, the four-point form is used; with it, the eight-point
  // form, unless argument 10 is also written.
  if (!HasCommandArgument(context, 7))
    t.Streams->SetEqualizer4(t.Channel, a[0], a[1], a[2], a[3], a[4]);
  else if (!HasCommandArgument(context, 10))
    t.Streams->SetEqualizer8(t.Channel, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]}, a[8]);
}

// ---- Queries that keep the other results ----

void HasFile(TCommandContext& context) {
  // These queries skip BeginQuery, so results at other indexes stay from earlier queries. Integer
  // 0 is 1 when a name is set, and string 0 holds that name.
  auto t = Target(context);
  const std::string name = t.Streams ? t.Streams->GetFileName(t.Channel) : std::string();
  SetResultInt(context, 0, name.empty() ? 0 : 1);
  SetResultStr(context, 0, name);
}

void StateWithName(TCommandContext& context) {
  auto t = Target(context);
  // A null front reports kChannelNoFile, as a channel with no file would.
  SetChannelState(context, t.Streams ? t.Streams->GetState(t.Channel) : kChannelNoFile);
}

void LengthKeeping(TCommandContext& context) {
  auto t = Target(context);
  SetResultInt(context, 0, t.Streams ? t.Streams->GetLengthMs(t.Channel) : 0);
  // String result 0 is emptied; the other results keep their values.
  SetResultStr(context, 0, "");
}

void VolumeKeeping(TCommandContext& context) {
  auto t = Target(context);
  // 255 is answered when there are no channels.
  SetResultInt(context, 0, t.Streams ? t.Streams->GetVolume(t.Channel) : 255);
  SetResultStr(context, 0, "");
}

// ---- Queries ----

bool InRange(const TTarget& t) {
  // Used by the two queries that index Record directly, so the channel must be bounded before the
  // lookup.
  return t.Streams && t.Channel >= 0 && t.Channel < t.Streams->ChannelCount();
}

void QueryFile(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  SetResultStr(context, 0, t.Streams ? t.Streams->GetFileName(t.Channel) : std::string());
}

void QueryPlaying(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  // The channel state is turned into the script's playing answer by PlayingResult; no channels
  // counts as no file.
  SetResultInt(context, 0, PlayingResult(t.Streams ? t.Streams->GetState(t.Channel) : kChannelNoFile));
}

void QueryType(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  SetResultInt(context, 0, t.Streams ? t.Streams->GetType(t.Channel) : 0);
}

void QueryVolume(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  // Read from the channel's record, whereas "gv" asks GetVolume; both default to 255.
  SetResultInt(context, 0, InRange(t) ? t.Streams->Record(t.Channel).Volume : 255);
}

void QueryLength(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  SetResultInt(context, 0, t.Streams ? t.Streams->GetLengthMs(t.Channel) : 0);
}

void QueryPosition(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  SetResultInt(context, 0, t.Streams ? t.Streams->GetPositionMs(t.Channel) : 0);
}

void QueryDecodeTime(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  SetResultInt(context, 0, t.Streams ? t.Streams->GetDecodeTimeMs(t.Channel) : 0);
}

void QueryLevel(TCommandContext& context) {
  const int32_t side = IntArgument(context, 1);
  BeginQuery(context);
  auto t = Target(context);
  // The level is scaled by 256 and rounded: 0.5 gives 128, 1.0 gives 256. The side argument is
  // read before BeginQuery.
  const double level = t.Streams ? t.Streams->GetLevel(t.Channel, side) : 0.0;
  SetResultInt(context, 0, static_cast<int32_t>(std::nearbyint(level * 256.0)));
}

void QueryAGC(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  // An out-of-range channel sets none of the four results.
  if (!InRange(t)) return;
  const TSSoundRecord& r = t.Streams->Record(t.Channel);
  SetResultInt(context, 0, r.AGCCeiling);
  SetResultInt(context, 1, r.AGCGain);
  SetResultInt(context, 2, r.AGCRate);
  SetResultInt(context, 3, r.AGCThreshold);
}

// Several commands share a handler: "t" and "vtn" set the type, and "tt" and "?tt" give the
// length. "?sk" answers the decode time, not the position set by "sk".
constexpr TCommandRow kRows[] = {
    {"i", Clear},
    {"l", Load},
    {"p", Play},
    {"s", Stop},
    {"v", Volume},
    {"t", Type},
    {"vtn", Type},
    {"sk", Seek},
    {"sv", SilenceSkip},
    {"sw", Swap},
    {"agc", AGC},
    {"eq", Equalizer},
    {"gf", HasFile},
    {"gp", StateWithName},
    {"gt", LengthKeeping},
    {"gv", VolumeKeeping},
    {"?l", QueryFile},
    {"?p", QueryPlaying},
    {"?t", QueryType},
    {"?vtn", QueryType},
    {"?v", QueryVolume},
    {"?tt", QueryLength},
    {"tt", QueryLength},
    {"?nt", QueryPosition},
    {"?sk", QueryDecodeTime},
    {"?nv", QueryLevel},
    {"?agc", QueryAGC},
};

}  // namespace
}  // namespace snd_commands

// The command table is built from kRows when the program is compiled.
extern constinit const TCommandTable kSoundCommands = CommandTable<snd_commands::kRows>();

}  // namespace kiv
