/*
 * Assembles motion movie files for tests and reports where each frame record lands. The header
 * chunk, the sound chunk with its filler bytes and the movie chunk head come first. After them
 * come the frame records, each linked to its neighbours by offsets relative to itself, and last
 * the key-frame index. FrameRecordOffsets and FrameAreaStart compute the same positions
 * MotionMovieBytes writes, so tests can aim at individual records.
 */
#include "support/writers/MotionMovieWriter.h"

#include <algorithm>
#include <cstring>

namespace kiv::test {

void PutU32(TBytes& Out, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

void PutU16(TBytes& Out, uint16_t Value) {
  Out.push_back(static_cast<uint8_t>(Value));
  Out.push_back(static_cast<uint8_t>(Value >> 8));
}

namespace {

// Tags fill an 8-byte field, zero-padded and truncated past 8 characters.
void PutTag(TBytes& Out, const char* Tag) {
  char bytes[8] = {};
  std::memcpy(bytes, Tag, std::min(std::strlen(Tag), sizeof bytes));
  Out.insert(Out.end(), bytes, bytes + 8);
}

// Each record has a 28-byte head of seven u32 values; a frame that reuses another stores no data.
uint32_t RecordSize(const TMovieFrameSpec& Frame) {
  return 28 + static_cast<uint32_t>(Frame.ReuseFrame >= 0 ? 0 : Frame.Data.size());
}

}  // namespace

// Offsets count from the frame area's start. For example, frames holding 10 bytes, a reuse, and 4
// bytes give offsets 0, 38 and 66.
std::vector<uint32_t> FrameRecordOffsets(const TMovieSpec& Spec) {
  std::vector<uint32_t> offsets;
  uint32_t at = 0;
  for (const auto& frame : Spec.Frames) {
    offsets.push_back(at);
    at += RecordSize(frame);
  }
  return offsets;
}

uint32_t FrameAreaStart(const TMovieSpec& Spec) {
  // The sum matches the bytes written ahead of the first record: 12 for the header chunk, 20 for
  // the sound chunk head, the sound filler, and 32 for the movie chunk head.
  return 12 + 20 + Spec.SoundBytes + 32;
}

TBytes MotionMovieBytes(const TMovieSpec& Spec) {
  TBytes out;
  PutTag(out, "KMVHEAD");
  PutU32(out, 1);
  PutTag(out, "KMVSND");
  PutU32(out, 0);
  PutU32(out, Spec.SoundBytes);
  PutU32(out, 0);
  out.insert(out.end(), Spec.SoundBytes, 0x5A);
  const auto offsets = FrameRecordOffsets(Spec);
  uint32_t area = 0;
  for (const auto& frame : Spec.Frames) area += RecordSize(frame);
  PutTag(out, "KMVMOVIE");
  PutU32(out, 0);
  PutU32(out, Spec.TotalTime);
  PutU32(out, Spec.FrameCount >= 0 ? static_cast<uint32_t>(Spec.FrameCount)
                                   : static_cast<uint32_t>(Spec.Frames.size()));
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, area);
  const size_t n = Spec.Frames.size();
  for (size_t i = 0; i < n; ++i) {
    const auto& frame = Spec.Frames[i];
    const auto self = static_cast<int64_t>(offsets[i]);
    // Links are relative to the record itself. The last record's next link and the first record's
    // previous link are 0. A backwards link is negative and is stored as its two's-complement u32.
    const int64_t next = i + 1 < n ? offsets[i + 1] : self;
    const int64_t previous = i > 0 ? offsets[i - 1] : self;
    const bool reuses = frame.ReuseFrame >= 0;
    PutU32(out, static_cast<uint32_t>(next - self));
    PutU32(out, static_cast<uint32_t>(previous - self));
    PutU32(out, reuses ? static_cast<uint32_t>(frame.ReuseFrame) : static_cast<uint32_t>(i));
    PutU32(out, 0);
    // A reused frame's reference is the offset of that frame's record minus this one's, so
    // ReuseFrame must be below the frame count.
    PutU32(out, reuses ? static_cast<uint32_t>(offsets[frame.ReuseFrame] - self) : 0);
    PutU32(out, reuses ? 0 : static_cast<uint32_t>(frame.Data.size()));
    PutU32(out, frame.Encoding);
    if (!reuses) out.insert(out.end(), frame.Data.begin(), frame.Data.end());
  }
  PutTag(out, "KMVINDEX");
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(Spec.KeyFrames.size()));
  for (uint32_t key : Spec.KeyFrames) {
    PutU32(out, key);
    // A key frame past the last frame is listed with offset 0.
    PutU32(out, key < offsets.size() ? offsets[key] : 0);
  }
  return out;
}

TBytes RawFrameData(uint32_t Encoding, uint32_t Width, uint32_t Height,
                    const std::function<uint32_t(uint32_t X, uint32_t Y)>& Pixel) {
  TBytes out;
  PutU32(out, Width);
  PutU32(out, Height);
  for (uint32_t y = 0; y < Height; ++y)
    for (uint32_t x = 0; x < Width; ++x) {
      const uint32_t v = Pixel(x, y);
      // Encoding 16 stores three bytes low first (blue, green, red for 0x00RRGGBB), 17 stores the
      // full u32, and any other encoding stores the low 16 bits.
      if (Encoding == 16) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v >> 16));
      } else if (Encoding == 17) {
        PutU32(out, v);
      } else {
        PutU16(out, static_cast<uint16_t>(v));
      }
    }
  return out;
}

}  // namespace kiv::test
