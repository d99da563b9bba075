// Motion movies (".m") read from arbitrary bytes: a movie loads or is
// refused; a loaded one is seeked across its frames and decoded, each
// picture within the size cap.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "ImageLoadCheck.h"
#include "graphics/animation/uMovieDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kiv::TMemoryStream input(data, size);
  kiv::TARGB8888Movie shown;
  if (shown.LoadFromStream(&input, static_cast<int64_t>(size))) {
    kiv::TMotionMovie& movie = shown.Movie();
    const int64_t frames = movie.FrameCount();
    // A few seeks forward, backward and by time.
    for (int64_t frame : {frames - 1, frames / 2, int64_t{0}, frames / 3 + 1}) {
      movie.SeekFrame(frame);
      kiv::fuzz::Check(frames == 0 || (movie.CurrentFrame() >= 0 && movie.CurrentFrame() < frames));
      if (kiv::TBitmap* bitmap = movie.DecodeFrame())
        kiv::fuzz::Check(int64_t{bitmap->Width()} * bitmap->Height() <= kiv::kMaxImagePixels);
    }
    shown.SeekHook(static_cast<int32_t>(movie.TotalTime() / 2));
    shown.GetImage();
  } else {
    kiv::fuzz::Check(shown.Movie().FrameCount() == 0);
  }
  kiv::fuzz::ForgetLoggedErrors();
  return 0;
}
