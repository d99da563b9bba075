// What the command sets that play sounds share: resolving a sound file,
// the load-time rule, the channel state as a result, and the channel
// numbers a widget or the transition layer may be given.
#pragma once
#include <cstdint>
#include <string>

#include "engine/thread/KivObjectCommands.h"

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
// Whether Channel is one of the sound front's streamed (music and voice)
// or static (effect) channels; when it is not, the error saying so is
// logged.
bool StreamChannelInRange(TCommandContext& context, int32_t channel);
bool EffectChannelInRange(TCommandContext& context, int32_t channel);

}  // namespace kiv
