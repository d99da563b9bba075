// RIFF/WAVE files turned into the engine's static sound: raw interleaved
// 16-bit little-endian stereo frames at 44100 Hz, no header.
//
// Read: the "RIFF" header (form type "WAVE"), "fmt ", "fact" and "data"
// chunks in any order, identifiers compared case-insensitively, until the
// "data" chunk. Any other chunk (a "LIST" of tags, "cue ", ...) is skipped by
// its size and its pad byte, as RIFF writers lay them out. The sound is PCM,
// 8-bit (unsigned) or 16-bit, mono or stereo, at 44100 or 22050 Hz or any
// other rate the resampler takes; 8-bit samples are widened to 16 bits, mono
// is doubled into both channels, 22050 Hz frames are written twice and other
// rates are resampled to 44100 Hz.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kiv {

class TStream;
class TMemoryStream;

// The format of a file's "fmt " chunk, as far as the loader uses it.
struct TWaveFormat {
  int32_t Channels = 0;       // 1 or 2
  int32_t Rate = 0;           // 44100, 22050 or a rate to resample
  int32_t BitsPerSample = 0;  // 8 or 16
  int32_t SourceFrameBytes() const { return Channels * BitsPerSample / 8; }
  // Output frames written for each source frame (before resampling).
  int32_t Repeat() const { return Rate == 22050 ? 2 : 1; }
  // True when the widened frames still need resampling to 44100 Hz.
  bool Resampled() const { return Rate != 44100 && Rate != 22050; }
};

// The largest decoded sound the loader makes, in bytes; a file that would
// widen to more is refused.
inline constexpr int64_t kMaxWaveBytes = int64_t{512} << 20;

// The decoded sound of the file in Stream (read from its start), or nothing:
// for no stream, a form type other than "WAVE", a format other than the
// above, a chunk cut short, no "data" chunk (or one without a whole frame),
// data before the format, or a sound above kMaxWaveBytes. A "data" size
// beyond the end of the file is taken as the whole frames that are there.
// UnplayableFormat, when given, is set when the file is whole but its
// format is not one the engine plays.
std::unique_ptr<TMemoryStream> LoadWaveFile(TStream* stream, bool* unplayableFormat = nullptr);

// Widens Frames source frames of Format at Source into Dest, which has room
// for Frames x Repeat() stereo 16-bit frames.
void ConvertWaveSamplesFast(const uint8_t* source, size_t frames, const TWaveFormat& format, int16_t* dest);
// The same, reading the source frames from Stream's position; answers the
// frames read (fewer when the stream ends early; the rest of Dest is then
// left as it was).
size_t ConvertWaveSamples(TStream& stream, size_t frames, const TWaveFormat& format, int16_t* dest);

}  // namespace kiv
