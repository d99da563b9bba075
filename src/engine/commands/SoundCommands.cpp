// Helpers of the sound command sets.
#include "engine/commands/SoundCommands.h"

#include "engine/thread/KivScriptLib.h"
#include "foundation/SystemConfigLib.h"
#include "objects/input/KivPath.h"
#include "sound/uSoundLib.h"

namespace kiv {

std::string ResolveSoundFile(TCommandContext& context, const std::string& name) {
  const TKivPath* path = context.Thread.Path.get();
  return path ? path->ResolveFile(name, true, true) : std::string();
}

void IgnoreLoadTime(TCommandContext& context) {
  if (SystemSettings.OldLoadTimeInvalidity) context.Thread.ElapsedReset = 2;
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

}  // namespace kiv
