/*
 * Converts a TImageState to and from its fixed-size saved record through one table, kFields, which
 * pairs each record field in image_record with the state member that holds its value. Encoding and
 * decoding walk the same table, so the two directions cannot drift apart. A new state member is
 * saved and loaded only once it has a BindField entry here.
 */
#include "objects/widgets/ImageLib_Record.h"

namespace kiv {

namespace {

namespace r = image_record;
using S = TImageState;

// Each field with the member that holds its value.
constexpr auto kFields = RecordFields(
    BindField(r::Shown, &S::Shown), BindField(r::Enabled, &S::Enabled), BindField(r::Volume, &S::Volume),
    BindField(r::Motion, &S::Motion), BindField(r::LayerClocks, &S::LayerClocks),
    BindField(r::LayerDelays, &S::LayerDelays), BindField(r::X, &S::X), BindField(r::Y, &S::Y),
    BindField(r::Z, &S::Z), BindField(r::Alpha, &S::Alpha), BindField(r::StreamChannel, &S::StreamChannel),
    BindField(r::EffectChannel, &S::EffectChannel), BindField(r::Files, &S::Files),
    BindField(r::Collision, &S::Collision), BindField(r::Pointer[0], &S::PointerX),
    BindField(r::Pointer[1], &S::PointerY), BindField(r::Hover, &S::Hover),
    BindField(r::MoveStart, &S::MoveStart), BindField(r::MoveTarget, &S::MoveTarget),
    BindField(r::MoveRemaining, &S::MoveRemaining), BindField(r::MoveDuration, &S::MoveDuration),
    BindField(r::FadeStart, &S::FadeStart), BindField(r::FadeTarget, &S::FadeTarget),
    BindField(r::FadeRemaining, &S::FadeRemaining), BindField(r::FadeDuration, &S::FadeDuration),
    BindField(r::EaseMode, &S::EaseMode), BindField(r::UserInts, &S::UserInts),
    BindField(r::UserTexts, &S::UserTexts), BindField(r::AlignX, &S::AlignX),
    BindField(r::AlignY, &S::AlignY), BindField(r::InputMask, &S::InputMask),
    BindField(r::OutputMask, &S::OutputMask), BindField(r::ClickPoint[0], &S::ClickX),
    BindField(r::ClickPoint[1], &S::ClickY), BindField(r::ReportedMotion, &S::ReportedMotion),
    BindField(r::Paused, &S::Paused), BindField(r::MemoryFlags, &S::MemoryFlags),
    BindField(r::Speed, &S::Speed), BindField(r::SoundSync, &S::SoundSync),
    BindField(r::SyncLoopLength, &S::SyncLoopLength), BindField(r::SyncLoopStart, &S::SyncLoopStart),
    BindField(r::LipSyncGain, &S::LipSyncGain), BindField(r::MouseOpaque, &S::MouseOpaque),
    BindField(r::TabNumber, &S::TabNumber), BindField(r::VolumeGroup, &S::VolumeGroup),
    BindField(r::CurveStrength, &S::CurveStrength), BindField(r::ZoomX, &S::ZoomX),
    BindField(r::ZoomY, &S::ZoomY), BindField(r::Angle, &S::Angle));

}  // namespace

void EncodeImageState(const TImageState& State, std::span<uint8_t> Record) {
  // Each bound field is written from State at the offset the table pairs it with. The files go
  // through image_record::Files, so file 3 lands at offset 2728, not straight after file 2.
  WriteRecordFields(Record, State, kFields);
}

void DecodeImageState(std::span<const uint8_t> Record, TImageState& State, bool* Damaged) {
  // A false from GetFields only ever sets Damaged and never clears it, so a caller can share one
  // flag across several records. With a null Damaged, the report is dropped.
  if (!GetFields(TRecordReader(Record), State, kFields) && Damaged) *Damaged = true;
}

}  // namespace kiv
