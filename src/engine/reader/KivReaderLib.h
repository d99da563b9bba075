// TKivReader: the script reader of one script thread. It loads a script file
// together with the files it includes into one list of lines (comments and
// tabs removed), keeps the table of labels, and hands the interpreter one
// statement at a time. Every line the reader reaches passes through the
// script's replacement rules and line prefixes first. It also formats the
// current position for error messages and saves and restores that position
// with a game.
//
// Script syntax handled here:
//   "@@@name"   includes the file name (relative to the including file's
//               folder, else as given); "@@@!name" includes it only once.
//   "@@label"   defines a label; "@@!label" one whose lines are not logged.
//   "//" and "/* */" outside double quotes are comments.
// A statement runs up to the next backslash that stands outside quotes and
// braces; several statements may share a line, none crosses a line.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/reader/KivReplaceRules.h"

namespace kiv {

class TLabelLog;
class TStream;
struct TScriptFileBytes;

// One label definition, in the order the labels were met.
struct TKivLabel {
  std::string Name;  // the label line trimmed and lower-cased ("@@" and the name)
  uint32_t Hash = 0;
  int32_t Line = 0;      // index in the merged line list
  std::string File;      // the defining file's name, lower-cased
  int32_t FileLine = 0;  // 0-based line number within that file
  uint8_t NoLog = 0;     // 1 for "@@!" labels: their lines are not logged
  std::string Key;       // File followed by Name: what the label-passed callback gets
  bool First = false;    // the first label of its name (the one FindLabel finds)
};

// The reader's position as it is saved with a game: a fixed record of 521
// bytes. Each text field is a length byte and up to 127 bytes.
struct TKivReaderPosition {
  static constexpr size_t kRecordSize = 521;
  static constexpr size_t kTextFieldSize = 128;
  static constexpr size_t kMaxTextLength = kTextFieldSize - 1;
  // Byte offsets of the fields in the record.
  static constexpr size_t kFileNameOffset = 0;
  static constexpr size_t kLabelNameOffset = 128;
  static constexpr size_t kLineOffsetOffset = 256;
  static constexpr size_t kColumnOffset = 260;
  static constexpr size_t kRulesEnabledOffset = 264;
  static constexpr size_t kTextLinePrefixOffset = 265;
  static constexpr size_t kEmptyLinePrefixOffset = 393;

  std::string FileName;
  std::string LabelName;
  int32_t LineOffset = 0;
  int32_t Column = 0;
  uint8_t RulesEnabled = 1;
  std::string TextLinePrefix;
  std::string EmptyLinePrefix;

  // Texts longer than a field are cut to 127 bytes.
  bool WriteToStream(TStream& Stream) const;
  // False, leaving the record unchanged, when the stream ends early or a
  // length byte is larger than its field allows.
  bool ReadFromStream(TStream& Stream);
};

class TKivReader {
 public:
  // Most loads in one LoadScript: loading stops after this many files, and
  // an include chain that reaches kIncludeCycleCount loads is reported as
  // an endless include cycle.
  static constexpr size_t kMaxLoadCount = 101;
  static constexpr size_t kIncludeCycleCount = 100;
  // Most bytes the files of one LoadScript hold together.
  static constexpr size_t kMaxLoadBytes = 0x7FFFFFFF;

  // Called when the reader moves onto a line under a logged label, with the
  // label's key (its file followed by its name) and the line offset, while
  // the owner has a read-text log to record it in: `Log` points at where
  // the owner holds its log (never null: without one given, at a log that
  // is never there; a hook that is given one has a function). Asked at
  // nearly every line: a plain function and the object it is for, and one
  // look at the owner's log before calling.
  struct TLabelPassedEvent {
    static constexpr TLabelLog* kNoLog = nullptr;
    void (*Call)(void* Owner, const std::string& Key, int32_t LineOffset) = nullptr;
    void* Owner = nullptr;
    TLabelLog* const* Log = &kNoLog;
    // True when a call may record something.
    bool Wanted() const { return *Log != nullptr; }
    void operator()(const std::string& Key, int32_t LineOffset) const { Call(Owner, Key, LineOffset); }
  };

  TKivReader();
  virtual ~TKivReader();

  // Forgets the lines and the position (the rules stay).
  void Clear();

