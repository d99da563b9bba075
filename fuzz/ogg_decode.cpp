// Whole Ogg files of arbitrary bytes through the Vorbis library and the
// stream decoder: a file the library refuses raises the decoder's error, any
// other decodes, loops, seeks and skips silence to an end, and the whole-file
// decode stays within its bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzCheck.h"
#include "foundation/uMisc_Stream.h"
#include "sound/OggData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kiv::fuzz::Check;
  static const bool loaded = kiv::LoadVorbisDll("DLL\\wuvorbis.dll");
  Check(loaded);

  kiv::TMemoryStream source(data, size);
  try {
    auto all = kiv::TOggData::DecodeAll(source);
    Check(all && all->Size() >= 32768 && all->Size() % 1024 == 0);
  } catch (const kiv::EOggError&) {
  }

  kiv::TOggData ogg(16384);
  try {
    if (!ogg.Open(std::make_unique<kiv::TMemoryStream>(data, size))) return 0;
  } catch (const kiv::EOggError&) {
    Check(ogg.GetState() == 0);
    return 0;
  }
  ogg.SetEqualizer4(0, 1, 0.2f, 0.2f, 1);
  ogg.SetAGCLevel(1);
  ogg.Play(true);
  // A bounded number of blocks: loop tags and the loop flag may play for ever.
  // The decoded length of the file and two blocks more (three blocks at
  // least) has played it through, wrapped at its loop's end and decoded on
  // from the loop's start; more loops only repeat that, and the filters over
  // 64 blocks took most of a run.
  const int64_t enough = std::max<int64_t>(ogg.TotalBytes() + 2 * 8192, 3 * 8192);
  int64_t decoded = 0;
  for (int i = 0; i < 64 && decoded < enough && ogg.GetState() != 1; ++i) {
    const int32_t got = ogg.DecodeNextHalf(0);
    Check(got >= 0 && got <= 8192);
    decoded += got;
  }
  ogg.SeekTime(ogg.TotalTime() / 2);
  ogg.SkipSilence(10);
  Check(ogg.GetPlayTime() >= 0);
  ogg.Reset();
  Check(ogg.GetState() == 0);
  return 0;
}
