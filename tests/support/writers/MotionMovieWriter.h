// Test-side writer of motion movies (".m"), written from the format's
// description: header, sound and movie chunks, the frame records laid one
// after another with their links, and the key-frame index.
#pragma once
#include <cstdint>
#include <vector>

#include "support/writers/ImageFileWriters.h"

namespace kiv::test {

struct TMovieFrameSpec {
  uint32_t Encoding = 17;
  TBytes Data;  // the picture data as stored after the 28-byte head
  // When 0 or more: the frame reuses that earlier frame's record (its
  // reference points there and it stores no data of its own).
  int32_t ReuseFrame = -1;
};

struct TMovieSpec {
  std::vector<TMovieFrameSpec> Frames;
  uint32_t TotalTime = 1000;
  // Frame numbers listed in the index (their records' offsets are filled in).
  std::vector<uint32_t> KeyFrames;
  uint32_t SoundBytes = 0;
  // When set, overrides the frame count of the movie chunk.
  int64_t FrameCount = -1;
};

TBytes MotionMovieBytes(const TMovieSpec& Spec);
// The offset of each frame's record in the frame area of MotionMovieBytes.
std::vector<uint32_t> FrameRecordOffsets(const TMovieSpec& Spec);
// Offset of the frame area in the file.
uint32_t FrameAreaStart(const TMovieSpec& Spec);

// Picture data of the raw encodings: u32 width, u32 height, then the rows.
// Pixel gives the stored value: 0x00RRGGBB for 16, 0xAARRGGBB for 17, the
// 16-bit word for 18 and 19.
TBytes RawFrameData(uint32_t Encoding, uint32_t Width, uint32_t Height,
                    const std::function<uint32_t(uint32_t X, uint32_t Y)>& Pixel);

void PutU32(TBytes& Out, uint32_t Value);
void PutU16(TBytes& Out, uint16_t Value);

}  // namespace kiv::test
