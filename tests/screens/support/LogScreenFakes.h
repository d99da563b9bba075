// What the message-log screen's tests and fuzz target run it on: a host
// over a real input device, sound front, transition layer and message log,
// whose scene is one coloured rectangle; and the layout, pictures and voice
// it reads, served from memory as data files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/KivGraphicLib.h"
#include "screens/KivScreenHost.h"

namespace kiv::test {

class TLogScreenHost : public TKivScreenHost {
 public:
  // The colour of the scene DrawScene draws.
  static constexpr uint32_t kSceneColor = 0xFF204080;

  TInput* Input() override { return input; }
  TSound* Sound() override { return sound; }
  TKivGraphic* Graphic() override { return graphic; }
  TKivLogData* LogData() override { return log; }
  uint32_t LockBits() override { return 0; }
  std::string LayoutName(TScreenLayout screen) override {
    return screen == TScreenLayout::Log ? logLayout : std::string();
  }
  void DrawScene(bool, int32_t) override {
    ++scenes;
    if (!graphic) return;
    TARGB8888CellDraw* c = graphic->Compositor();
    c->AddFillRect(kSceneColor, 1, 0, 0, float(graphic->Width()), float(graphic->Height()), 0, 0);
    c->Render(0xFF000000, false, 0, 0, 1, 1, 65536);
  }
  int32_t PollSystemKey(int32_t& parameter) override {
    parameter = 0;
    return 0;
  }
  void ExecuteText(const std::string&) override {}
  bool ReadIntVariable(std::string_view, int32_t&) override { return false; }
  bool WriteIntVariable(std::string_view, int32_t) override { return false; }
  // The log shows no save files.
  bool ReadSaveHeader(const std::string&, TSaveFileHeader&) override { return false; }
  bool ReadSaveThumbnail(const std::string&, TARGB8888&) override { return false; }
  bool SwapSaveFiles(const std::string&, const std::string&) override { return false; }
  bool DeleteSaveFile(const std::string&) override { return false; }
  std::string ShowQuickLoadForm() override { return {}; }
  // Nor the menu's switches.
  bool SkipAllowedUnread() override { return false; }
  bool AutoAllowed() override { return false; }
  bool SkipAllowed() override { return false; }
  bool SceneReturnPossible() override { return false; }
  bool SceneReturnFlag() override { return false; }
  bool SaveFileExists(const std::string&) override { return false; }

  TInput* input = nullptr;
  TSound* sound = nullptr;
  TKivGraphic* graphic = nullptr;
  TKivLogData* log = nullptr;
  std::string logLayout;
  int scenes = 0;
};

}  // namespace kiv::test
