// What a script thread answers to the parts it installed hooks in (the
// reader, the path resolver), the command texts the system screens hand it,
// and its folder of save files (the system data is read and written by
// engine/save/KivScript_Saving.cpp).
#include <string>
#include <string_view>

#include "engine/reader/KivReaderLib.h"
#include "engine/reader/KivReader_Text.h"
#include "engine/thread/KivScriptLib.h"
#include "foundation/PackLib.h"
#include "foundation/uMisc_SjisScan.h"
#include "objects/input/KivLabelLog.h"
#include "platform/files.h"

namespace kiv {

bool CreateSaveDirectory() {
  return platform::GameFolderExists(TKivScript::kSaveFolder) ||
         platform::CreateGameFolders(TKivScript::kSaveFolder);
}

void TKivScript::ExecuteText(const std::string& text) {
  // Cut the way the reader cuts a script line: comments and tabs go, a
  // statement runs from a "\" to the next one outside quotes and braces,
  // and only its ends are trimmed, so that quoted texts keep their blanks
  // and backslashes. Text before a line's first statement is ignored.
  bool inBlockComment = false;
  ForEachScriptLine(text, [&](std::string_view line) {
    const std::string stripped = StripScriptComments(line, inBlockComment);
    const std::string_view all = stripped;
    TSjisNesting nesting;
    size_t from = SjisScan(all, 0, [&](char c, size_t) {
      if (c == '\\' && nesting.Braces == 0 && !nesting.InQuote) return true;
      nesting.StatementStep(c);
      return false;
    });
    while (from < all.size()) {
      const size_t end = FindStatementEnd(all, from);
      const std::string_view statement = TrimScriptText(all.substr(from, end - from));
      if (statement.size() > 1) ExecuteLine(statement);
      from = end;
    }
  });
}

void TKivScript::OnLabelPassed(const std::string& label, int32_t line) {
  TLabelLog* log = services_.ReadTextLog;
  if (!log || logSwitches_.ReadTextOff) return;
  // A line read before under a label read again (a loop, a subroutine
  // called for every text) changes nothing in the log: the log is asked
  // only for lines past the highest one it is known to hold.
  TReadLine* known = KnownReadLine(*log, label);
  if (known && line <= known->Line) return;
  // New text ends skipping over read text.
  const bool stored = log->SetValue(label, line, false);
  // Stored, or the log holds the line or more already, or it takes no more
  // (full, or a key it cannot hold): asked again, it would do nothing.
  NoteReadLine(known, label, line);
  if (stored && state_.Mode == smSkipRead) CancelAutoSkip(true);
}

TKivScript::TReadLine* TKivScript::KnownReadLine(const TLabelLog& log, const std::string& label) {
  // What was learnt holds while the log is the same one and its values
  // only rose (another thread's stores only raise them).
  if (&log != readLinesLog_ || log.Serial() != readLinesSerial_) {
    for (TReadLine& known : readLines_) known.Key.clear();
    readLinesLog_ = &log;
    readLinesSerial_ = log.Serial();
    return nullptr;
  }
  for (TReadLine& known : readLines_)
    if (!known.Key.empty() && known.Key == label) return &known;
  return nullptr;
}

void TKivScript::NoteReadLine(TReadLine* known, const std::string& label, int32_t line) {
  if (!known) {
    known = &readLines_[readLinesNext_];
    readLinesNext_ = (readLinesNext_ + 1) % readLines_.size();
    known->Key = label;
  }
  known->Line = line;
}

void TKivScript::LabelPassed(void* thread, const std::string& label, int32_t line) {
  static_cast<TKivScript*>(thread)->OnLabelPassed(label, line);
}

bool TKivScript::ArchiveFileExists(const std::string& name) {
  return !ResolveDataFileName(name).empty();
}

void TKivScript::OnFileUsed(const std::string& name) {
  if (name.empty() || !services_.FileUseLog || logSwitches_.FileUseOff) return;
  CountFileUse(*services_.FileUseLog, name, logSwitches_.FileUsePrefixes);
}

std::string TKivScript::CurrentScriptFolder() const {
  if (!parts_.Reader) return std::string();
  const std::string label = parts_.Reader->CurrentLabel();
  if (label.empty()) return std::string();
  const std::string file = parts_.Reader->LabelFile(label);
  // The last backslash of its own (a two-byte character's second byte is
  // no separator).
  size_t folderEnd = 0;
  SjisScan(file, 0, [&](char c, size_t pos) {
    if (c == '\\') folderEnd = pos + 1;
    return false;
  });
  return file.substr(0, folderEnd);
}

}  // namespace kiv
