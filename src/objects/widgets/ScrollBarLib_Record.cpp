#include "objects/widgets/ScrollBarLib_Record.h"

namespace kiv {

namespace r = scroll_bar_record;

void EncodeScrollBarState(const TScrollBarState& S, std::span<uint8_t> Record) {
  TRecordWriter w(Record);
  w.Clear();
  w.Put(r::X, S.X);
  w.Put(r::Y, S.Y);
  w.Put(r::Z, S.Z);
  w.Put(r::Alpha, S.Alpha);
  w.Put(r::Vertical, S.Vertical);
  w.Put(r::ThumbFile, S.ThumbFile);
  w.Put(r::TrackFile, S.TrackFile);
  w.Put(r::Value, S.Value);
  w.Put(r::Maximum, S.Maximum);
  for (size_t i = 0; i < S.UserTexts.size(); ++i) w.Put(r::UserTexts[i], S.UserTexts[i]);
  for (size_t i = 0; i < S.UserInts.size(); ++i) w.Put(r::UserInts[i], S.UserInts[i]);
  w.Put(r::InputMask, S.InputMask);
  w.Put(r::OutputMask, S.OutputMask);
  w.Put(r::ChangeMarker, S.ChangeMarker);
  w.Put(r::MouseOpaque, S.MouseOpaque);
  for (size_t i = 0; i < 3; ++i) {
    w.Put(r::MoveStart[i], S.MoveStart[i]);
    w.Put(r::MoveTarget[i], S.MoveTarget[i]);
  }
  w.Put(r::MoveRemaining, S.MoveRemaining);
  w.Put(r::MoveDuration, S.MoveDuration);
  w.Put(r::FadeStart, S.FadeStart);
  w.Put(r::FadeTarget, S.FadeTarget);
  w.Put(r::FadeRemaining, S.FadeRemaining);
  w.Put(r::FadeDuration, S.FadeDuration);
  w.Put(r::EaseMode, S.EaseMode);
}

void DecodeScrollBarState(std::span<const uint8_t> Record, TScrollBarState& S) {
  const TRecordReader rd(Record);
  S.X = rd.Get(r::X);
  S.Y = rd.Get(r::Y);
  S.Z = rd.Get(r::Z);
  S.Alpha = rd.Get(r::Alpha);
  S.Vertical = rd.Get(r::Vertical);
  // A length byte past its field reads as the whole field; the widths kept
  // are the ones the setters keep.
  S.ThumbFile = FitRecordText(rd.Get(r::ThumbFile), TScrollBarState::kFileLength);
  S.TrackFile = FitRecordText(rd.Get(r::TrackFile), TScrollBarState::kFileLength);
  S.Value = rd.Get(r::Value);
  S.Maximum = rd.Get(r::Maximum);
  for (size_t i = 0; i < S.UserTexts.size(); ++i)
    S.UserTexts[i] = FitRecordText(rd.Get(r::UserTexts[i]), TScrollBarState::kUserTextLength);
  for (size_t i = 0; i < S.UserInts.size(); ++i) S.UserInts[i] = rd.Get(r::UserInts[i]);
  S.InputMask = rd.Get(r::InputMask);
  S.OutputMask = rd.Get(r::OutputMask);
  S.ChangeMarker = rd.Get(r::ChangeMarker);
  S.MouseOpaque = rd.Get(r::MouseOpaque);
  for (size_t i = 0; i < 3; ++i) {
    S.MoveStart[i] = rd.Get(r::MoveStart[i]);
    S.MoveTarget[i] = rd.Get(r::MoveTarget[i]);
  }
  S.MoveRemaining = rd.Get(r::MoveRemaining);
  S.MoveDuration = rd.Get(r::MoveDuration);
  S.FadeStart = rd.Get(r::FadeStart);
  S.FadeTarget = rd.Get(r::FadeTarget);
  S.FadeRemaining = rd.Get(r::FadeRemaining);
  S.FadeDuration = rd.Get(r::FadeDuration);
  S.EaseMode = rd.Get(r::EaseMode);
}

}  // namespace kiv
