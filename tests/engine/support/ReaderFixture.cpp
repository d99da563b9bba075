/*
 * Gives each reader test its own program folder and an empty error log, restores the earlier
 * program folder and working directory afterwards, and helps read every statement and check logged
 * load errors.
 */
#include "engine/support/ReaderFixture.h"

#include <algorithm>

#include "engine/texts/EngineTexts.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"
#include "platform/files.h"

namespace kiv::test {

void TReaderFixture::SetUp() {
  savedProgramFolder_ = platform::ProgramFolder();
  savedCurrentFolder_ = std::filesystem::current_path();
  platform::SetProgramFolder(folder_.Path());
  ClearErrorLog();
  // Cleared with the log, so an error left by an earlier test does not show in this one.
  ErrorPending = false;
}

void TReaderFixture::TearDown() {
  ClearErrorLog();
  ErrorPending = false;
  platform::SetProgramFolder(savedProgramFolder_);
  std::filesystem::current_path(savedCurrentFolder_);
}

std::vector<std::string> TReaderFixture::ReadAll(TKivReader& Reader) {
  std::vector<std::string> statements;
  // Each read moves on by at least one byte or one line; the cap only
  // keeps a broken reader from hanging the test.
  for (int guard = 0; guard < 100000 && !Reader.AtEnd(); ++guard) {
    std::string statement = Reader.ReadStatement();
    if (!statement.empty()) statements.push_back(std::move(statement));
  }
  return statements;
}

std::string TReaderFixture::LoadError(std::string_view Message, std::string_view Name) {
  // Joins "[ERROR]:", the script-load text, the message and the name with no separators; with Name
  // empty the line ends at the message.
  std::string line = "[ERROR]:";
  line.append(reader_texts::kScriptLoad);
  line.append(Message);
  line.append(Name);
  return line;
}

bool TReaderFixture::Logged(const std::string& Line) {
  const std::vector<std::string> lines = ErrorLogLines();
  return std::find(lines.begin(), lines.end(), Line) != lines.end();
}

}  // namespace kiv::test
