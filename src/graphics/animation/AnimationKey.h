// The key record of an animation layer, as the ".b" file stores it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kiv {

// The 92-byte key record of a layer; older layer versions store its first
// 57 bytes. Fields in record order, each at its byte offset.
struct TABMPKey {
  static constexpr size_t kSize = 92;
  static constexpr size_t kOldSize = 57;

  int32_t Time = 0;              // 0: ms; times increase along the layer
  uint8_t Kind = 0;              // 4: layer kind while the key is current (0 = not drawn)
  uint8_t Blend = 0;             // 5: blend number (bit 7 kept, ignored)
  uint8_t Image1 = 0;            // 6: index into the image list
  uint8_t Image2 = 0;            // 7: second image; for kind 7 the nested motion
  int16_t Source1[4] = {};       // 8: x, y, width, height (all 0 = whole image)
  int32_t FrameTime = 0;         // 16: ms handed to movies and nested animations
  int32_t Value2 = 0;            // 20: second integer channel
  int16_t X = 0;                 // 24
  int16_t Y = 0;                 // 26
  int16_t Width = 100;           // 28: pixels or x scale in percent, by kind
  int16_t Height = 100;          // 30
  int16_t Depth = 0;             // 32: added to the drawing depth
  int16_t Angle = 0;             // 34: degrees
  uint32_t AddColor = 0;         // 36: 0x00RRGGBB
  uint32_t MulColor = 0xFFFFFF;  // 40: 0x00RRGGBB (kind 1: fill colour)
  uint8_t Opacity = 255;         // 44
  uint8_t SourceMode = 0;        // 45: interpolation of the source rectangles
  uint8_t SourceCurve = 100;     // 46: percent
  uint8_t SourceAnchor = 0;      // 47: 0..8
  uint8_t GeometryMode = 0;      // 48: interpolation of position, size, depth, angle
  uint8_t GeometryCurve = 100;   // 49
  uint8_t QuadAnchor = 0;        // 50: 0..8
  uint8_t ColorMode = 0;         // 51: interpolation of colours, opacity, mix
  uint8_t Action = 0;            // 52: run when the key is reached
  uint8_t Arguments[4] = {};     // 53
  uint8_t Mix = 255;             // 57: mix factor of kinds 9, 10, 11
  uint8_t RuleParameter = 0;     // 58: kind 10
  uint8_t ColorCurve = 100;      // 59
  uint8_t FrameMode = 1;         // 60: interpolation of frame time and Value2
  uint8_t FrameCurve = 100;      // 61
  uint8_t ImageMode = 0;         // 62: interpolation of the image indexes
  uint8_t ImageCurve = 100;      // 63
  int16_t Source2[4] = {};       // 64: kinds 9, 10, 11
  uint8_t Reserved[20] = {};     // 72

  // The fields of a 92-byte record.
  void Decode(const uint8_t* Bytes);
  // The fields of a 57-byte record, widened: bytes 57..63 become 255, 0,
  // 100, 1, 100, 0, 100 and bytes 64..91 zero.
  void DecodeOld(const uint8_t* Bytes);

  // Whether evaluating the key draws random numbers: mode 6 shakes a value
  // by a random amount. The image and colour groups use their whole mode
  // byte, where 0x86 is no curve, so taking the low seven bits of every
  // group errs on the side of a draw.
  bool DrawsRandom() const {
    return (ImageMode & 127) == 6 || (ColorMode & 127) == 6 || (GeometryMode & 127) == 6 ||
           (SourceMode & 127) == 6 || (FrameMode & 127) == 6;
  }
};

}  // namespace kiv
