// The transition layer's state and the 2209-byte record it is saved as, raw,
// with a game. The layer works on TKivGraphicState; the layout below is the
// one place that knows the byte offsets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/uMisc_FixedRecord.h"

namespace kiv {

// What the layer is doing.
enum TKivGraphicMode : uint8_t {
  gmLive = 0,         // the scene as it is
  gmFrozen = 1,       // the capture image in place of the scene below z
  gmFadeIn = 2,       // the capture image fades away over the scene
  gmFadeOut = 3,      // the capture image fades in over the scene
  gmRuleFadeIn = 4,   // as 2, through the rule in the capture's alpha
  gmRuleFadeOut = 5,  // as 3, through the rule
  gmColorFade = 8,    // a colour laid over the scene in a blend mode
  gmAnimation = 9,    // a ".b" animation played by the image widget
};

struct TKivGraphicState {
  static constexpr size_t kFileLength = 127;  // bytes the file name keeps
  static constexpr int32_t kWholeScreen = 65535;

  uint32_t BackgroundColor = 0;  // 0xAARRGGBB, alpha 255
  uint8_t Afterimage = 0;        // every render starts the compositor's afterimage
  std::string FileName;          // rule picture or ".b" animation
  uint8_t Mode = gmLive;
  int32_t Elapsed = 0;  // ms
  int32_t Duration = 0;
  uint32_t Color = 0;          // a colour fade's target
  uint32_t PreviousColor = 0;  // and its start
  uint8_t Blend = 0;           // colour blend 0..6: blend mode 2 + blend
  uint8_t EffectChannel = 0;   // of the ".b" animation's sounds
  uint8_t StreamChannel = 0;
  int32_t Z = kWholeScreen;
  // Set only in a saved copy: which pictures follow the saved state.
  uint8_t HasCapture = 0;
  uint8_t HasBuffer = 0;
  int32_t RuleType = 0;  // 0..7

  bool operator==(const TKivGraphicState&) const = default;
};

namespace graphic_record {
constexpr size_t kSize = 2209;

constexpr TRecordU32 BackgroundColor{0};
constexpr TRecordU8 Afterimage{4};
constexpr TRecordText FileName{5, 128};
constexpr TRecordU8 Mode{133};
constexpr TRecordI32 Elapsed{134};
constexpr TRecordI32 Duration{138};
constexpr TRecordU32 Color{142};
constexpr TRecordU32 PreviousColor{146};
constexpr TRecordU8 Blend{150};
constexpr TRecordU8 EffectChannel{151};
constexpr TRecordU8 StreamChannel{152};
constexpr TRecordI32 Z{153};
constexpr TRecordU8 HasCapture{157};
constexpr TRecordU8 HasBuffer{158};
constexpr TRecordZero Reserved1{159, 2};
constexpr TRecordI32 RuleType{161};
constexpr TRecordZero Reserved2{165, 2044};

static_assert(RecordLayoutTiles(kSize, {BackgroundColor, Afterimage, FileName, Mode, Elapsed, Duration, Color,
                                        PreviousColor, Blend, EffectChannel, StreamChannel, Z, HasCapture,
                                        HasBuffer, Reserved1, RuleType, Reserved2}));
}  // namespace graphic_record

// Writes the state into a record of graphic_record::kSize bytes (reserved
// bytes zero).
void EncodeGraphicState(const TKivGraphicState& State, std::span<uint8_t> Record);
// Reads the state back; a rule type outside 0..7 reads as 3. False when it
// cannot be a state the layer writes: an unknown mode, a negative time, a
// picture flag other than 0 and 1, or a file-name length beyond its field.
// The fields are read all the same.
bool DecodeGraphicState(std::span<const uint8_t> Record, TKivGraphicState& State);

}  // namespace kiv
