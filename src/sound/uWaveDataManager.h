// The decoded-sound cache: static sounds decoded whole (WAVE files by the
// WAVE loader, Ogg Vorbis files by the stream decoder) into 44100 Hz 16-bit
// stereo PCM, kept under the lower-cased file name so that a sound played
// again is not decoded again. One process-wide instance; its byte budget
// comes from the settings. Used from the window's thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/uCache.h"

namespace kiv {

class TWaveDataManager : public TCache<TMemoryStream> {
 public:
  std::string MakeKey(std::string_view name) const override;

  // The decoded sound of the file in Stream, by the extension of Name,
  // compared exactly: ".wav" WAVE, ".ogg" Ogg Vorbis (nothing while the
  // Vorbis library is not loaded; EOggError when it refuses the file); any
  // other extension, the same letters in capitals included, gives nothing.
  // A file of a format the engine cannot play gives nothing and is logged
  // once.
  static std::unique_ptr<TMemoryStream> DecodeWave(TStream* stream, std::string_view name);

  // The decoded sound for Name, taken for one more user: give it back with
  // Release. A "$$$" name (a pseudo-file in memory) is decoded every time
  // and never cached. Nothing when it cannot be decoded.
  TMemoryStream* GetWave(TStream* stream, int32_t size, std::string_view name);

 protected:
  // Decodes Size bytes from Stream's position (the rest of the stream when
  // Size is 0) and leaves the stream Size bytes on from where it was.
  std::unique_ptr<TMemoryStream> LoadObject(TStream* stream, int32_t size, const std::string& key) override;
  int64_t ObjectSize(const TMemoryStream& object) const override { return object.Size(); }
};

// The process-wide decoded-sound cache; it exists from the start with
// budget 0.
extern std::unique_ptr<TWaveDataManager> WaveDataManager;

// Replaces the process-wide cache by an empty one with Budget bytes.
void CreateWaveDataManager(int32_t budget);

}  // namespace kiv
