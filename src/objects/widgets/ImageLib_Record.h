// The image widget's state and the 4776-byte record it is saved as, raw,
// with a game. The widget works on TImageState; the record's layout below is
// the one place that knows the byte offsets.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "foundation/uMisc_FixedRecord.h"

namespace kiv {

// Everything the widget keeps in its record, field for field.
struct TImageState {
  static constexpr int32_t kFileCount = 8;
  static constexpr int32_t kUserCount = 4;
  static constexpr int32_t kLayerCount = 256;
  static constexpr size_t kFileLength = 127;     // bytes a file name keeps
  static constexpr size_t kUserTextLength = 63;  // bytes a user text keeps

  uint8_t Shown = 0;
  uint8_t Enabled = 0;
  int32_t Volume = 0;
  int32_t Motion = 0;
  std::array<int32_t, kLayerCount> LayerClocks{};
  std::array<int32_t, kLayerCount> LayerDelays{};
  int32_t X = 0, Y = 0, Z = 0;
  int32_t Alpha = 0;
  int32_t StreamChannel = 0;
  int32_t EffectChannel = 0;
  std::array<std::string, kFileCount> Files;  // image files 1..8
  std::array<int32_t, 4> Collision{};         // left, top, right, bottom
  int32_t PointerX = 0, PointerY = 0;
  std::array<int32_t, 4> Hover{};  // left, top, right, bottom
  std::array<int32_t, 3> MoveStart{}, MoveTarget{};
  int32_t MoveRemaining = 0, MoveDuration = 0;
  int32_t FadeStart = 0, FadeTarget = 0;
  int32_t FadeRemaining = 0, FadeDuration = 0;
  uint8_t EaseMode = 0;
  std::array<int32_t, kUserCount> UserInts{};
  std::array<std::string, kUserCount> UserTexts;
  int32_t AlignX = 0, AlignY = 0;
  int32_t InputMask = 0, OutputMask = 0;
  int32_t ClickX = 0, ClickY = 0;
  int32_t ReportedMotion = 0;
  uint8_t Paused = 0;
  // Set only in a saved copy: which memory images follow the record.
  std::array<uint8_t, kFileCount> MemoryFlags{};
  int32_t Speed = 0;  // percent
  uint8_t SoundSync = 0;
  int32_t SyncLoopLength = 0, SyncLoopStart = 0;
  int32_t LipSyncGain = 0;  // percent
  uint8_t MouseOpaque = 0;
  int32_t TabNumber = 0;
  int32_t VolumeGroup = 0;
  int32_t CurveStrength = 0;
  // Current, start, target. Zooms: 2000 = 100 %; angle: 2000 = one turn.
  std::array<int32_t, 3> ZoomX{}, ZoomY{}, Angle{};

