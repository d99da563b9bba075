#include "objects/widgets/MessageLib_Record.h"

namespace kiv {

namespace r = message_record;

void EncodeMessageState(const TMessageState& S, std::span<uint8_t> Record) {
  TRecordWriter w(Record);
  w.Clear();
  w.Put(r::State, S.State);
  w.Put(r::Vertical, S.Vertical);
  w.Put(r::FontSlot, S.FontSlot);
  w.Put(r::PrevFontSlot, S.PrevFontSlot);
  w.Put(r::Area, S.Area);
  w.Put(r::Pen[0], S.PenX);
  w.Put(r::Pen[1], S.PenY);
  w.Put(r::Pitch, S.Pitch);
  w.Put(r::PrevPitch, S.PrevPitch);
  w.Put(r::CharSize, S.CharSize);
  w.Put(r::PrevCharSize, S.PrevCharSize);
  w.Put(r::PendingPos, S.PendingPos);
  w.Put(r::Color, S.Color);
  w.Put(r::PrevColor, S.PrevColor);
  w.Put(r::RubySize, S.RubySize);
  w.Put(r::RubyColor, S.RubyColor);
  w.Put(r::PrevRubyColor, S.PrevRubyColor);
  w.Put(r::RubyFont, S.RubyFont);
  w.Put(r::RubyPitch, S.RubyPitch);
  w.Put(r::RubyOffset, S.RubyOffset);
  w.Put(r::WaitRemaining, S.WaitRemaining);
  w.Put(r::SpeakerName, S.SpeakerName);
  w.Put(r::VoiceFile, S.VoiceFile);
  w.Put(r::VoiceVolume, S.VoiceVolume);
  w.Put(r::VoiceSilence, S.VoiceSilence);
  w.Put(r::VoiceSeek, S.VoiceSeek);
  w.Put(r::VoiceAgc, S.VoiceAgc);
  w.Put(r::FadeLevel, S.FadeLevel);
  w.Put(r::FadeSpeed, S.FadeSpeed);
  w.Put(r::FadeRate, S.FadeRate);
  w.Put(r::LineStart, S.LineStart);
  w.Put(r::HangIndentSet, S.HangIndentSet);
  w.Put(r::TextSpeed, S.TextSpeed);
  w.Put(r::AutoPage, S.AutoPage);
  w.Put(r::AutoModeWait, S.AutoModeWait);
  w.Put(r::RulesOff, S.RulesOff);
  w.Put(r::HasBreakSets, S.HasBreakSets);
  w.Put(r::Reserved);
}

void DecodeMessageState(std::span<const uint8_t> Record, TMessageState& S) {
  const TRecordReader rd(Record);
  S.State = rd.Get(r::State);
  S.Vertical = rd.Get(r::Vertical);
  S.FontSlot = rd.Get(r::FontSlot);
  S.PrevFontSlot = rd.Get(r::PrevFontSlot);
  rd.GetArray(r::Area, S.Area);
  S.PenX = rd.Get(r::Pen[0]);
  S.PenY = rd.Get(r::Pen[1]);
  rd.GetArray(r::Pitch, S.Pitch);
  rd.GetArray(r::PrevPitch, S.PrevPitch);
  rd.GetArray(r::CharSize, S.CharSize);
  rd.GetArray(r::PrevCharSize, S.PrevCharSize);
  S.PendingPos = rd.Get(r::PendingPos);
  S.Color = rd.Get(r::Color);
  S.PrevColor = rd.Get(r::PrevColor);
  rd.GetArray(r::RubySize, S.RubySize);
  S.RubyColor = rd.Get(r::RubyColor);
  S.PrevRubyColor = rd.Get(r::PrevRubyColor);
  S.RubyFont = rd.Get(r::RubyFont);
  rd.GetArray(r::RubyPitch, S.RubyPitch);
  rd.GetArray(r::RubyOffset, S.RubyOffset);
  S.WaitRemaining = rd.Get(r::WaitRemaining);
  S.SpeakerName = rd.Get(r::SpeakerName);
  S.VoiceFile = rd.Get(r::VoiceFile);
  S.VoiceVolume = rd.Get(r::VoiceVolume);
  S.VoiceSilence = rd.Get(r::VoiceSilence);
  S.VoiceSeek = rd.Get(r::VoiceSeek);
  S.VoiceAgc = rd.Get(r::VoiceAgc);
  S.FadeLevel = rd.Get(r::FadeLevel);
  S.FadeSpeed = rd.Get(r::FadeSpeed);
  S.FadeRate = rd.Get(r::FadeRate);
  S.LineStart = rd.Get(r::LineStart);
  S.HangIndentSet = rd.Get(r::HangIndentSet);
  S.TextSpeed = rd.Get(r::TextSpeed);
  S.AutoPage = rd.Get(r::AutoPage);
  S.AutoModeWait = rd.Get(r::AutoModeWait);
  S.RulesOff = rd.Get(r::RulesOff);
  S.HasBreakSets = rd.Get(r::HasBreakSets);
}

}  // namespace kiv
