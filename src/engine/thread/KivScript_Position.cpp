// Where an error happened: the lines the thread adds to the error log after
// a statement logged one.
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/reader/KivReaderLib.h"
#include "engine/texts/EngineTexts.h"
#include "engine/thread/KivScriptLib.h"
#include "engine/thread/KivScriptPosition.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/uMisc_Sjis.h"
#include "platform/files.h"

namespace kiv {

namespace {

// Loose data folders "GameData\Data0" .. "GameData\Data15" beside the
// program hold the scripts as their author wrote them.
constexpr int32_t kLooseFolderCount = 16;

// Which of the loose data folders (bit N for "GameData\DataN") the program
// folder has. They are looked up once per program folder and run, not at
// every error: most games have none, and a script that logs an error each
// frame would otherwise probe the disk sixteen times a frame.
struct TLooseFolders {
  std::filesystem::path knownFolder;
  uint32_t folders = 0;
};
TLooseFolders gLooseFolders;

uint32_t LooseFolders() {
  TLooseFolders& loose = gLooseFolders;
  const std::filesystem::path& programFolder = platform::ProgramFolder();
  if (loose.knownFolder.empty() || loose.knownFolder != programFolder) {
    loose.folders = 0;
    if (platform::GameFolderExists("GameData"))
      for (int32_t n = 0; n < kLooseFolderCount; ++n)
        if (platform::GameFolderExists("GameData\\Data" + std::to_string(n))) loose.folders |= 1u << n;
    loose.knownFolder = programFolder;
  }
  return loose.folders;
}

}  // namespace

void ForgetLooseDataFolders() {
  gLooseFolders = {};
}

void TKivScript::ReportPosition() {
  ++positionReports_;
  AppendErrorLogLine("");
  AppendErrorLogLine(std::string(script_texts::kThreadNameLine) + name_);
  std::string path, line;
  SourcePosition(path, line);
  std::string position(path.size() + line.size() + 16, '\0');
  const int size = std::snprintf(position.data(), position.size(), script_texts::kFilePositionFormat,
                                 path.c_str(), line.c_str());
  position.resize(size > 0 ? size_t(size) : 0);
  AppendErrorLogLine(std::string(script_texts::kFilePositionLine) + position);
  AppendErrorLogLine(std::string(script_texts::kDetailedPositionLine) + PositionText());
}

void TKivScript::SourcePosition(std::string& path, std::string& line) {
  path.clear();
  line.clear();
  if (!parts_.Reader) return;
  std::string file = parts_.Reader->CurrentFile();
  std::string label = parts_.Reader->CurrentLabel();
  int32_t lineInLabel = parts_.Reader->LineInLabel();
  if (!SjisSameText(parts_.Reader->LabelFile(label), file)) {
    // The current label lies in an included file: take the innermost block
    // of the routine whose label lies in the script file itself.
    bool found = false;
    if (const TScriptRoutine* routine = CurrentRoutine()) {
      for (int32_t i = routine->Count() - 1; i >= 0 && !found; --i) {
        const TScriptBlock* block = routine->Block(i);
        if (!block->Label.empty() && SjisSameText(parts_.Reader->LabelFile(block->Label), file)) {
          label = block->Label;
          lineInLabel = block->LineOffset;
          found = true;
        }
      }
    }
    // No block leads back to the script file: name the included file that
    // holds the line.
    if (!found) file = parts_.Reader->LabelFile(label);
  }
  if (file.empty()) return;
  const int32_t labelLine = parts_.Reader->LabelFileLine(label);
  if (labelLine < 0) return;
  const uint32_t looseFolders = LooseFolders();
  for (int32_t n = kLooseFolderCount - 1; n >= 0; --n) {
    if (!(looseFolders & (1u << n))) continue;
    std::string candidate = "GameData\\Data" + std::to_string(n) + "\\" + file;
    if (!platform::GameFileExists(candidate)) continue;
    path = std::move(candidate);
    line = std::to_string(labelLine + lineInLabel + 1);
    return;
  }
}

}  // namespace kiv
