// The message window's state and the 668-byte record it is saved as, raw,
// after the image widget's record. The window works on TMessageState; the
// layout below is the one place that knows the byte offsets.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/uMisc_FixedRecord.h"

namespace kiv {

struct TMessageState {
  static constexpr size_t kTextLength = 127;  // bytes a text field keeps

  uint8_t State = 0;  // TMessageStatus
  uint8_t Vertical = 0;
  int32_t FontSlot = 0, PrevFontSlot = 0;
  std::array<int32_t, 4> Area{};  // left, top, right, bottom
  int32_t PenX = 0, PenY = 0;
  std::array<int32_t, 2> Pitch{}, PrevPitch{};        // character, line spacing
  std::array<int32_t, 2> CharSize{}, PrevCharSize{};  // width, height
  int32_t PendingPos = 0;
  uint32_t Color = 0, PrevColor = 0;
  std::array<int32_t, 2> RubySize{};
  uint32_t RubyColor = 0, PrevRubyColor = 0;
  int32_t RubyFont = 0;
  std::array<int32_t, 2> RubyPitch{}, RubyOffset{};
  int32_t WaitRemaining = 0;
  std::string SpeakerName, VoiceFile;
  int32_t VoiceVolume = 0, VoiceSilence = 0, VoiceSeek = 0, VoiceAgc = 0;
  int32_t FadeLevel = 0, FadeSpeed = 0, FadeRate = 0;
  int32_t LineStart = 0;
  std::string HangIndentSet;  // "nsw"
  int32_t TextSpeed = 0;
  uint8_t AutoPage = 0;
  uint8_t AutoModeWait = 0;
  uint8_t RulesOff = 0;  // "kwd"
  uint8_t HasBreakSets = 0;

  bool operator==(const TMessageState&) const = default;
};

namespace message_record {
constexpr size_t kSize = 668;

constexpr TRecordU8 State{0};
constexpr TRecordU8 Vertical{1};
constexpr TRecordI32 FontSlot{2};
constexpr TRecordI32 PrevFontSlot{6};
constexpr TRecordArray<TRecordI32> Area{TRecordI32(10), 4};
constexpr TRecordArray<TRecordI32> Pen{TRecordI32(26), 2};
constexpr TRecordArray<TRecordI32> Pitch{TRecordI32(34), 2};
constexpr TRecordArray<TRecordI32> PrevPitch{TRecordI32(42), 2};
constexpr TRecordArray<TRecordI32> CharSize{TRecordI32(50), 2};
constexpr TRecordArray<TRecordI32> PrevCharSize{TRecordI32(58), 2};
constexpr TRecordI32 PendingPos{66};
constexpr TRecordU32 Color{70};
constexpr TRecordU32 PrevColor{74};
constexpr TRecordArray<TRecordI32> RubySize{TRecordI32(78), 2};
constexpr TRecordU32 RubyColor{86};
constexpr TRecordU32 PrevRubyColor{90};
constexpr TRecordI32 RubyFont{94};
constexpr TRecordArray<TRecordI32> RubyPitch{TRecordI32(98), 2};
constexpr TRecordArray<TRecordI32> RubyOffset{TRecordI32(106), 2};
constexpr TRecordI32 WaitRemaining{114};
constexpr TRecordText SpeakerName{118, 128};
constexpr TRecordText VoiceFile{246, 128};
constexpr TRecordI32 VoiceVolume{374};
constexpr TRecordI32 VoiceSilence{378};
constexpr TRecordI32 VoiceSeek{382};
constexpr TRecordI32 VoiceAgc{386};
constexpr TRecordI32 FadeLevel{390};
constexpr TRecordI32 FadeSpeed{394};
constexpr TRecordI32 FadeRate{398};
constexpr TRecordI32 LineStart{402};
constexpr TRecordText HangIndentSet{406, 128};
constexpr TRecordI32 TextSpeed{534};
constexpr TRecordU8 AutoPage{538};
constexpr TRecordU8 AutoModeWait{539};
constexpr TRecordU8 RulesOff{540};
constexpr TRecordU8 HasBreakSets{541};
constexpr TRecordZero Reserved{542, 126};

static_assert(RecordLayoutTiles(kSize, {State,         Vertical,  FontSlot,    PrevFontSlot, Area,
                                        Pen,           Pitch,     PrevPitch,   CharSize,     PrevCharSize,
                                        PendingPos,    Color,     PrevColor,   RubySize,     RubyColor,
                                        PrevRubyColor, RubyFont,  RubyPitch,   RubyOffset,   WaitRemaining,
                                        SpeakerName,   VoiceFile, VoiceVolume, VoiceSilence, VoiceSeek,
                                        VoiceAgc,      FadeLevel, FadeSpeed,   FadeRate,     LineStart,
                                        HangIndentSet, TextSpeed, AutoPage,    AutoModeWait, RulesOff,
                                        HasBreakSets,  Reserved}));
}  // namespace message_record

// The record of a state: texts cut to their fields at a character boundary,
// reserved bytes zero.
void EncodeMessageState(const TMessageState& State, std::span<uint8_t> Record);
// The state a record holds; a text whose length byte runs past its field
// reads as far as the field goes.
void DecodeMessageState(std::span<const uint8_t> Record, TMessageState& State);

}  // namespace kiv
