#include "objects/widgets/ImageLib_Record.h"

namespace kiv {

namespace r = image_record;

void EncodeImageState(const TImageState& S, std::span<uint8_t> Record) {
  TRecordWriter w(Record);
  w.Clear();
  w.Put(r::Shown, S.Shown);
  w.Put(r::Enabled, S.Enabled);
  w.Put(r::Volume, S.Volume);
  w.Put(r::Motion, S.Motion);
  w.Put(r::LayerClocks, S.LayerClocks);
  w.Put(r::LayerDelays, S.LayerDelays);
  w.Put(r::X, S.X);
  w.Put(r::Y, S.Y);
  w.Put(r::Z, S.Z);
  w.Put(r::Alpha, S.Alpha);
  w.Put(r::StreamChannel, S.StreamChannel);
  w.Put(r::EffectChannel, S.EffectChannel);
  for (size_t i = 0; i < r::Files.size(); ++i) w.Put(r::Files[i], S.Files[i]);
  w.Put(r::Collision, S.Collision);
  w.Put(r::Pointer[0], S.PointerX);
  w.Put(r::Pointer[1], S.PointerY);
  w.Put(r::Hover, S.Hover);
  w.Put(r::MoveStart, S.MoveStart);
  w.Put(r::MoveTarget, S.MoveTarget);
  w.Put(r::MoveRemaining, S.MoveRemaining);
  w.Put(r::MoveDuration, S.MoveDuration);
  w.Put(r::FadeStart, S.FadeStart);
  w.Put(r::FadeTarget, S.FadeTarget);
  w.Put(r::FadeRemaining, S.FadeRemaining);
  w.Put(r::FadeDuration, S.FadeDuration);
  w.Put(r::EaseMode, S.EaseMode);
  w.Put(r::UserInts, S.UserInts);
  for (size_t i = 0; i < S.UserTexts.size(); ++i) w.Put(r::UserTexts[i], S.UserTexts[i]);
  w.Put(r::AlignX, S.AlignX);
  w.Put(r::AlignY, S.AlignY);
  w.Put(r::InputMask, S.InputMask);
  w.Put(r::OutputMask, S.OutputMask);
  w.Put(r::ClickPoint[0], S.ClickX);
  w.Put(r::ClickPoint[1], S.ClickY);
  w.Put(r::ReportedMotion, S.ReportedMotion);
  w.Put(r::Paused, S.Paused);
  for (size_t i = 0; i < S.MemoryFlags.size(); ++i) w.Put(r::MemoryFlags[i], S.MemoryFlags[i]);
  w.Put(r::Speed, S.Speed);
  w.Put(r::SoundSync, S.SoundSync);
  w.Put(r::SyncLoopLength, S.SyncLoopLength);
  w.Put(r::SyncLoopStart, S.SyncLoopStart);
  w.Put(r::LipSyncGain, S.LipSyncGain);
  w.Put(r::MouseOpaque, S.MouseOpaque);
  w.Put(r::TabNumber, S.TabNumber);
  w.Put(r::VolumeGroup, S.VolumeGroup);
  w.Put(r::CurveStrength, S.CurveStrength);
  w.Put(r::ZoomX, S.ZoomX);
  w.Put(r::ZoomY, S.ZoomY);
  w.Put(r::Angle, S.Angle);
  w.Put(r::Reserved);
}

void DecodeImageState(std::span<const uint8_t> Record, TImageState& S, bool* Damaged) {
  const TRecordReader rd(Record);
  bool damaged = false;
  auto text = [&](const TRecordText& Field, size_t Keep) {
    if (!rd.Fits(Field)) damaged = true;
    return std::string(FitRecordText(rd.Get(Field), Keep));
  };
  S.Shown = rd.Get(r::Shown);
  S.Enabled = rd.Get(r::Enabled);
  S.Volume = rd.Get(r::Volume);
  S.Motion = rd.Get(r::Motion);
  rd.GetArray(r::LayerClocks, S.LayerClocks);
  rd.GetArray(r::LayerDelays, S.LayerDelays);
  S.X = rd.Get(r::X);
  S.Y = rd.Get(r::Y);
  S.Z = rd.Get(r::Z);
  S.Alpha = rd.Get(r::Alpha);
  S.StreamChannel = rd.Get(r::StreamChannel);
  S.EffectChannel = rd.Get(r::EffectChannel);
  for (size_t i = 0; i < r::Files.size(); ++i) S.Files[i] = text(r::Files[i], TImageState::kFileLength);
  rd.GetArray(r::Collision, S.Collision);
  S.PointerX = rd.Get(r::Pointer[0]);
  S.PointerY = rd.Get(r::Pointer[1]);
  rd.GetArray(r::Hover, S.Hover);
  rd.GetArray(r::MoveStart, S.MoveStart);
  rd.GetArray(r::MoveTarget, S.MoveTarget);
  S.MoveRemaining = rd.Get(r::MoveRemaining);
  S.MoveDuration = rd.Get(r::MoveDuration);
  S.FadeStart = rd.Get(r::FadeStart);
  S.FadeTarget = rd.Get(r::FadeTarget);
  S.FadeRemaining = rd.Get(r::FadeRemaining);
  S.FadeDuration = rd.Get(r::FadeDuration);
  S.EaseMode = rd.Get(r::EaseMode);
  rd.GetArray(r::UserInts, S.UserInts);
  for (size_t i = 0; i < S.UserTexts.size(); ++i)
    S.UserTexts[i] = text(r::UserTexts[i], TImageState::kUserTextLength);
  S.AlignX = rd.Get(r::AlignX);
  S.AlignY = rd.Get(r::AlignY);
  S.InputMask = rd.Get(r::InputMask);
  S.OutputMask = rd.Get(r::OutputMask);
  S.ClickX = rd.Get(r::ClickPoint[0]);
  S.ClickY = rd.Get(r::ClickPoint[1]);
  S.ReportedMotion = rd.Get(r::ReportedMotion);
  S.Paused = rd.Get(r::Paused);
  for (size_t i = 0; i < S.MemoryFlags.size(); ++i) S.MemoryFlags[i] = rd.Get(r::MemoryFlags[i]);
  S.Speed = rd.Get(r::Speed);
  S.SoundSync = rd.Get(r::SoundSync);
  S.SyncLoopLength = rd.Get(r::SyncLoopLength);
  S.SyncLoopStart = rd.Get(r::SyncLoopStart);
  S.LipSyncGain = rd.Get(r::LipSyncGain);
  S.MouseOpaque = rd.Get(r::MouseOpaque);
  S.TabNumber = rd.Get(r::TabNumber);
  S.VolumeGroup = rd.Get(r::VolumeGroup);
  S.CurveStrength = rd.Get(r::CurveStrength);
  rd.GetArray(r::ZoomX, S.ZoomX);
  rd.GetArray(r::ZoomY, S.ZoomY);
  rd.GetArray(r::Angle, S.Angle);
  if (Damaged && damaged) *Damaged = true;
}

}  // namespace kiv
