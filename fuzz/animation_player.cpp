// An animation file (".b") read from arbitrary bytes, then updated and drawn
// over times, motions, speeds and jumps taken from the same bytes: no crash,
// no endless update, and drawing never moves a clock.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "FuzzCheck.h"
#include "foundation/uMisc_Stream.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::MotionDataManager->Clear();
  kiv::TMemoryStream input(data, size);
  kiv::TAnimationBMP animation;
  if (!animation.LoadFromStream(&input, "fuzz.b")) return 0;
  // Steps from the input's last bytes: motion, elapsed time, speed, jump.
  auto byteAt = [&](size_t i) -> uint8_t { return size > 0 ? data[size - 1 - i % size] : 0; };
  const float speeds[] = {1.0f,
                          0.5f,
                          0.0f,
                          -1.0f,
                          1e30f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  kiv::TARGB8888CellDraw out;
  out.SetSize(64, 64);
  for (size_t step = 0; step < 24; ++step) {
    const uint8_t a = byteAt(step * 3), b = byteAt(step * 3 + 1), c = byteAt(step * 3 + 2);
    if (a & 1) animation.SetMotion(a >> 1);
    animation.Speed = speeds[b % 7];
    const float elapsed = static_cast<float>(c) * 16.0f;
    animation.Update(elapsed, (b & 0x80) != 0, 1, 2, 0, 1.0f, 1.0f, (b & 0x40) ? 0.125f : 0.0f, 7);
    float before[256];
    for (int32_t i = 0; i < 256; ++i) before[i] = animation.LayerClock(i);
    out.ResetQueue();
    animation.DrawEx(&out, c, 3, 4, 0, -1, 0xFFFFFF, 0, 1.0f, 1.0f, 0, b & 15);
    for (int32_t i = 0; i < 256; ++i) {
      const float now = animation.LayerClock(i);
      kiv::fuzz::Check(std::memcmp(&now, &before[i], sizeof now) == 0);
    }
    animation.HitAreas().AnyHit(static_cast<float>(a), static_cast<float>(c));
    animation.MotionFinished();
  }
  return 0;
}
