// Writer of animation files (".b"): tags, WordStrings, records and key
// records at their byte offsets, and the byte-pair compressed body of the
// motion data. Used by the build-time picture generators and by the tests,
// which also write the older forms and damaged files with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/animation/AnimationBmpLib_Data.h"

namespace kiv::animation_writer {

using TBytes = std::vector<uint8_t>;

// How the motion data body is compressed: literal byte-pair blocks in the
// current form or in the old header-less form (every pair table all
// literal), or by the engine's compressor.
enum class TPacking { Literal, OldLiteral, Compressed };

// The 92-byte record of a key's fields; the first 57 bytes when Old.
TBytes KeyBytes(const TABMPKey& Key, bool Old = false);
// A key with default fields at Time.
TABMPKey Key(int32_t Time, uint8_t Kind = 0);

struct TLayerSpec {
  std::string Name = "layer";
  int Version = 14;  // 10 .. 14
  uint8_t GroupMode = 0;
  std::vector<TABMPKey> Keys;
};
struct TMotionSpec {
  std::string Name = "motion";
  std::vector<TLayerSpec> Layers;
};
struct TEmbedSpec {
  int Version = 10;  // 10 or 11 (with a content key)
  std::string Name;
  std::string Key;
  uint8_t Type = 0;
  TBytes Data;
};
struct TAnimationSpec {
  int Version = 12;      // the file's form: 10, 11, 12
  int DataVersion = 12;  // the motion data record: 10, 11, 12
  std::string DataName = "data";
  int32_t Width = 640, Height = 480, Length = 0, LoopStart = 0;
  std::string Text;
  std::vector<TMotionSpec> Motions;
  std::vector<TEmbedSpec> Images;
  std::vector<TEmbedSpec> Sounds;
  TPacking Packing = TPacking::Literal;
};
TBytes AnimationBytes(const TAnimationSpec& Spec);
// Layer record alone, as it lies in the expanded body.
TBytes LayerRecordBytes(const TLayerSpec& Layer);
// Bytes wrapped as a byte-pair compressed stream.
TBytes PackBody(const TBytes& Body, TPacking Packing);

// The oldest form.
struct TOldKeySpec {
  int32_t Time = 0;
  int16_t Source[4] = {};
  int16_t Destination[4] = {};
  int16_t Depth = 0;
  uint32_t Color = 0xFF000000;
  uint8_t Mode = 0, SourceMode = 0, GeometryMode = 0, ColorMode = 0, Action = 0, Argument = 0;
};
struct TOldLayerSpec {
  std::string Name = "layer";
  std::vector<TOldKeySpec> Keys;  // padded to 32 with default keys
};
struct TOldMotionSpec {
  std::string Name = "motion";
  std::vector<TOldLayerSpec> Layers;
  int64_t LayerCount = -1;  // when set, the stored layer count
};
struct TOldAnimationSpec {
  std::vector<TOldMotionSpec> Motions;
  uint8_t ImageType = 0;
  TBytes Image;
  std::vector<std::pair<std::string, TBytes>> Sounds;
  TPacking Packing = TPacking::Literal;
};
TBytes OldAnimationBytes(const TOldAnimationSpec& Spec);

}  // namespace kiv::animation_writer
