// Commands of the "dsnd" object: one static effect channel of the sound
// front, the integer after the first "," of the object's name. A channel
// outside the front's range makes every command do nothing and every query
// answer its default.
#include "engine/commands/SoundCommands.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"
#include "foundation/ErrorLogLib.h"
#include "objects/types/KivObjectDataSound.h"
#include "sound/OggData.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace dsnd_commands {
namespace {

struct TTarget {
  TDSound* Statics;
  int32_t Channel;
  bool InRange() const { return Statics && Channel >= 0 && Channel < Statics->ChannelCount(); }
};

TTarget Target(TCommandContext& context) {
  auto* object = static_cast<TKivObjectDataDirectSound*>(context.Object);
  if (!object) return {nullptr, 0};
  return {object->Statics, ObjectChannel(*object)};
}

void Clear(TCommandContext& context) {
  if (auto t = Target(context); t.Statics) t.Statics->ClearChannel(t.Channel);
}

void Load(TCommandContext& context) {
  const std::string name = ResolveSoundFile(context, TextArgument(context, 1));
  bool loaded = false;
  if (auto t = Target(context); t.Statics) {
    try {
      loaded = t.Statics->Load(t.Channel, name, kSoundTypeSE, false, 0);
    } catch (const EOggError&) {
      loaded = false;
    }
  }
  // A name the resolver did not find empties the channel, which the
  // channels report as success: it is a failed load all the same.
  if (!loaded || name.empty()) LogError(std::string(command_texts::kStaticLoadFailed) + name);
  IgnoreLoadTime(context);
}

void Play(TCommandContext& context) {
  const bool loop = IntArgument(context, 1) == 1;
  if (auto t = Target(context); t.Statics) t.Statics->Play(t.Channel, loop, 0);
}

void Stop(TCommandContext& context) {
  if (auto t = Target(context); t.Statics) t.Statics->Stop(t.Channel);
}

void Volume(TCommandContext& context) {
  const int32_t volume = IntArgument(context, 1);
  if (auto t = Target(context); t.Statics) t.Statics->SetVolume(t.Channel, volume);
}

void Type(TCommandContext& context) {
  const int32_t type = IntArgument(context, 1);
  if (auto t = Target(context); t.Statics) t.Statics->SetType(t.Channel, type);
}

void QueryFile(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  if (t.InRange()) SetResultStr(context, 0, t.Statics->Record(t.Channel).FileName);
}

void StateWithName(TCommandContext& context) {
  auto t = Target(context);
  SetChannelState(context, t.Statics ? t.Statics->GetState(t.Channel) : kChannelNoFile);
}

void QueryType(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  SetResultInt(context, 0, t.InRange() ? t.Statics->Record(t.Channel).Type : 0);
}

void QueryVolume(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  SetResultInt(context, 0, t.Statics ? t.Statics->GetVolume(t.Channel) : 255);
}

void QueryPlaying(TCommandContext& context) {
  BeginQuery(context);
  auto t = Target(context);
  SetResultInt(context, 0, PlayingResult(t.Statics ? t.Statics->GetState(t.Channel) : kChannelNoFile));
}

constexpr TCommandRow kRows[] = {
    {"i", Clear},        {"l", Load},         {"p", Play},           {"s", Stop},
    {"v", Volume},       {"mv", Volume},      {"t", Type},           {"vtn", Type},
    {"gf", QueryFile},   {"?l", QueryFile},   {"gp", StateWithName}, {"?t", QueryType},
    {"?vtn", QueryType}, {"?v", QueryVolume}, {"gv", QueryVolume},   {"?p", QueryPlaying},
};

}  // namespace
}  // namespace dsnd_commands

extern constinit const TCommandTable kDirectSoundCommands = CommandTable<dsnd_commands::kRows>();

}  // namespace kiv
