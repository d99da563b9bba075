#include "engine/reader/KivReaderLib.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/reader/KivReaderSource.h"
#include "engine/reader/KivReader_Text.h"
#include "engine/reader/KivReplaceHooks.h"
#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {

namespace texts = reader_texts;

namespace {

void LogLoadError(std::string_view Message, std::string_view Name = {}) {
  std::string line = texts::kScriptLoad;
  line.append(Message);
  line.append(Name);
  LogError(line);
}

// The folder part of a data path, up to and including its last "\".
std::string_view FolderOf(std::string_view Path) {
  size_t end = 0;
  for (size_t i = 0; i < Path.size(); i += SjisCharSize(Path, i))
    if (Path[i] == '\\') end = i + 1;
  return Path.substr(0, end);
}

std::string CutField(std::string_view Text) {
  return std::string(Text.substr(0, TKivReaderPosition::kMaxTextLength));
}

bool StartsWith(std::string_view Text, std::string_view Head) {
  return Text.size() >= Head.size() && Text.compare(0, Head.size(), Head) == 0;
}

// Text begins with Count at signs (asked of every line loaded).
bool StartsWithAts(std::string_view Text, size_t Count) {
  if (Text.size() < Count) return false;
  for (size_t i = 0; i < Count; ++i)
    if (Text[i] != '@') return false;
  return true;
}

// Room for Size items, growing at least twofold so that many included
// files do not each move every item before them.
template <typename T>
void ReserveFor(std::vector<T>& Items, size_t Size) {
  if (Size > Items.capacity()) Items.reserve(std::max(Size, 2 * Items.capacity()));
}

// A load serial not given out before in the process (0 is never one).
uint32_t NewLoadSerial() {
  static std::atomic<uint32_t> last{0};
  uint32_t serial = last.fetch_add(1, std::memory_order_relaxed) + 1;
  if (serial == 0) serial = last.fetch_add(1, std::memory_order_relaxed) + 1;
  return serial;
}

}  // namespace

// The names of the files loaded by one LoadScript, repeats included.
struct TKivReader::TLoadState {
  std::vector<std::string> Loaded;
  size_t Bytes = 0;  // the bytes of those files together
};

TKivReader::TKivReader() {
  Clear();
  ClearRules();
}

TKivReader::~TKivReader() = default;

void TKivReader::ResetPosition() {
  SetCurrentLabel(-1);
  lineOffset_ = 0;
  currentLine_ = -1;
  column_ = 0;
  previousLine_ = -1;
  previousColumn_ = 0;
  previousFileSerial_ = ~loadSerial_;
  lineText_.clear();
  current_ = lineText_;
  rawLine_ = false;
}

void TKivReader::Clear() {
  loadSerial_ = NewLoadSerial();
  ClearLines();
  spareFile_.reset();
  lastLine_ = -1;
  labels_.clear();
  labelIndex_.clear();
  lastFoundValid_ = false;
  ResetPosition();
  position_.FileName.clear();
  position_.LabelName.clear();
  position_.TextLinePrefix.clear();
  position_.EmptyLinePrefix.clear();
  position_.LineOffset = 0;
  position_.Column = 0;
  NoteLineRules();
}

bool TKivReader::LoadScript(std::string_view Name, bool Force) {
  if (!Force && (Name == position_.FileName || SjisSameText(Name, position_.FileName))) return true;
  loadSerial_ = NewLoadSerial();
  ClearLines();
  lastLine_ = -1;
  labels_.clear();
  labelIndex_.clear();
  lastFoundValid_ = false;
  // The old position means nothing in the new lines.
  ResetPosition();
  TLoadState state;
  const bool loaded = LoadFile(state, std::string(Name));
  // A text that lies in the main file's bytes needs no room of the
  // reader's own: what a load with includes took is given back; and a text
  // in that room needs no file room.
  if (fileText_)
    std::string().swap(ownText_);
  else
    spareFile_.reset();
  FindText();
  lastLine_ = LineCount() - 1;
  if (state.Loaded.size() >= kIncludeCycleCount) {
    LogLoadError(texts::kIncludeCycle);
    position_.FileName.clear();
  } else if (!loaded) {
    LogLoadError(texts::kLoadFailed);
    position_.FileName.clear();
  } else {
    position_.FileName = CutField(Name);
  }
  return loaded;
}

