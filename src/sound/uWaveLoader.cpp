#include "sound/uWaveLoader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/uMisc_Stream.h"
#include "sound/SoundFormat.h"
#include "sound/SoundResampler.h"

namespace kiv {

namespace {

static_assert(std::endian::native == std::endian::little, "samples are copied as little-endian words");

// A chunk identifier lowered to compare it case-insensitively.
uint32_t LowerId(const char id[4]) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    char c = id[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    value = (value << 8) | static_cast<uint8_t>(c);
  }
  return value;
}

constexpr uint32_t Id(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

constexpr uint32_t kRiff = Id("riff");
constexpr uint32_t kWave = Id("wave");
constexpr uint32_t kFmt = Id("fmt ");
constexpr uint32_t kFact = Id("fact");
constexpr uint32_t kData = Id("data");

constexpr uint16_t kFormatPcm = 1;
constexpr uint32_t kFmtMinSize = 16;

// The "RIFF" header after its identifier: its size, then the form type.
bool ReadRiffHeader(TStream& stream) {
  uint32_t size;
  char form[4];
  return stream.ReadU32(size) && stream.Read(form, 4) == 4 && LowerId(form) == kWave;
}

// The "fmt " chunk after its identifier; the stream is left at its end.
// Unplayable is set for a whole chunk of a format the engine cannot play.
bool ReadFmtChunk(TStream& stream, TWaveFormat& format, bool& unplayable) {
  uint32_t size;
  if (!stream.ReadU32(size) || size < kFmtMinSize) return false;
  const int64_t end = stream.Position() + size;
  uint16_t tag, channels, blockAlign, bits;
  uint32_t rate, byteRate;
  if (!stream.ReadU16(tag) || !stream.ReadU16(channels) || !stream.ReadU32(rate) ||
      !stream.ReadU32(byteRate) || !stream.ReadU16(blockAlign) || !stream.ReadU16(bits)) {
    return false;
  }
  if (tag != kFormatPcm || !PlayableSoundFormat(channels, static_cast<int32_t>(rate)) ||
      (bits != 8 && bits != 16)) {
    unplayable = true;
    return false;
  }
  format.Channels = channels;
  format.Rate = static_cast<int32_t>(rate);
  format.BitsPerSample = bits;
  return stream.Seek(end, TSeekOrigin::Begin) >= 0;
}

// A chunk the loader does not read, after its identifier. Pad: skip the pad
// byte that follows a chunk of odd size.
bool SkipChunk(TStream& stream, bool pad) {
  uint32_t size;
  if (!stream.ReadU32(size)) return false;
  const int64_t skip = static_cast<int64_t>(size) + (pad ? (size & 1) : 0);
  return stream.Seek(skip, TSeekOrigin::Current) >= 0;
}

// The "data" chunk of a rate other than 44100 or 22050 Hz, after its size:
// widened to stereo 16-bit, then resampled to 44100 Hz.
std::unique_ptr<TMemoryStream> ReadResampledData(TStream& stream, size_t frames, const TWaveFormat& format) {
  std::vector<int16_t> widened(frames * 2);
  size_t read = frames;
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    ConvertWaveSamplesFast(memory->Memory() + stream.Position(), frames, format, widened.data());
  } else {
    read = ConvertWaveSamples(stream, frames, format, widened.data());
    if (read == 0) return nullptr;
  }
  const std::vector<int16_t> sound = ResampleSound(widened.data(), read, format.Rate);
  if (sound.empty()) return nullptr;
  auto out = std::make_unique<TMemoryStream>();
  const int64_t bytes = static_cast<int64_t>(sound.size() * 2);
  if (!out->SetSize(bytes)) return nullptr;
  std::memcpy(out->Memory(), sound.data(), static_cast<size_t>(bytes));
  return out;
}

// The "data" chunk after its identifier: the widened sound, or nothing.
std::unique_ptr<TMemoryStream> ReadDataChunk(TStream& stream, const TWaveFormat& format) {
  uint32_t size;
  if (!stream.ReadU32(size)) return nullptr;
  const int64_t start = stream.Position();
  // Only the bytes the file holds count, whatever size the chunk claims.
  const int64_t available = std::min<int64_t>(size, stream.Remaining());
  const size_t frames = static_cast<size_t>(available / format.SourceFrameBytes());
  const int64_t outBytes =
      format.Resampled() ? (ResampledFrames(static_cast<int64_t>(frames), format.Rate) + 1) * 4
                         : static_cast<int64_t>(frames) * 4 * format.Repeat();
  if (frames == 0 || outBytes > kMaxWaveBytes) return nullptr;
  if (format.Resampled()) {
    auto out = ReadResampledData(stream, frames, format);
    stream.Seek(start + size, TSeekOrigin::Begin);
    if (out) out->Rewind();
    return out;
  }

  auto out = std::make_unique<TMemoryStream>();
  if (!out->SetSize(outBytes)) return nullptr;
  auto* dest = reinterpret_cast<int16_t*>(out->Memory());
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    ConvertWaveSamplesFast(memory->Memory() + start, frames, format, dest);
  } else {
    const size_t read = ConvertWaveSamples(stream, frames, format, dest);
    if (read == 0) return nullptr;
    out->SetSize(static_cast<int64_t>(read) * 4 * format.Repeat());
  }
  stream.Seek(start + size, TSeekOrigin::Begin);
  out->Rewind();
  return out;
}

inline int16_t Sample(const uint8_t* p, int bits) {
  if (bits == 8) return static_cast<int16_t>((p[0] - 128) * 256);
  return static_cast<int16_t>(p[0] | p[1] << 8);
}