  // Loads the script Name with its includes. Without Force, a file of the
  // same name as the one loaded (case ignored) is not loaded again.
  bool LoadScript(std::string_view Name, bool Force);
  // Loads File with force (unless it is "self") and seeks to Label.
  bool JumpTo(std::string_view File, std::string_view Label);
  // Moves to the line LineOffset lines below Label, at Column; false when
  // the label is not known. `Hint` is where the caller last found the label
  // (FindLabel): taken without a search when it still holds that name.
  bool Seek(std::string_view Label, int32_t LineOffset, int32_t Column, int32_t Hint = -1);
  // Seek to the label at Index of the label table (CurrentLabelIndex under
  // the current load), without looking its name up: the same move as Seek
  // with that label's name, which goes to the first label of the name.
  // False, without moving, when there is no such label.
  bool SeekLabelIndex(int32_t Index, int32_t LineOffset, int32_t Column) {
    if (Index < 0 || Index >= LabelCount()) return false;
    const TKivLabel& label = labels_[static_cast<size_t>(Index)];
    if (!label.First) return Seek(label.Name, LineOffset, Column);
    EnterLabel(Index, LineOffset, Column);
    return true;
  }
  // Index of the first label of that name (case ignored), or -1.
  int32_t FindLabel(std::string_view Name) const;
  // The same, trying `Hint` first: a label index found for the name before,
  // which holds while the label there is still the first of that name.
  int32_t FindLabel(std::string_view Name, int32_t Hint) const {
    if (Hint >= 0 && static_cast<size_t>(Hint) < labels_.size()) {
      const TKivLabel& label = labels_[static_cast<size_t>(Hint)];
      if (label.First && label.Name == Name) return Hint;
    }
    return FindLabel(Name);
  }

  // The next statement, trimmed; empty at the end (and for an empty line).
  std::string ReadStatement();
  // ReadStatement in two steps, for a caller that already knows how the
  // line is cut. BeginStatement does what comes before the cutting: it
  // steps to the next line when the current one is read up to its end, and
  // answers false when there is nothing to read there (ReadStatement would
  // give an empty text). Otherwise the statement starts at Column() of
  // CurrentLineText(), and EndStatement finishes reading it: the column
  // moves to `stop` (as FindStatementEnd gives it) and a statement that is
  // a label ("@@" ...) makes `labelIndex` (its FindLabel) the current label.
  // Both run for every statement of the thread's loop: always inline.
  [[gnu::always_inline]] bool BeginStatement() {
    // (Without lines the position is the reset one, which the next two
    // lines leave as it is, and the current line text is empty.)
    previousLine_ = currentLine_;
    previousColumn_ = column_;
    // The file name changes only with a load, which renews the serial: the
    // serial stands for the file (PreviousFile).
    previousFileSerial_ = loadSerial_;
    // (The column is never negative: a column left inside the line means a
    // line that is not empty.)
    if (static_cast<size_t>(column_) < current_.size()) return true;
    // The next line; the line after the last one is outside.
    if (currentLine_ >= lastLine_) return LeaveLastLine();
    ++lineOffset_;
    MoveInside(static_cast<size_t>(currentLine_ + 1), 0);
    // At column 0 of the new line.
    return !current_.empty();
  }
  void EndStatement(size_t stop, bool isLabel, int32_t labelIndex) {
    column_ = static_cast<int32_t>(stop);
    if (isLabel) {
      // (A jump to the label has mostly made it the current one already.)
      if (labelIndex != currentLabel_) SetCurrentLabel(labelIndex);
      lineOffset_ = 0;
    }
  }
  // Counts the loads and clears: what was learnt about the lines (how they
  // are cut, the labels' indices) holds while it stays the same. Serials
  // are unique in the process, never 0, so a serial taken from one reader
  // never matches another.
  uint32_t LoadSerial() const { return loadSerial_; }
  // True when the last line has been read up to its end.
  bool AtEnd() const { return currentLine_ >= lastLine_ && static_cast<size_t>(column_) >= current_.size(); }

  // The current label's name, empty when none.
  std::string CurrentLabel() const;
  // The current label's index in the label table, -1 when none.
  int32_t CurrentLabelIndex() const { return currentLabel_; }
  // The current label's entry in the label table; null when none.
  const TKivLabel* CurrentLabelEntry() const {
    return currentLabel_ >= 0 ? &labels_[static_cast<size_t>(currentLabel_)] : nullptr;
  }
  // Lines between the current label's line and the current line.
  int32_t LineInLabel() const;
  int32_t LineOffset() const { return lineOffset_; }
  int32_t Column() const { return column_; }
  int32_t CurrentLine() const { return currentLine_; }
  // The main file loaded.
  const std::string& CurrentFile() const { return position_.FileName; }
  // The current line after the rules and prefixes.
  std::string_view CurrentLineText() const { return current_; }
  // True when the current line text is the script's line as loaded (no
  // rule or prefix changed it): the same text for the same line until the
  // next load.
  bool CurrentLineIsRaw() const { return rawLine_; }
  // The position before the last statement was read.
  int32_t PreviousLine() const { return previousLine_; }
  int32_t PreviousColumn() const { return previousColumn_; }
  // (Empty until a statement is read under the current load.)
  const std::string& PreviousFile() const;