bool TKivReader::LoadFile(TLoadState& State, const std::string& Name) {
  if (State.Loaded.size() >= kMaxLoadCount) return false;
  State.Loaded.push_back(Name);
  // The main file is read into the room the last one left.
  auto file = State.Loaded.size() == 1 && spareFile_ ? std::move(spareFile_) : std::make_unique<TScriptFileBytes>();
  if (!ReadScriptFile(Name, *file)) {
    LogLoadError(texts::kFileNotFound, Name);
    return false;
  }
  const std::string_view bytes = file->View();
  // The lines are counted and found by 32-bit numbers: a load whose files
  // hold more than 2 GiB together is refused.
  if (bytes.size() > kMaxLoadBytes - State.Bytes) return false;
  State.Bytes += bytes.size();
  // The main file's lines are written over its own bytes, each at or before
  // where it was read (size: the text so far); an included file's lines are
  // appended to ownText_.
  char* inPlace = State.Loaded.size() == 1 ? file->Data() : nullptr;
  size_t size = 0;
  // Room for the file's lines and labels at once.
  const TScriptCounts counts = CountScriptLines(bytes);
  ReserveFor(lineStarts_, lineStarts_.size() + counts.Lines);
  ReserveFor(labels_, labels_.size() + counts.LabelsAtMost);
  labelIndex_.reserve(labels_.size() + counts.LabelsAtMost);
  // (The stripped lines take at most the file's bytes.)
  if (!inPlace) ReserveOwnText(ownText_.size() + bytes.size());
  const std::string lowerName = SjisLowerCase(Name);
  bool inBlockComment = false;  // each file starts outside a block comment
  int32_t fileLine = 0;
  for (size_t from = 0; from < bytes.size(); ++fileLine) {
    bool mayHoldComment = false;
    const size_t end = FindScriptLineEnd(bytes, from, mayHoldComment);
    const std::string_view raw = bytes.substr(from, end - from);
    from = SkipScriptLineBreak(bytes, end);
    // Most lines hold no tab and no comment mark: they are taken as they are.
    const bool asItIs = !inBlockComment && !mayHoldComment;
    const size_t start = inPlace ? size : ownText_.size();
    std::string_view line;
    if (inPlace) {
      if (!asItIs) {
        size += StripScriptComments(raw, inBlockComment, inPlace + size);
      } else {
        // (Nothing moves until a line lost a byte or a line break.)
        if (inPlace + size != raw.data()) std::memmove(inPlace + size, raw.data(), raw.size());
        size += raw.size();
      }
      line = std::string_view(inPlace + start, size - start);
    } else {
      if (asItIs)
        ownText_.append(raw);
      else
        StripScriptComments(raw, inBlockComment, ownText_);
      line = std::string_view(ownText_).substr(start);
    }
    const std::string_view trimmed = TrimScriptText(line);
    if (StartsWithAts(trimmed, 3)) {
      // An include line is no line of the script: its text goes, and the
      // included lines come in its place.
      const bool once = trimmed.size() >= 4 && trimmed[3] == '!';
      const std::string included(trimmed.substr(once ? 4 : 3));
      if (inPlace) {
        // The included lines cannot go where the rest of this file still
        // lies: the text so far moves to ownText_, and the rest follows it.
        ReserveOwnText(start + (bytes.size() - from));
        ownText_.assign(inPlace, start);
        inPlace = nullptr;
      } else {
        ownText_.resize(start);
      }
      Include(State, Name, included, once);
      ReserveOwnText(ownText_.size() + (bytes.size() - from));
    } else {
      if (StartsWithAts(trimmed, 2)) AddLabel(trimmed, lowerName, fileLine);
      lineStarts_.push_back(static_cast<uint32_t>(start + line.size()));
    }
  }
  // The lines stayed where the file's bytes lie: those bytes are the text.
  if (inPlace) fileText_ = std::move(file);
  return true;
}

void TKivReader::ReserveOwnText(size_t Size) {
  if (Size > ownText_.capacity()) ownText_.reserve(std::max(Size, 2 * ownText_.capacity()));
}

void TKivReader::ClearLines() {
  text_ = "";
  // The file's room is kept for the next load (a thread's reader loads
  // file after file of like size); what it holds is dropped.
  if (fileText_) {
    spareFile_ = std::move(fileText_);
    spareFile_->File.Stream.reset();
    std::string().swap(spareFile_->Text);
  }
  ownText_.clear();
  lineStarts_.assign(1, 0);
}

