// Commands of the "eff" object: the target thread's screen transition layer
// (freezing the screen, plain and rule fades, ".b" animations, colour
// fades, the background colour, the afterimage flag and the sound channels
// of the animations).
//
// An argument said to have a default takes it only when it is not written;
// one that is written is evaluated, even to 0.
#include <cstdint>
#include <string>

#include "engine/commands/SoundCommands.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivObjectCommands.h"
#include "foundation/ErrorLogLib.h"
#include "objects/KivGraphicLib.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace eff_commands {
namespace {

// The fade kinds of "fdi" and "fdo".
constexpr int32_t kColourFade = 2;
constexpr int32_t kLastPictureFade = 3;

TKivGraphic* Layer(TCommandContext& context) {
  return TransitionLayerOf(TargetThread(context));
}

int32_t IntArgumentOr(TCommandContext& context, size_t k, int32_t fallback) {
  return HasCommandArgument(context, k) ? IntArgument(context, k) : fallback;
}

void Background(TCommandContext& context) {
  const uint32_t rgb = static_cast<uint32_t>(IntArgument(context, 1));
  if (TKivGraphic* layer = Layer(context)) layer->SetBackgroundColor(rgb);
}

void QueryBackground(TCommandContext& context) {
  BeginQuery(context);
  const TKivGraphic* layer = Layer(context);
  SetResultInt(context, 0, layer ? static_cast<int32_t>(layer->BackgroundColor()) : 0);
}

// Colour fades run from the current colour to the new one: a fade in puts
// the colour over the screen at once and takes it away over the time (the
// layer goes live at the end); a fade out brings it from nothing and keeps
// it.
void Fade(TCommandContext& context, bool in) {
  const int32_t kind = IntArgument(context, 1);
  const int32_t duration = IntArgument(context, 2);
  TKivGraphic* layer = Layer(context);
  if (kind == kColourFade) {
    const uint32_t colour = static_cast<uint32_t>(IntArgument(context, 3));
    const int32_t blend = IntArgument(context, 4);
    const int32_t z = IntArgumentOr(context, 5, TKivGraphic::kWholeScreen);
    const uint32_t clear = colour & 0x00FFFFFFu;
    if (layer) {
      if (in) {
        layer->StartColorFade(0, z, blend, colour);
        layer->StartColorFade(duration, z, blend, clear);
      } else {
        layer->StartColorFade(duration, z, blend, clear);
        layer->StartColorFade(duration, z, blend, colour);
      }
    }
  } else if (kind <= kLastPictureFade) {
    const std::string name = TextArgument(context, 3);
    const int32_t z = IntArgumentOr(context, 4, TKivGraphic::kWholeScreen);
    const int32_t ruleType = IntArgumentOr(context, 5, -1);
    // A file that is not found gives a plain fade.
    const std::string file = name.empty() ? std::string() : ResolveSoundFile(context, name);
    if (layer) {
      if (in)
        layer->FadeIn(duration, z, ruleType, file);
      else
        layer->FadeOut(duration, z, ruleType, file);
    }
  }
  IgnoreLoadTime(context);
}

void FadeIn(TCommandContext& context) {
  Fade(context, true);
}

void FadeOut(TCommandContext& context) {
  Fade(context, false);
}

void Capture(TCommandContext& context) {
  const int32_t z = IntArgumentOr(context, 1, TKivGraphic::kWholeScreen);
  if (TKivGraphic* layer = Layer(context)) layer->Capture(z);
}

void Stop(TCommandContext& context) {
  if (TKivGraphic* layer = Layer(context)) layer->Stop();
}

void Afterimage(TCommandContext& context) {
  const bool on = IntArgument(context, 1) == 1;
  if (TKivGraphic* layer = Layer(context)) layer->SetRenderFlag(on);
}

void QueryAfterimage(TCommandContext& context) {
  BeginQuery(context);
  const TKivGraphic* layer = Layer(context);
  SetResultInt(context, 0, layer && layer->State().Afterimage ? 1 : 0);
}

void QueryFrozen(TCommandContext& context) {
  BeginQuery(context);
  const TKivGraphic* layer = Layer(context);
  SetResultInt(context, 0, layer && layer->State().Mode == gmFrozen ? 1 : 0);
}

// Kept for older scripts: the depth is evaluated and nothing changes.
void Nothing(TCommandContext& context) {
  IntArgument(context, 1);
  if (TKivGraphic* layer = Layer(context)) layer->Nop();
}

void EffectChannel(TCommandContext& context) {
  const int32_t channel = IntArgument(context, 1);
  if (!EffectChannelInRange(context, channel)) return;
  if (TKivGraphic* layer = Layer(context)) layer->SetEffectChannel(channel);
}

void StreamChannel(TCommandContext& context) {
  const int32_t channel = IntArgument(context, 1);
  if (!StreamChannelInRange(context, channel)) return;
  if (TKivGraphic* layer = Layer(context)) layer->SetStreamChannel(channel);
}

void QueryEffectChannel(TCommandContext& context) {
  BeginQuery(context);
  const TKivGraphic* layer = Layer(context);
  SetResultInt(context, 0, layer ? layer->State().EffectChannel : 0);
}

void QueryStreamChannel(TCommandContext& context) {
  BeginQuery(context);
  const TKivGraphic* layer = Layer(context);
  SetResultInt(context, 0, layer ? layer->State().StreamChannel : 0);
}

constexpr TCommandRow kRows[] = {
    {"bg", Background},
    {"?bg", QueryBackground},
    {"fdi", FadeIn},
    {"fdo", FadeOut},
    {"c", Capture},
    {"i", Stop},
    {"mb", Afterimage},
    {"?mb", QueryAfterimage},
    {"?c", QueryFrozen},
    {"cc", Nothing},
    {"dc", EffectChannel},
    {"sc", StreamChannel},
    {"?dc", QueryEffectChannel},
    {"?sc", QueryStreamChannel},
};

}  // namespace
}  // namespace eff_commands

extern constinit const TCommandTable kEffectCommands = CommandTable<eff_commands::kRows>();

}  // namespace kiv
