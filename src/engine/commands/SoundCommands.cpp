// Helpers of the sound command sets.
#include "engine/commands/SoundCommands.h"

#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/SystemConfigLib.h"
#include "sound/uSoundLib.h"

namespace kiv {

std::string ResolveSoundFile(TCommandContext& context, const std::string& name) {
  return ResolvedFileOf(context.Thread, name, true);
}

void IgnoreLoadTime(TCommandContext& context) {
  if (SystemSettings.OldLoadTimeInvalidity) FrameOf(context.Thread).ElapsedReset = 2;
}

void SetChannelState(TCommandContext& context, int32_t state) {
  static constexpr const char* kNames[] = {"NoFile", "Stop", "Play", "LoopPlay"};
  // A state outside the range from kChannelNoFile to kChannelLoopPlaying is answered as
  // kChannelNoFile, so a stray value such as -1 never picks a name by itself.
  const int32_t s = state >= kChannelNoFile && state <= kChannelLoopPlaying ? state : kChannelNoFile;
  SetResultInt(context, 0, s);
  SetResultStr(context, 0, kNames[s]);
}

int32_t PlayingResult(int32_t state) {
  // Stopped, no file and any unknown state all fall through to 0.
  if (state == kChannelPlaying) return 1;
  if (state == kChannelLoopPlaying) return 2;
  return 0;
}

bool StreamChannelInRange(TCommandContext& context, int32_t channel) {
  TSound* sound = ServicesOf(context.Thread).Sound;
  // A missing sound front or stream set counts as out of range, so the error is logged then too
  // and the caller skips the setting.
  const TSSound* streams = sound ? sound->Streams() : nullptr;
  // Valid channels run from 0 to ChannelCount()-1; with 4 channels, channel 4 fails.
  if (streams && channel >= 0 && channel < streams->ChannelCount()) return true;
  LogError(image_texts::kStreamChannelOutOfRange);
  return false;
}

bool EffectChannelInRange(TCommandContext& context, int32_t channel) {
  TSound* sound = ServicesOf(context.Thread).Sound;
  const TDSound* statics = sound ? sound->Statics() : nullptr;
  // The same checks as StreamChannelInRange, against the static channels and with its own error
  // text.
  if (statics && channel >= 0 && channel < statics->ChannelCount()) return true;
  LogError(image_texts::kEffectChannelOutOfRange);
  return false;
}

}  // namespace kiv
