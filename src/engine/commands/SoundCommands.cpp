// Helpers of the sound command sets.
#include "engine/commands/SoundCommands.h"

#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"
#include "objects/input/KivPath.h"
#include "sound/uSoundLib.h"

namespace kiv {

std::string ResolveSoundFile(TCommandContext& context, const std::string& name) {
  const TKivPath* path = context.Thread.Parts().Path.get();
  return path ? path->ResolveFile(name, true, true) : std::string();
}

void IgnoreLoadTime(TCommandContext& context) {
  if (SystemSettings.OldLoadTimeInvalidity) context.Thread.Frame().ElapsedReset = 2;
}

void SetChannelState(TCommandContext& context, int32_t state) {
  static constexpr const char* kNames[] = {"NoFile", "Stop", "Play", "LoopPlay"};
  const int32_t s = state >= kChannelNoFile && state <= kChannelLoopPlaying ? state : kChannelNoFile;
  SetResultInt(context, 0, s);
  SetResultStr(context, 0, kNames[s]);
}

int32_t PlayingResult(int32_t state) {
  if (state == kChannelPlaying) return 1;
  if (state == kChannelLoopPlaying) return 2;
  return 0;
}

bool StreamChannelInRange(TCommandContext& context, int32_t channel) {
  TSound* sound = context.Thread.Services().Sound;
  const TSSound* streams = sound ? sound->Streams() : nullptr;
  if (streams && channel >= 0 && channel < streams->ChannelCount()) return true;
  LogError(image_texts::kStreamChannelOutOfRange);
  return false;
}

bool EffectChannelInRange(TCommandContext& context, int32_t channel) {
  TSound* sound = context.Thread.Services().Sound;
  const TDSound* statics = sound ? sound->Statics() : nullptr;
  if (statics && channel >= 0 && channel < statics->ChannelCount()) return true;
  LogError(image_texts::kEffectChannelOutOfRange);
  return false;
}

}  // namespace kiv
