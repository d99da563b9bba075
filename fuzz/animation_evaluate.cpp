// Every layer of an animation file (".b") read from arbitrary bytes,
// evaluated at clocks taken from the same bytes and at extreme clocks, and
// passed through the group transform stack as the player does: no crash,
// and the state stays within its ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "FuzzCheck.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"

namespace {

void CheckState(const kiv::TABMPLayerState& S) {
  using kiv::fuzz::Check;
  Check(S.Opacity >= 0 && S.Opacity <= 255);
  Check(S.Mix >= 0 && S.Mix <= 255);
  Check(S.Image1 >= 0 && S.Image1 <= 255 && S.Image2 >= 0 && S.Image2 <= 255);
  Check(S.BlendMode >= 2 && S.BlendMode <= 9);
  for (float v : {S.X, S.Y, S.Width, S.Height, S.Depth, S.Angle}) Check(std::isfinite(v));
  for (int i = 0; i < 4; ++i) Check(std::isfinite(S.Source1[i]) && std::isfinite(S.Source2[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input is loaded under one name: motion data cached from an earlier
  // input (data without keys outlives its last user) must not stand in for
  // this one's.
  kiv::MotionDataManager->Clear();
  kiv::TMemoryStream input(data, size);
  kiv::TAnimationBMP animation;
  if (!animation.LoadFromStream(&input, "fuzz.b")) return 0;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float clocks[16] = {0, 999.9996f, -1, 1e9f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN(), 3.5f};
  // The remaining clocks are read from the input's last bytes as floats.
  for (size_t i = 8; i < 16; ++i) {
    uint32_t bits = 0;
    for (size_t b = 0; b < 4; ++b) bits = bits << 8 | (size > 0 ? data[(size - 1 - (i * 4 + b) % size)] : 0);
    std::memcpy(&clocks[i], &bits, sizeof bits);
  }
  kiv::TKeyStack stack;
  for (const auto& motion : animation.Data()->Motions)
    for (float clock : clocks) {
      stack.Clear();
      for (const auto& layer : motion->Layers) {
        kiv::TABMPLayerState state;
        kiv::TAnimationBMP::EvaluateLayer(*layer, state, clock);
        if (state.BlendMode == 0) {
          // Before the first key: the all-zero state, not drawn.
          kiv::fuzz::Check(state.Kind == 0 && state.Opacity == 0 && state.X == 0);
          continue;
        }
        CheckState(state);
        animation.FillSourceRectangles(state);
        switch (layer->GroupMode) {
          case 0:
            stack.ApplyTop(state);
            break;
          case 1:
            stack.Push(state);
            stack.ApplyTop(state);
            break;
          case 2:
            stack.ApplyTop(state);
            stack.Pop();
            break;
        }
        kiv::fuzz::Check(stack.Count() <= kiv::TKeyStack::kMaxDepth);
      }
    }
  return 0;
}
