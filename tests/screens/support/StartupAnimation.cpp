#include "screens/support/StartupAnimation.h"

#include "support/writers/AnimationFileWriter.h"

namespace kiv::test {

std::string MovingSquareAnimation() {
  TLayerSpec layer;
  // Kind 1 fills its rectangle with the key's colour; the square crosses
  // the 320-pixel frame every 500 ms.
  for (int32_t i = 0; i <= 120; ++i) {
    TABMPKey key = Key(i * 500, 1);
    key.X = int16_t(i % 2 == 0 ? 0 : 240);
    key.Y = 120;
    key.Width = 80;
    key.Height = 80;
    key.MulColor = 0xFFFFFF;
    key.GeometryMode = 1;  // straight from key to key
    layer.Keys.push_back(key);
  }
  TAnimationSpec spec;
  spec.Width = 320;
  spec.Height = 320;
  spec.Motions = {{"startup", {layer}}};
  const TBytes bytes = AnimationBytes(spec);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace kiv::test