  // The defining file of a label, empty when unknown; its line in that
  // file, -1 when unknown.
  std::string LabelFile(std::string_view Label) const;
  int32_t LabelFileLine(std::string_view Label) const;
  // "file label(N行,M桁)" for a label, a line offset in it and a column;
  // "EOF" when the label is not known.
  std::string FormatError(std::string_view Label, int32_t LineOffset, int32_t Column) const;
  // FormatError for the current position.
  std::string PositionText() const;

  int32_t LabelCount() const { return static_cast<int32_t>(labels_.size()); }
  const TKivLabel& Label(int32_t Index) const { return labels_[static_cast<size_t>(Index)]; }
  int32_t LineCount() const { return static_cast<int32_t>(lineStarts_.size()) - 1; }
  std::string_view Line(int32_t Index) const { return LineAt(static_cast<size_t>(Index)); }

  // Replacement rules and line texts (the "rep" object).
  bool AddRule(std::string_view Pattern, std::string_view Replacement, int32_t Kind);
  bool RemoveRule(std::string_view Pattern);
  // No rules, both line texts empty, rules enabled.
  void ClearRules();
  void SetRulesEnabled(bool Enabled) {
    position_.RulesEnabled = Enabled ? 1 : 0;
    NoteLineRules();
  }
  bool RulesEnabled() const { return position_.RulesEnabled != 0; }
  const TReplaceRules& Rules() const { return rules_; }
  // Put in front of a plain text line (one that does not start with "\",
  // a blank, a tab, "/" or "@"); cut to 127 bytes at a character boundary.
  void SetTextLinePrefix(std::string_view Text);
  const std::string& TextLinePrefix() const { return position_.TextLinePrefix; }
  // Replaces an empty line; cut to 127 bytes at a character boundary.
  void SetEmptyLinePrefix(std::string_view Text);
  const std::string& EmptyLinePrefix() const { return position_.EmptyLinePrefix; }

  // The position record, the current line text and the rules. Saving fails
  // when a text does not fit its field in the stream.
  bool SaveToStream(TStream& Stream);
  // Reads what SaveToStream wrote, then loads the recorded file and seeks to
  // the recorded position. A stream that is short or out of bounds is
  // refused before anything changes.
  bool LoadFromStream(TStream& Stream);
  // Takes what Other read with LoadFromStream (its lines, labels, rules and
  // position), as if this reader had read the same part itself: a game
  // load checks the part in a reader of its own and the running reader
  // takes it over, so the script is read once. This reader keeps its own
  // OnLabelPassed and tells it of the line it is now on, as a load does.
  // Other is left cleared.
  void TakeOver(TKivReader& Other);

  TLabelPassedEvent OnLabelPassed;

 private:
  struct TLoadState;

