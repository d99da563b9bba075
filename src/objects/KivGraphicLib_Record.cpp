// The transition layer's 2209-byte record: every field at its offset.
#include "objects/KivGraphicLib_Record.h"

namespace kiv {

void EncodeGraphicState(const TKivGraphicState& S, std::span<uint8_t> Record) {
  namespace r = graphic_record;
  TRecordWriter w(Record);
  w.Clear();
  w.Put(r::BackgroundColor, S.BackgroundColor);
  w.Put(r::Afterimage, S.Afterimage);
  w.Put(r::FileName, S.FileName);
  w.Put(r::Mode, S.Mode);
  w.Put(r::Elapsed, S.Elapsed);
  w.Put(r::Duration, S.Duration);
  w.Put(r::Color, S.Color);
  w.Put(r::PreviousColor, S.PreviousColor);
  w.Put(r::Blend, S.Blend);
  w.Put(r::EffectChannel, S.EffectChannel);
  w.Put(r::StreamChannel, S.StreamChannel);
  w.Put(r::Z, S.Z);
  w.Put(r::HasCapture, S.HasCapture);
  w.Put(r::HasBuffer, S.HasBuffer);
  w.Put(r::RuleType, S.RuleType);
}

bool DecodeGraphicState(std::span<const uint8_t> Record, TKivGraphicState& S) {
  namespace r = graphic_record;
  const TRecordReader rd(Record);
  S.BackgroundColor = rd.Get(r::BackgroundColor);
  S.Afterimage = rd.Get(r::Afterimage);
  S.FileName = rd.Get(r::FileName);
  S.Mode = rd.Get(r::Mode);
  S.Elapsed = rd.Get(r::Elapsed);
  S.Duration = rd.Get(r::Duration);
  S.Color = rd.Get(r::Color);
  S.PreviousColor = rd.Get(r::PreviousColor);
  S.Blend = rd.Get(r::Blend);
  S.EffectChannel = rd.Get(r::EffectChannel);
  S.StreamChannel = rd.Get(r::StreamChannel);
  S.Z = rd.Get(r::Z);
  S.HasCapture = rd.Get(r::HasCapture);
  S.HasBuffer = rd.Get(r::HasBuffer);
  S.RuleType = rd.Get(r::RuleType);

  bool sound = rd.Fits(r::FileName);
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
