// What the "snd" and "dsnd" command sets share: resolving a sound file,
// the load-time rule, and the channel state as a result.
#pragma once
#include <cstdint>
#include <string>

#include "engine/commands/KivObjectCommands.h"

namespace kiv {

// The file Name resolves to through the thread's path resolver (use noted,
// warning on); empty when the resolver finds nothing or there is none.
std::string ResolveSoundFile(TCommandContext& context, const std::string& name);
// With the game setting OldLoadTimeInvalidity the time a load took is not
// counted as elapsed.
void IgnoreLoadTime(TCommandContext& context);
// ResultInt[0] := State and ResultStr[0] := its name, the other results
// kept.
void SetChannelState(TCommandContext& context, int32_t state);
// A state as the "?p" queries answer it: 0 no file or stopped, 1 playing,
// 2 playing looped.
int32_t PlayingResult(int32_t state);

}  // namespace kiv