  bool operator==(const TImageState&) const = default;
};

// Byte offsets of the record.
namespace image_record {
constexpr size_t kSize = 4776;

constexpr TRecordU8 Shown{0};
constexpr TRecordU8 Enabled{1};
constexpr TRecordI32 Volume{2};
constexpr TRecordI32 Motion{6};
constexpr TRecordArray<TRecordI32> LayerClocks{TRecordI32(10), 256};
constexpr TRecordArray<TRecordI32> LayerDelays{TRecordI32(1034), 256};
constexpr TRecordI32 X{2058};
constexpr TRecordI32 Y{2062};
constexpr TRecordI32 Z{2066};
constexpr TRecordI32 Alpha{2070};
constexpr TRecordI32 StreamChannel{2074};
constexpr TRecordI32 EffectChannel{2078};
constexpr TRecordText File1{2082, 128};
constexpr TRecordText File2{2210, 128};
constexpr TRecordArray<TRecordI32> Collision{TRecordI32(2338), 4};
constexpr TRecordArray<TRecordI32> Pointer{TRecordI32(2354), 2};
constexpr TRecordArray<TRecordI32> Hover{TRecordI32(2362), 4};
constexpr TRecordArray<TRecordI32> MoveStart{TRecordI32(2378), 3};
constexpr TRecordArray<TRecordI32> MoveTarget{TRecordI32(2390), 3};
constexpr TRecordI32 MoveRemaining{2402};
constexpr TRecordI32 MoveDuration{2406};
constexpr TRecordI32 FadeStart{2410};
constexpr TRecordI32 FadeTarget{2414};
constexpr TRecordI32 FadeRemaining{2418};
constexpr TRecordI32 FadeDuration{2422};
constexpr TRecordU8 EaseMode{2426};
constexpr TRecordArray<TRecordI32> UserInts{TRecordI32(2427), 4};
constexpr TRecordArray<TRecordText> UserTexts{TRecordText(2443, 64), 4};
constexpr TRecordI32 AlignX{2699};
constexpr TRecordI32 AlignY{2703};
constexpr TRecordI32 InputMask{2707};
constexpr TRecordI32 OutputMask{2711};
constexpr TRecordArray<TRecordI32> ClickPoint{TRecordI32(2715), 2};
constexpr TRecordI32 ReportedMotion{2723};
constexpr TRecordU8 Paused{2727};
constexpr TRecordText File3{2728, 128};
constexpr TRecordText File4{2856, 128};
constexpr TRecordText File5{2984, 128};
constexpr TRecordArray<TRecordU8> MemoryFlags{TRecordU8(3112), 8};
constexpr TRecordI32 Speed{3120};
constexpr TRecordU8 SoundSync{3124};
constexpr TRecordI32 SyncLoopLength{3125};
constexpr TRecordI32 SyncLoopStart{3129};
constexpr TRecordI32 LipSyncGain{3133};
constexpr TRecordU8 MouseOpaque{3137};
constexpr TRecordI32 TabNumber{3138};
constexpr TRecordI32 VolumeGroup{3142};
constexpr TRecordI32 CurveStrength{3146};
constexpr TRecordArray<TRecordI32> ZoomX{TRecordI32(3150), 3};
constexpr TRecordArray<TRecordI32> ZoomY{TRecordI32(3162), 3};
constexpr TRecordArray<TRecordI32> Angle{TRecordI32(3174), 3};
constexpr TRecordText File6{3186, 128};
constexpr TRecordText File7{3314, 128};
constexpr TRecordText File8{3442, 128};
constexpr TRecordZero Reserved{3570, 1206};

// The text fields hold as much as the widget keeps.
static_assert(File1.MaxLength() == TImageState::kFileLength &&
              UserTexts.First.MaxLength() == TImageState::kUserTextLength);

// Image files 1..8 in order (they do not lie in order in the record).
constexpr std::array<TRecordText, 8> Files{File1, File2, File3, File4, File5, File6, File7, File8};

static_assert(RecordLayoutTiles(kSize, {Shown,
                                        Enabled,
                                        Volume,
                                        Motion,
                                        LayerClocks,
                                        LayerDelays,
                                        X,
                                        Y,
                                        Z,
                                        Alpha,
                                        StreamChannel,
                                        EffectChannel,
                                        File1,
                                        File2,
                                        Collision,
                                        Pointer,
                                        Hover,
                                        MoveStart,
                                        MoveTarget,
                                        MoveRemaining,
                                        MoveDuration,
                                        FadeStart,
                                        FadeTarget,
                                        FadeRemaining,
                                        FadeDuration,
                                        EaseMode,
                                        UserInts,
                                        UserTexts,
                                        AlignX,
                                        AlignY,
                                        InputMask,
                                        OutputMask,
                                        ClickPoint,
                                        ReportedMotion,
                                        Paused,
                                        File3,
                                        File4,
                                        File5,
                                        MemoryFlags,
                                        Speed,
                                        SoundSync,
                                        SyncLoopLength,
                                        SyncLoopStart,
                                        LipSyncGain,
                                        MouseOpaque,
                                        TabNumber,
                                        VolumeGroup,
                                        CurveStrength,
                                        ZoomX,
                                        ZoomY,
                                        Angle,
                                        File6,
                                        File7,
                                        File8,
                                        Reserved}));
}  // namespace image_record

// The record of a state: texts cut to their fields at a character boundary,
// reserved bytes zero.
void EncodeImageState(const TImageState& State, std::span<uint8_t> Record);
// The state a record holds. A text whose length byte runs past its field is
// read as far as the field goes; Damaged (when given) is then set.
void DecodeImageState(std::span<const uint8_t> Record, TImageState& State, bool* Damaged = nullptr);

}  // namespace kiv