void TKivReader::FindText() {
  text_ = fileText_ ? fileText_->Data() : ownText_.data();
}

void TKivReader::Include(TLoadState& State, const std::string& IncludingFile, std::string_view Name,
                         bool Once) {
  std::string resolved;
  const std::string_view folder = FolderOf(IncludingFile);
  if (!folder.empty()) resolved = ResolveScriptFile(std::string(folder) + std::string(Name));
  if (resolved.empty()) resolved = ResolveScriptFile(Name);
  if (resolved.empty()) {
    LogLoadError(texts::kFileNotFound, Name);
    return;
  }
  if (SjisSameText(resolved, IncludingFile)) {
    LogLoadError(texts::kSelfInclude, resolved);
    return;
  }
  if (Once && std::any_of(State.Loaded.begin(), State.Loaded.end(),
                          [&](const std::string& loaded) { return SjisSameText(loaded, resolved); }))
    return;
  LoadFile(State, resolved);
}

void TKivReader::AddLabel(std::string_view Text, const std::string& File, int32_t FileLine) {
  TKivLabel label;
  label.Name = SjisLowerCase(Text);
  label.Hash = StringHash(label.Name);
  label.Line = LineCount();
  label.File = File;
  label.FileLine = FileLine;
  label.NoLog = (label.Name.size() >= 3 && label.Name[2] == '!') ? 1 : 0;
  label.Key = label.File + label.Name;
  // The first of a name wins.
  label.First = labelIndex_.emplace(label.Name, static_cast<int32_t>(labels_.size())).second;
  lastFoundValid_ = false;
  labels_.push_back(std::move(label));
}

int32_t TKivReader::FindLabel(std::string_view Name) const {
  if (lastFoundValid_ && Name == lastFound_) return lastFoundIndex_;
  // Names are kept lower-cased: a name that is found as it is needs no
  // folding (folding a folded name changes nothing).
  auto it = labelIndex_.find(Name);
  if (it == labelIndex_.end()) it = labelIndex_.find(SjisLowerCase(Name));
  lastFound_.assign(Name);
  lastFoundIndex_ = it == labelIndex_.end() ? -1 : it->second;
  lastFoundValid_ = true;
  return lastFoundIndex_;
}

bool TKivReader::JumpTo(std::string_view File, std::string_view Label) {
  if (File != "self" && !SjisSameText(File, "self") && !LoadScript(File, true)) return false;
  return Seek(Label, 0, 0);
}

bool TKivReader::Seek(std::string_view Label, int32_t LineOffset, int32_t Column, int32_t Hint) {
  // Loops go back within the current label: its stored name is what
  // CurrentLabel gave, and the first label of a name is the one found.
  int32_t index;
  if (currentLabel_ >= 0 && labels_[static_cast<size_t>(currentLabel_)].First &&
      labels_[static_cast<size_t>(currentLabel_)].Name == Label)
    index = currentLabel_;
  else
    index = FindLabel(Label, Hint);
  if (index < 0) return false;
  EnterLabel(index, LineOffset, Column);
  return true;
}

bool TKivReader::LineRulesLeave(std::string_view Line) const {
  if (RulesEnabled() && (rules_.Count() > 0 || hooks_.ReplaceLine)) return false;
  if (Line.empty()) return position_.EmptyLinePrefix.empty();
  if (position_.TextLinePrefix.empty()) return true;
  const char first = Line[0];
  return first == '\\' || first == ' ' || first == '\t' || first == '/' || first == '@';
}

void TKivReader::NoteLineRules() {
  linesAsLoaded_ = !(RulesEnabled() && rules_.Count() > 0) && position_.TextLinePrefix.empty() &&
                   position_.EmptyLinePrefix.empty();
}

void TKivReader::MoveOutside() {
  lineText_.clear();
  current_ = lineText_;
  rawLine_ = false;
  if (LineCount() == 0) return;
  // Outside the script (a saved position in a script that has since become
  // shorter, or the end): stay past the last line, so that reading gives
  // nothing instead of running lines from elsewhere.
  currentLine_ = LineCount();
  column_ = 0;
}

bool TKivReader::LeaveLastLine() {
  // Without lines there is nothing to leave; past the end already, the
  // reader stays where it is.
  if (LineCount() == 0 || currentLine_ >= LineCount()) return false;
  ++lineOffset_;
  MoveOutside();
  return false;
}

