// The transition layer's 2209-byte record: every field at its offset.
#include "objects/KivGraphicLib_Record.h"

namespace kiv {

namespace {

namespace r = graphic_record;
using S = TKivGraphicState;

// Each field with the member that holds its value.
constexpr auto kFields = RecordFields(
    BindField(r::BackgroundColor, &S::BackgroundColor), BindField(r::Afterimage, &S::Afterimage),
    BindField(r::FileName, &S::FileName), BindField(r::Mode, &S::Mode), BindField(r::Elapsed, &S::Elapsed),
    BindField(r::Duration, &S::Duration), BindField(r::Color, &S::Color),
    BindField(r::PreviousColor, &S::PreviousColor), BindField(r::Blend, &S::Blend),
    BindField(r::EffectChannel, &S::EffectChannel), BindField(r::StreamChannel, &S::StreamChannel),
    BindField(r::Z, &S::Z), BindField(r::HasCapture, &S::HasCapture), BindField(r::HasBuffer, &S::HasBuffer),
    BindField(r::RuleType, &S::RuleType));

}  // namespace

void EncodeGraphicState(const TKivGraphicState& State, std::span<uint8_t> Record) {
  WriteRecordFields(Record, State, kFields);
}

bool DecodeGraphicState(std::span<const uint8_t> Record, TKivGraphicState& S) {
  bool sound = GetFields(TRecordReader(Record), S, kFields);
  switch (S.Mode) {
    case gmLive:
    case gmFrozen:
    case gmFadeIn:
    case gmFadeOut:
    case gmRuleFadeIn:
    case gmRuleFadeOut:
    case gmColorFade:
    case gmAnimation:
      break;
    default:
      sound = false;
  }
  if (S.Elapsed < 0 || S.Duration < 0) sound = false;
  // As a rule fade started with it: a rule type outside 0..7 is 3.
  if (S.RuleType < 0 || S.RuleType > 7) S.RuleType = 3;
  if (S.HasCapture > 1 || S.HasBuffer > 1) sound = false;
  return sound;
}

}  // namespace kiv
