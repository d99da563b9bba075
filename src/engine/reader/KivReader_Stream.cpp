// The reader's part of the game save stream: the 521-byte position record,
// the current line text and the replacement rules.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/reader/KivReaderLib.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

namespace {

// A text field: a length byte, then up to 127 bytes, zero-padded to 128.
bool WriteTextField(TStream& Stream, const std::string& Text) {
  const size_t length = std::min(Text.size(), TKivReaderPosition::kMaxTextLength);
  std::string field(TKivReaderPosition::kTextFieldSize, '\0');
  field[0] = static_cast<char>(length);
  Text.copy(field.data() + 1, length);
  return Stream.WriteBytes(field);
}

bool ReadTextField(TStream& Stream, std::string& Text) {
  std::string field;
  if (!Stream.ReadBytes(field, TKivReaderPosition::kTextFieldSize)) return false;
  const size_t length = static_cast<unsigned char>(field[0]);
  if (length > TKivReaderPosition::kMaxTextLength) return false;
  Text.assign(field, 1, length);
  return true;
}

// Every rule takes at least its two lengths and its kind in the stream.
constexpr int64_t kMinRuleBytes = 2 + 2 + 4;

}  // namespace

bool TKivReaderPosition::WriteToStream(TStream& Stream) const {
  return WriteTextField(Stream, FileName) && WriteTextField(Stream, LabelName) &&
         Stream.WriteI32(LineOffset) && Stream.WriteI32(Column) && Stream.WriteU8(RulesEnabled) &&
         WriteTextField(Stream, TextLinePrefix) && WriteTextField(Stream, EmptyLinePrefix);
}

bool TKivReaderPosition::ReadFromStream(TStream& Stream) {
  TKivReaderPosition fresh;
  if (!(ReadTextField(Stream, fresh.FileName) && ReadTextField(Stream, fresh.LabelName) &&
        Stream.ReadI32(fresh.LineOffset) && Stream.ReadI32(fresh.Column) &&
        Stream.ReadU8(fresh.RulesEnabled) && ReadTextField(Stream, fresh.TextLinePrefix) &&
        ReadTextField(Stream, fresh.EmptyLinePrefix)))
    return false;
  *this = std::move(fresh);
  return true;
}

bool TKivReader::SaveToStream(TStream& Stream) {
  position_.LabelName = CurrentLabel().substr(0, TKivReaderPosition::kMaxTextLength);
  position_.LineOffset = lineOffset_;
  position_.Column = column_;
  if (!position_.WriteToStream(Stream) || !WriteWordStringToStream(&Stream, *current_) ||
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
  current_ = &lineText_;
  rawLine_ = false;
  rules_.Assign(std::move(rules));
  NoteLineRules();
  const std::string file = position_.FileName;
  const std::string label = position_.LabelName;
  if (!LoadScript(file, true)) return false;
  return Seek(label, position_.LineOffset, position_.Column);
}

}  // namespace kiv
