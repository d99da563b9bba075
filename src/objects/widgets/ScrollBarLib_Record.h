// The scroll bar's settings and the 706-byte record they are saved as, raw,
// with a game (followed by the thumb's and the track's own states). The bar
// works on TScrollBarState; the layout below is the one place that knows
// the byte offsets.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/uMisc_FixedRecord.h"

namespace kiv {

struct TScrollBarState {
  static constexpr int32_t kUserCount = 4;
  static constexpr size_t kFileLength = 127;     // bytes a file name keeps
  static constexpr size_t kUserTextLength = 64;  // bytes a user text keeps

  int32_t X = 0, Y = 0, Z = 0;  // the track's position; the thumb lies 10 deeper
  int32_t Alpha = 0;
  int32_t Vertical = 0;  // 0 horizontal
  std::string ThumbFile, TrackFile;
  int32_t Value = 0;
  int32_t Maximum = 0;
  std::array<std::string, kUserCount> UserTexts;
  std::array<int32_t, kUserCount> UserInts{};
  int32_t InputMask = 0, OutputMask = 0;
  int32_t ChangeMarker = 0;  // updates left in which a drag change is reported
  uint8_t MouseOpaque = 0;
  std::array<int32_t, 3> MoveStart{}, MoveTarget{};
  int32_t MoveRemaining = 0, MoveDuration = 0;
  int32_t FadeStart = 0, FadeTarget = 0;
  int32_t FadeRemaining = 0, FadeDuration = 0;
  uint8_t EaseMode = 0;

  bool operator==(const TScrollBarState&) const = default;
};

namespace scroll_bar_record {
constexpr size_t kSize = 706;

constexpr TRecordI32 X{0};
constexpr TRecordI32 Y{4};
constexpr TRecordI32 Z{8};
constexpr TRecordI32 Alpha{12};
constexpr TRecordI32 Vertical{16};
constexpr TRecordText ThumbFile{20, 128};
constexpr TRecordText TrackFile{148, 128};
constexpr TRecordI32 Value{276};
constexpr TRecordI32 Maximum{280};
constexpr TRecordZero Reserved1{284, 8};
constexpr TRecordArray<TRecordText> UserTexts{TRecordText(292, 65), 4};
constexpr TRecordArray<TRecordI32> UserInts{TRecordI32(552), 4};
constexpr TRecordI32 InputMask{568};
constexpr TRecordI32 OutputMask{572};
constexpr TRecordI32 ChangeMarker{576};
constexpr TRecordU8 MouseOpaque{580};
constexpr TRecordArray<TRecordI32> MoveStart{TRecordI32(581), 3};
constexpr TRecordArray<TRecordI32> MoveTarget{TRecordI32(593), 3};
constexpr TRecordI32 MoveRemaining{605};
constexpr TRecordI32 MoveDuration{609};
constexpr TRecordI32 FadeStart{613};
constexpr TRecordI32 FadeTarget{617};
constexpr TRecordI32 FadeRemaining{621};
constexpr TRecordI32 FadeDuration{625};
constexpr TRecordU8 EaseMode{629};
constexpr TRecordZero Reserved2{630, 76};

// The text fields hold as much as the bar keeps.
static_assert(ThumbFile.MaxLength() == TScrollBarState::kFileLength &&
              TrackFile.MaxLength() == TScrollBarState::kFileLength &&
              UserTexts.First.MaxLength() == TScrollBarState::kUserTextLength);

static_assert(RecordLayoutTiles(kSize, {X,
                                        Y,
                                        Z,
                                        Alpha,
                                        Vertical,
                                        ThumbFile,
                                        TrackFile,
                                        Value,
                                        Maximum,
                                        Reserved1,
                                        UserTexts,
                                        UserInts,
                                        InputMask,
                                        OutputMask,
                                        ChangeMarker,
                                        MouseOpaque,
                                        MoveStart,
                                        MoveTarget,
                                        MoveRemaining,
                                        MoveDuration,
                                        FadeStart,
                                        FadeTarget,
                                        FadeRemaining,
                                        FadeDuration,
                                        EaseMode,
                                        Reserved2}));
}  // namespace scroll_bar_record

// The record of a state: texts cut to their fields at a character boundary,
// reserved bytes zero.
void EncodeScrollBarState(const TScrollBarState& State, std::span<uint8_t> Record);
// The state a record holds, as stored (the bar clamps what it must).
void DecodeScrollBarState(std::span<const uint8_t> Record, TScrollBarState& State);

}  // namespace kiv
