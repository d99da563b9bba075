// The reader's part of the game save stream: the 521-byte position record,
// the current line text and the replacement rules.
#include <string>
#include <vector>

#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReaderSource.h"
#include "foundation/uMisc_FixedRecord.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

namespace {

using P = TKivReaderPosition;

// The position record's layout.
constexpr TRecordText kFileName{P::kFileNameOffset, P::kTextFieldSize};
constexpr TRecordText kLabelName{P::kLabelNameOffset, P::kTextFieldSize};
constexpr TRecordI32 kLineOffset{P::kLineOffsetOffset};
constexpr TRecordI32 kColumn{P::kColumnOffset};
constexpr TRecordU8 kRulesEnabled{P::kRulesEnabledOffset};
constexpr TRecordText kTextLinePrefix{P::kTextLinePrefixOffset, P::kTextFieldSize};
constexpr TRecordText kEmptyLinePrefix{P::kEmptyLinePrefixOffset, P::kTextFieldSize};
static_assert(RecordLayoutTiles(P::kRecordSize, {kFileName, kLabelName, kLineOffset, kColumn, kRulesEnabled,
                                                 kTextLinePrefix, kEmptyLinePrefix}));

// Each field with the member that holds its value.
constexpr auto kFields =
    RecordFields(BindField(kFileName, &P::FileName), BindField(kLabelName, &P::LabelName),
                 BindField(kLineOffset, &P::LineOffset), BindField(kColumn, &P::Column),
                 BindField(kRulesEnabled, &P::RulesEnabled), BindField(kTextLinePrefix, &P::TextLinePrefix),
                 BindField(kEmptyLinePrefix, &P::EmptyLinePrefix));

// Every rule takes at least its two lengths and its kind in the stream.
constexpr int64_t kMinRuleBytes = 2 + 2 + 4;

}  // namespace

bool TKivReaderPosition::WriteToStream(TStream& Stream) const {
  TFixedRecord record(kRecordSize);
  record.PutFields(*this, kFields);
  return record.WriteTo(Stream);
}

bool TKivReaderPosition::ReadFromStream(TStream& Stream) {
  TFixedRecord record(kRecordSize);
  if (!record.ReadFrom(Stream)) return false;
  for (const TRecordText& field : {kFileName, kLabelName, kTextLinePrefix, kEmptyLinePrefix})
    if (!record.Fits(field)) return false;
  record.GetFields(*this, kFields);
  return true;
}

bool TKivReader::SaveToStream(TStream& Stream) {
  position_.LabelName = CurrentLabel().substr(0, TKivReaderPosition::kMaxTextLength);
  position_.LineOffset = lineOffset_;
  position_.Column = column_;
  if (!position_.WriteToStream(Stream) || !WriteWordStringToStream(&Stream, std::string(current_)) ||
      !Stream.WriteI32(rules_.Count()))
    return false;
  for (const TReplaceData& rule : rules_.Items())
    if (!WriteWordStringToStream(&Stream, rule.Pattern) ||
        !WriteWordStringToStream(&Stream, rule.Replacement) || !Stream.WriteI32(rule.Kind))
      return false;
  return true;
}

bool TKivReader::LoadFromStream(TStream& Stream) {
  TKivReaderPosition record;
  std::string lineText;
  int32_t count = 0;
  if (!record.ReadFromStream(Stream) || !ReadWordStringFromStream(&Stream, lineText) ||
      !Stream.ReadI32(count) || count < 0 || count > Stream.Remaining() / kMinRuleBytes)
    return false;
  std::vector<TReplaceData> rules(static_cast<size_t>(count));
  for (TReplaceData& rule : rules)
    if (!ReadWordStringFromStream(&Stream, rule.Pattern) ||
        !ReadWordStringFromStream(&Stream, rule.Replacement) || !Stream.ReadI32(rule.Kind))
      return false;

  position_ = std::move(record);
  lineText_ = std::move(lineText);
  current_ = lineText_;
  rawLine_ = false;
  rules_.Assign(std::move(rules));
  NoteLineRules();
  const std::string file = position_.FileName;
  const std::string label = position_.LabelName;
  if (!LoadScript(file, true)) return false;
  return Seek(label, position_.LineOffset, position_.Column);
}

void TKivReader::TakeOver(TKivReader& Other) {
  if (&Other == this) return;
  // Where the current line text lies in the other reader's lines (when it
  // is a loaded line as it is), to find it again in the moved text: a
  // short text moves its bytes, not its buffer.
  const size_t currentFrom =
      Other.rawLine_ ? static_cast<size_t>(Other.current_.data() - Other.text_) : 0;
  fileText_ = std::move(Other.fileText_);
  ownText_ = std::move(Other.ownText_);
  FindText();
  lineStarts_ = std::move(Other.lineStarts_);
  lastLine_ = Other.lastLine_;
  labels_ = std::move(Other.labels_);
  labelIndex_ = std::move(Other.labelIndex_);
  lastFound_ = std::move(Other.lastFound_);
  lastFoundIndex_ = Other.lastFoundIndex_;
  lastFoundValid_ = Other.lastFoundValid_;
  lineOffset_ = Other.lineOffset_;
  currentLine_ = Other.currentLine_;
  column_ = Other.column_;
  previousLine_ = Other.previousLine_;
  previousColumn_ = Other.previousColumn_;
  previousFileSerial_ = Other.previousFileSerial_;
  rules_ = std::move(Other.rules_);
  position_ = std::move(Other.position_);
  lineText_ = std::move(Other.lineText_);
  rawLine_ = Other.rawLine_;
  linesAsLoaded_ = Other.linesAsLoaded_;
  // The other reader's serial stood for these lines; it gets a new one
  // when it is cleared below.
  loadSerial_ = Other.loadSerial_;
  current_ = rawLine_ ? std::string_view(text_ + currentFrom, Other.current_.size())
                      : std::string_view(lineText_);
  // The label's key pointer is worked out again from the moved table.
  SetCurrentLabel(Other.currentLabel_);
  Other.Clear();
  Other.ClearRules();
  // A load moves onto the saved line through MoveInside, which tells the
  // hook when the line lies under a logged label.
  if (currentLine_ >= 0 && currentLine_ < LineCount() && loggedKey_ && OnLabelPassed.Wanted())
    OnLabelPassed(*loggedKey_, lineOffset_);
}

}  // namespace kiv