  bool LoadFile(TLoadState& State, const std::string& Name);
  void Include(TLoadState& State, const std::string& IncludingFile, std::string_view Name, bool Once);
  void AddLabel(std::string_view Text, const std::string& File, int32_t FileLine);
  void ResetPosition();
  // Makes the label at Index the current one and moves to the line
  // LineOffset lines below it.
  void EnterLabel(int32_t Index, int32_t LineOffset, int32_t Column) {
    SetCurrentLabel(Index);
    lineOffset_ = LineOffset;
    MoveToLine(static_cast<int64_t>(labels_[static_cast<size_t>(Index)].Line) + LineOffset, Column);
  }
  // Makes the label at Index (-1: none) the current one, with what its
  // lines need at every move: whether they are logged and changed by the
  // rules.
  void SetCurrentLabel(int32_t Index) {
    currentLabel_ = Index;
    // Lines under a "@@!" label are neither logged nor changed by the rules.
    const TKivLabel* label = Index >= 0 ? &labels_[static_cast<size_t>(Index)] : nullptr;
    loggedKey_ = label && label->NoLog == 0 ? &label->Key : nullptr;
    rulesOff_ = label && label->NoLog != 0;
  }
  // Moves to line Index at Column (Index outside the script: MoveOutside).
  void MoveToLine(int64_t Index, int32_t Column) {
    if (Index < 0 || Index >= static_cast<int64_t>(LineCount())) return MoveOutside();
    MoveInside(static_cast<size_t>(Index), Column > 0 ? Column : 0);
  }
  // Moves to line Index (inside the script) at Column (not negative),
  // telling the label-passed hook and applying the rules and prefixes. The
  // reader moves to nearly every line this way: inline, and a line no rule
  // or prefix can change is taken as it is without asking further.
  void MoveInside(size_t Index, int32_t Column) {
    if (loggedKey_ && OnLabelPassed.Wanted()) OnLabelPassed(*loggedKey_, lineOffset_);
    currentLine_ = static_cast<int32_t>(Index);
    column_ = Column;
    const std::string_view line = LineAt(Index);
    if (!rulesOff_ && !LinesAsLoaded()) return TakeLineWithRules(line);
    // The line itself is the text (what lineText_ holds no longer counts).
    current_ = line;
    rawLine_ = true;
  }
  // MoveToLine for an index outside the script.
  void MoveOutside();
  // BeginStatement at the end of the last line: the reader moves outside
  // (counting the line) and there is nothing to read.
  bool LeaveLastLine();
  // True when no rule or prefix can change any line: the reader's own
  // answer (linesAsLoaded_) and the library's line hook, asked each time
  // (it is process-wide).
  bool LinesAsLoaded() const { return linesAsLoaded_ && !(hooks_.ReplaceLine && RulesEnabled()); }
  // The current line is Line after the rules and prefixes.
  void TakeLineWithRules(std::string_view Line);
  void ApplyLineRules(std::string& Text) const;
  // True when ApplyLineRules would certainly leave the line as it is.
  bool LineRulesLeave(std::string_view Line) const;
  // Works out linesAsLoaded_ again: called by everything that changes the
  // rules, their switch or the line prefixes.
  void NoteLineRules();

  // The merged lines, one after the other in one text (a script of
  // megabytes is two allocations, not one per line), and where each line
  // starts in it, with the text's end last. The text is the main file's own
  // bytes, its lines written over them in place (read once, never copied),
  // until the file includes another; from there on it is ownText_, whose
  // room the reader keeps while its loads include files. text_ is where the
  // text lies now.
  const char* text_ = "";
  std::unique_ptr<TScriptFileBytes> fileText_;
  std::string ownText_;
  // The last main file's room, kept between loads that stay in place so
  // the next one is read and decoded without fresh memory.
  std::unique_ptr<TScriptFileBytes> spareFile_;
  std::vector<uint32_t> lineStarts_{0};
  std::string_view LineAt(size_t Index) const {
    return std::string_view(text_ + lineStarts_[Index], lineStarts_[Index + 1] - lineStarts_[Index]);
  }
  void ClearLines();
  // Room for Size bytes in ownText_, growing at least twofold.
  void ReserveOwnText(size_t Size);
  // Points text_ at the text: after a load, and when the storage moved.
  void FindText();
  // The index of the last line (-1 without lines): set wherever the lines
  // change (Clear, LoadScript).
  int32_t lastLine_ = -1;
  std::vector<TKivLabel> labels_;
  // First label index of each name, for FindLabel.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  struct TNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };
  std::unordered_map<std::string, int32_t, TNameHash, TNameEqual> labelIndex_;
  // The last name FindLabel was asked for and its answer: a call goes to the
  // same label again and again. Forgotten when the labels change.
  mutable std::string lastFound_;
  mutable int32_t lastFoundIndex_ = -1;
  mutable bool lastFoundValid_ = false;
  int32_t currentLabel_ = -1;
  // The current label's key while its lines are logged (else null), and
  // whether its lines are exempt from the rules (SetCurrentLabel).
  const std::string* loggedKey_ = nullptr;
  bool rulesOff_ = false;
  int32_t lineOffset_ = 0;
  int32_t currentLine_ = -1;
  int32_t column_ = 0;
  int32_t previousLine_ = -1;
  int32_t previousColumn_ = 0;
  // The load serial the last statement was read under: the file then was
  // the current one when it is still the serial (a load resets the
  // position), else none.
  uint32_t previousFileSerial_ = UINT32_MAX;
  TReplaceRules rules_;
  TKivReaderPosition position_;
  // The current line text: the loaded line itself while no rule or prefix
  // changes it (no copy is made), else lineText_.
  std::string lineText_;
  std::string_view current_;
  // The process-wide replacement library's hooks (they live as long as the
  // process).
  const TReplaceLineHook& hooks_ = ScriptReplaceLineHook();
  // No rule of this reader and no line prefix changes any line: only the
  // library's line hook may (it is process-wide, so it is asked per line).
  bool linesAsLoaded_ = true;
  bool rawLine_ = false;
  uint32_t loadSerial_ = 0;
};

}  // namespace kiv
