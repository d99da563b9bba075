// The engine object's side of the system screens' host interface: each
// call goes to the engine's services or to `GameThread`.
#pragma once
#include "screens/KivScreenHost.h"

namespace kiv {

class TKivSystem;
class TKivScript;

class TKivSystemScreenHost : public TKivScreenHost {
 public:
  explicit TKivSystemScreenHost(TKivSystem& system) : system_(system) {}

  TInput* Input() override;
  TSound* Sound() override;
  TKivGraphic* Graphic() override;
  TKivLogData* LogData() override;
  // Without a game thread (before set-up): every lock set, no layout
  // names, nothing drawn or run, no key action and no variables.
  uint32_t LockBits() override;
  std::string LayoutName(TScreenLayout screen) override;
  void DrawScene(bool waitIcons, int32_t depthLimit) override;
  int32_t PollSystemKey(int32_t& parameter) override;
  void ExecuteText(const std::string& text) override;
  bool ReadIntVariable(std::string_view name, int32_t& value) override;
  bool WriteIntVariable(std::string_view name, int32_t value) override;

  // The save and load screens and the quick-load form:
  bool ReadSaveHeader(const std::string& file, TSaveFileHeader& header) override;
  bool ReadSaveThumbnail(const std::string& file, TARGB8888& image) override;
  bool SwapSaveFiles(const std::string& a, const std::string& b) override;
  bool DeleteSaveFile(const std::string& file) override;
  std::string ShowQuickLoadForm() override;
  // The menu screen: without a game thread nothing is allowed and no save
  // file is there.
  bool SkipAllowedUnread() override;
  bool AutoAllowed() override;
  bool SkipAllowed() override;
  bool SceneReturnPossible() override;
  bool SceneReturnFlag() override;
  bool SaveFileExists(const std::string& fileName) override;

 private:
  TKivScript* Thread() const;
  TKivSystem& system_;
};

}  // namespace kiv