#if defined(__SSE2__)
// Eight source samples as 16-bit samples: 8-bit ones moved to the high byte
// with their sign bit flipped, which is (b - 128) x 256.
template <int Bits>
inline __m128i LoadEight(const uint8_t* p) {
  if constexpr (Bits == 8) {
    const __m128i bytes =
        _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(-128));
    return _mm_unpacklo_epi8(_mm_setzero_si128(), bytes);
  } else {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
}

inline void Store(int16_t* dest, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), v);
}
#endif

// One shape of the widening: eight samples at a time where the processor
// has SSE2, the rest one frame at a time.
template <int Channels, int Bits, int Repeat>
void Widen(const uint8_t* source, size_t frames, int16_t* dest) {
  constexpr size_t kFrameBytes = Channels * Bits / 8;
  if constexpr (Channels == 2 && Bits == 16 && Repeat == 1) {
    std::memcpy(dest, source, frames * 4);
    return;
  }
  size_t i = 0;
#if defined(__SSE2__)
  constexpr size_t kStep = 8 / Channels;  // frames of eight samples
  for (; i + kStep <= frames; i += kStep) {
    const __m128i v = LoadEight<Bits>(source + i * kFrameBytes);
    int16_t* d = dest + i * Repeat * 2;
    if constexpr (Channels == 2 && Repeat == 1) {
      Store(d, v);
    } else if constexpr (Channels == 2) {
      Store(d, _mm_unpacklo_epi32(v, v));
      Store(d + 8, _mm_unpackhi_epi32(v, v));
    } else if constexpr (Repeat == 1) {
      Store(d, _mm_unpacklo_epi16(v, v));
      Store(d + 8, _mm_unpackhi_epi16(v, v));
    } else {
      const __m128i lo = _mm_unpacklo_epi16(v, v);
      const __m128i hi = _mm_unpackhi_epi16(v, v);
      Store(d, _mm_unpacklo_epi32(lo, lo));
      Store(d + 8, _mm_unpackhi_epi32(lo, lo));
      Store(d + 16, _mm_unpacklo_epi32(hi, hi));
      Store(d + 24, _mm_unpackhi_epi32(hi, hi));
    }
  }
#endif
  for (; i < frames; ++i) {
    const uint8_t* p = source + i * kFrameBytes;
    const int16_t left = Sample(p, Bits);
    const int16_t right = Channels == 2 ? Sample(p + Bits / 8, Bits) : left;
    for (int r = 0; r < Repeat; ++r) {
      dest[(i * Repeat + r) * 2] = left;
      dest[(i * Repeat + r) * 2 + 1] = right;
    }
  }
}

template <int Channels, int Bits>
void WidenAtRate(const uint8_t* source, size_t frames, int repeat, int16_t* dest) {
  if (repeat == 2) {
    Widen<Channels, Bits, 2>(source, frames, dest);
  } else {
    Widen<Channels, Bits, 1>(source, frames, dest);
  }
}

}  // namespace

void ConvertWaveSamplesFast(const uint8_t* source, size_t frames, const TWaveFormat& format, int16_t* dest) {
  const int repeat = format.Repeat();
  if (format.Channels == 2) {
    if (format.BitsPerSample == 16) {
      WidenAtRate<2, 16>(source, frames, repeat, dest);
    } else {
      WidenAtRate<2, 8>(source, frames, repeat, dest);
    }
  } else if (format.BitsPerSample == 16) {
    WidenAtRate<1, 16>(source, frames, repeat, dest);
  } else {
    WidenAtRate<1, 8>(source, frames, repeat, dest);
  }
}

size_t ConvertWaveSamples(TStream& stream, size_t frames, const TWaveFormat& format, int16_t* dest) {
  constexpr size_t kBlockFrames = 16384;
  const size_t frameBytes = static_cast<size_t>(format.SourceFrameBytes());
  std::vector<uint8_t> block(std::min(frames, kBlockFrames) * frameBytes);
  size_t done = 0;
  while (done < frames) {
    const size_t want = std::min(frames - done, kBlockFrames);
    const size_t got = stream.Read(block.data(), want * frameBytes) / frameBytes;
    ConvertWaveSamplesFast(block.data(), got, format, dest + done * 2 * format.Repeat());
    done += got;
    if (got < want) break;
  }
  return done;
}

std::unique_ptr<TMemoryStream> LoadWaveFile(TStream* stream, bool* unplayableFormat) {
  bool unplayable = false;
  if (unplayableFormat) *unplayableFormat = false;
  if (!stream) return nullptr;
  stream->Rewind();
  TWaveFormat format;
  bool haveFormat = false;
  char id[4];
  // Every round moves on by at least the 4 bytes of an identifier, so the
  // loop ends with the stream.
  while (stream->Read(id, 4) == 4) {
    switch (LowerId(id)) {
      case kRiff:
        if (!ReadRiffHeader(*stream)) return nullptr;
        break;
      case kFmt:
        if (!ReadFmtChunk(*stream, format, unplayable)) {
          if (unplayableFormat) *unplayableFormat = unplayable;
          return nullptr;
        }
        haveFormat = true;
        break;
      case kFact:
        if (!SkipChunk(*stream, false)) return nullptr;
        break;
      case kData:
        // Samples before their format cannot be read.
        if (!haveFormat) return nullptr;
        return ReadDataChunk(*stream, format);
      default:
        if (!SkipChunk(*stream, true)) return nullptr;
        break;
    }
  }
  // No "data" chunk: there is no sound to play.
  return nullptr;
}

}  // namespace kiv
