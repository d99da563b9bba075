/*
 * Converts the message window's state to and from its fixed byte record through one table,
 * kFields, which pairs each message_record layout field with the TMessageState member holding its
 * value. Encoding and decoding both walk that table, so a new state member needs a layout constant
 * and a BindField entry here to be saved and restored. The record's two-element Pen array binds
 * element by element to the separate PenX and PenY members.
 */
#include "objects/widgets/MessageLib_Record.h"

namespace kiv {

namespace {

namespace r = message_record;
using S = TMessageState;

// Each field with the member that holds its value.
constexpr auto kFields =
    RecordFields(BindField(r::State, &S::State), BindField(r::Vertical, &S::Vertical),
                 BindField(r::FontSlot, &S::FontSlot), BindField(r::PrevFontSlot, &S::PrevFontSlot),
                 BindField(r::Area, &S::Area), BindField(r::Pen[0], &S::PenX), BindField(r::Pen[1], &S::PenY),
                 BindField(r::Pitch, &S::Pitch), BindField(r::PrevPitch, &S::PrevPitch),
                 BindField(r::CharSize, &S::CharSize), BindField(r::PrevCharSize, &S::PrevCharSize),
                 BindField(r::PendingPos, &S::PendingPos), BindField(r::Color, &S::Color),
                 BindField(r::PrevColor, &S::PrevColor), BindField(r::RubySize, &S::RubySize),
                 BindField(r::RubyColor, &S::RubyColor), BindField(r::PrevRubyColor, &S::PrevRubyColor),
                 BindField(r::RubyFont, &S::RubyFont), BindField(r::RubyPitch, &S::RubyPitch),
                 BindField(r::RubyOffset, &S::RubyOffset), BindField(r::WaitRemaining, &S::WaitRemaining),
                 BindField(r::SpeakerName, &S::SpeakerName), BindField(r::VoiceFile, &S::VoiceFile),
                 BindField(r::VoiceVolume, &S::VoiceVolume), BindField(r::VoiceSilence, &S::VoiceSilence),
                 BindField(r::VoiceSeek, &S::VoiceSeek), BindField(r::VoiceAgc, &S::VoiceAgc),
                 BindField(r::FadeLevel, &S::FadeLevel), BindField(r::FadeSpeed, &S::FadeSpeed),
                 BindField(r::FadeRate, &S::FadeRate), BindField(r::LineStart, &S::LineStart),
                 BindField(r::HangIndentSet, &S::HangIndentSet), BindField(r::TextSpeed, &S::TextSpeed),
                 BindField(r::AutoPage, &S::AutoPage), BindField(r::AutoModeWait, &S::AutoModeWait),
                 BindField(r::RulesOff, &S::RulesOff), BindField(r::HasBreakSets, &S::HasBreakSets));

}  // namespace

// Each member goes to the offset its layout constant gives, so the layout decides where bytes
// land, not the struct's member order.
void EncodeMessageState(const TMessageState& State, std::span<uint8_t> Record) {
  WriteRecordFields(Record, State, kFields);
}

// Uses the same kFields table as EncodeMessageState, so each member is read from the offset it was
// written to.
void DecodeMessageState(std::span<const uint8_t> Record, TMessageState& State) {
  GetFields(TRecordReader(Record), State, kFields);
}

}  // namespace kiv
