// Animation files (".b") read from arbitrary bytes: the load succeeds or
// fails, and a failed load leaves the animation cleared; every layer it
// keeps fits the player's 256 clocks and its keys are whole records.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "ImageLoadCheck.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/image/ARGB8888Lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every input is loaded under one name: motion data cached from an earlier
  // input (data without keys outlives its last user) must not stand in for
  // this one's.
  kiv::MotionDataManager->Clear();
  kiv::TMemoryStream input(data, size);
  kiv::TAnimationBMP animation;
  if (animation.LoadFromStream(&input, "fuzz.b")) {
    const kiv::TABMPData10& fields = *animation.Data();
    for (const auto& motion : fields.Motions) {
      kiv::fuzz::Check(motion->LayerCount() <= 256);
      for (const auto& layer : motion->Layers) kiv::fuzz::Check(layer->KeyCount() <= 256);
    }
    for (const auto& entry : animation.Images().Entries)
      if (const kiv::TARGB8888* image = entry->GetImage())
        kiv::fuzz::Check(int64_t{image->Width()} * image->Height() <= kiv::kMaxImagePixels);
  } else {
    kiv::fuzz::Check(animation.Name() == "none" && animation.Version() == 11);
  }
  kiv::fuzz::ForgetLoggedErrors();
  return 0;
}
