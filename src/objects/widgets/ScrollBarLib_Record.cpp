/*
 * Converts a scroll bar's state to and from its fixed-layout record through one table, kFields,
 * which pairs each record field with the TScrollBarState member holding it, so encoding and
 * decoding cover the same fields.
 */
#include "objects/widgets/ScrollBarLib_Record.h"

namespace kiv {

namespace {

namespace r = scroll_bar_record;
using S = TScrollBarState;

// Each field with the member that holds its value.
constexpr auto kFields = RecordFields(
    BindField(r::X, &S::X), BindField(r::Y, &S::Y), BindField(r::Z, &S::Z), BindField(r::Alpha, &S::Alpha),
    BindField(r::Vertical, &S::Vertical), BindField(r::ThumbFile, &S::ThumbFile),
    BindField(r::TrackFile, &S::TrackFile), BindField(r::Value, &S::Value),
    BindField(r::Maximum, &S::Maximum), BindField(r::UserTexts, &S::UserTexts),
    BindField(r::UserInts, &S::UserInts), BindField(r::InputMask, &S::InputMask),
    BindField(r::OutputMask, &S::OutputMask), BindField(r::ChangeMarker, &S::ChangeMarker),
    BindField(r::MouseOpaque, &S::MouseOpaque), BindField(r::MoveStart, &S::MoveStart),
    BindField(r::MoveTarget, &S::MoveTarget), BindField(r::MoveRemaining, &S::MoveRemaining),
    BindField(r::MoveDuration, &S::MoveDuration), BindField(r::FadeStart, &S::FadeStart),
    BindField(r::FadeTarget, &S::FadeTarget), BindField(r::FadeRemaining, &S::FadeRemaining),
    BindField(r::FadeDuration, &S::FadeDuration), BindField(r::EaseMode, &S::EaseMode));

}  // namespace

void EncodeScrollBarState(const TScrollBarState& State, std::span<uint8_t> Record) {
  // The reserved ranges are not bound in kFields, so no member of State is written there.
  WriteRecordFields(Record, State, kFields);
}

void DecodeScrollBarState(std::span<const uint8_t> Record, TScrollBarState& State) {
  // Uses the same kFields as the encoder, so a member left out of the table is neither saved nor
  // restored.
  GetFields(TRecordReader(Record), State, kFields);
}

}  // namespace kiv