void TKivReader::TakeLineWithRules(std::string_view Line) {
  if (LineRulesLeave(Line)) {
    current_ = Line;
    rawLine_ = true;
    return;
  }
  lineText_.assign(Line);
  ApplyLineRules(lineText_);
  current_ = lineText_;
  rawLine_ = false;
}

void TKivReader::ApplyLineRules(std::string& Text) const {
  if (RulesEnabled()) {
    const TScriptReplaceHooks& hooks = ScriptReplaceHooks();
    if (hooks.ReplaceLine) Text = hooks.ReplaceLine(Text);
    rules_.Apply(Text);
  }
  if (Text.empty()) Text = position_.EmptyLinePrefix;
  if (!Text.empty()) {
    const char first = Text[0];
    if (first != '\\' && first != ' ' && first != '\t' && first != '/' && first != '@')
      Text.insert(0, position_.TextLinePrefix);
  }
}

std::string TKivReader::ReadStatement() {
  if (!BeginStatement()) return {};
  const size_t from = static_cast<size_t>(column_);
  const std::string_view text = current_;
  const size_t stop = FindStatementEnd(text, from);
  std::string statement(TrimScriptText(std::string_view(text).substr(from, stop - from)));
  const bool isLabel = StartsWith(statement, "@@");
  EndStatement(stop, isLabel, isLabel ? FindLabel(statement) : -1);
  return statement;
}

const std::string& TKivReader::PreviousFile() const {
  static const std::string none;
  return previousFileSerial_ == loadSerial_ ? position_.FileName : none;
}

std::string TKivReader::CurrentLabel() const {
  return currentLabel_ >= 0 ? labels_[static_cast<size_t>(currentLabel_)].Name : std::string();
}

int32_t TKivReader::LineInLabel() const {
  if (currentLabel_ < 0) return 0;
  return currentLine_ - labels_[static_cast<size_t>(currentLabel_)].Line;
}

std::string TKivReader::LabelFile(std::string_view Label) const {
  const int32_t index = FindLabel(Label);
  return index >= 0 ? labels_[static_cast<size_t>(index)].File : std::string();
}

int32_t TKivReader::LabelFileLine(std::string_view Label) const {
  const int32_t index = FindLabel(Label);
  return index >= 0 ? labels_[static_cast<size_t>(index)].FileLine : -1;
}

std::string TKivReader::FormatError(std::string_view Label, int32_t LineOffset, int32_t Column) const {
  const int32_t index = FindLabel(Label);
  if (index < 0) return texts::kEndOfFile;
  const TKivLabel& label = labels_[static_cast<size_t>(index)];
  // Counted in 32 bits with wrap-around, as the position record holds them.
  const int32_t line =
      static_cast<int32_t>(static_cast<uint32_t>(label.FileLine) + static_cast<uint32_t>(LineOffset) + 1u);
  const std::string file(label.File);
  const std::string name(Label);
  const int size =
      std::snprintf(nullptr, 0, texts::kPositionFormat, file.c_str(), name.c_str(), line, Column);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), texts::kPositionFormat, file.c_str(), name.c_str(), line, Column);
  text.resize(static_cast<size_t>(size));
  return text;
}

std::string TKivReader::PositionText() const {
  return FormatError(CurrentLabel(), lineOffset_, column_);
}

bool TKivReader::AddRule(std::string_view Pattern, std::string_view Replacement, int32_t Kind) {
  rules_.Add(Pattern, Replacement, Kind);
  NoteLineRules();
  return true;
}

bool TKivReader::RemoveRule(std::string_view Pattern) {
  const bool removed = rules_.Remove(Pattern);
  NoteLineRules();
  return removed;
}

void TKivReader::ClearRules() {
  rules_.Clear();
  position_.TextLinePrefix.clear();
  position_.EmptyLinePrefix.clear();
  position_.RulesEnabled = 1;
  NoteLineRules();
}

void TKivReader::SetTextLinePrefix(std::string_view Text) {
  position_.TextLinePrefix = CutSjisText(Text, TKivReaderPosition::kMaxTextLength);
  NoteLineRules();
}

void TKivReader::SetEmptyLinePrefix(std::string_view Text) {
  position_.EmptyLinePrefix = CutSjisText(Text, TKivReaderPosition::kMaxTextLength);
  NoteLineRules();
}

}  // namespace kiv
