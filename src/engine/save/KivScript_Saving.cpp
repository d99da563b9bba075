// A script thread's requests to save and load: the game save, the staged
// load and its commit, the scene's thumbnail and the system data. The
// thread's class declares them; they are defined here, with the save code
// they hand over to, so that the thread never includes the save layer
// above it.
#include <memory>
#include <string>
#include <utility>

#include "engine/save/KivSaveGame.h"
#include "engine/save/KivSystemData.h"
#include "engine/thread/KivScriptLib.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

void TKivScript::TGameStageDelete::operator()(TGameStage* stage) const noexcept {
  delete stage;
}

bool TKivScript::SaveGame(const std::string& fileName, bool compress) {
  return SaveGameFile(*this, fileName, compress);
}
bool TKivScript::LoadGame(const std::string& fileName) {
  if (fileName.empty() || !SaveFileExists(fileName)) return false;
  WriteSystemData(kSystemDataFile);
  std::unique_ptr<TGameStage> stage = StageGameFile(*this, fileName);
  if (!stage) return false;
  pendingLoad_.reset(stage.release());
  answerLoad_ = false;
  if (executeDepth_ == 0) CommitPendingLoad();
  return true;
}
void TKivScript::CommitPendingLoad() {
  if (!pendingLoad_ || executeDepth_ != 0) return;
  const auto stage = std::move(pendingLoad_);
  const bool answer = answerLoad_;
  answerLoad_ = false;
  CommitGameStage(*this, *stage);
  if (answer) {
    ClearResults();
    SetIntVariable("ResultInt", 0, 1);
  }
}
std::unique_ptr<TARGB8888> TKivScript::CapturePicture(int32_t width, int32_t height) {
  return CaptureScene(*this, width, height);
}

bool TKivScript::ReadSystemData(const std::string& fileName) {
  return ReadSystemDataFile(*this, fileName);
}
bool TKivScript::WriteSystemData(const std::string& fileName, bool keepBackup) {
  return WriteSystemDataFile(*this, fileName, keepBackup);
}

}  // namespace kiv
