// The engine's side of the system screens for their tests: an input device
// fed by a fake window, a transition layer whose scene is a plain colour,
// and script variables, locks and switches the test sets.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/uInputDevice.h"
#include "screens/KivScreenHost.h"

namespace kiv::test {

class TFakeScreenHost : public TKivScreenHost {
 public:
  // The scene is Width x Height of SceneColor.
  TFakeScreenHost(int32_t Width, int32_t Height) { graphic.SetSize(Width, Height); }

  TInput* Input() override { return input; }
  TSound* Sound() override { return nullptr; }
  TKivGraphic* Graphic() override { return &graphic; }
  TKivLogData* LogData() override { return nullptr; }
  uint32_t LockBits() override { return lockBits; }
  std::string LayoutName(TScreenLayout screen) override { return layoutNames[screen]; }
  // The scene: one colour over the whole screen, rendered as the engine's
  // DrawScene ends with the layer's render.
  void DrawScene(bool, int32_t depthLimit) override {
    ++sceneDraws;
    TARGB8888CellDraw* c = graphic.Compositor();
    c->AddFillRect(sceneColor, 1, 0, 0, float(graphic.Width()), float(graphic.Height()), 0, 0);
    graphic.Render(false, depthLimit, 0, 0, 1, 1);
  }
  int32_t PollSystemKey(int32_t& parameter) override {
    parameter = 0;
    const int32_t action = systemKey;
    systemKey = 0;
    return action;
  }
  void ExecuteText(const std::string& text) override { executed.push_back(text); }
  bool ReadIntVariable(std::string_view name, int32_t& value) override {
    const auto it = variables.find(std::string(name));
    if (it == variables.end()) return false;
    value = it->second;
    return true;
  }
  bool WriteIntVariable(std::string_view name, int32_t value) override {
    const auto it = variables.find(std::string(name));
    if (it == variables.end()) return false;
    it->second = value;
    return true;
  }

  // The menu screen:
  bool SkipAllowedUnread() override { return skipUnread; }
  bool AutoAllowed() override { return autoAllowed; }
  bool SkipAllowed() override { return skipAllowed; }
  bool SceneReturnPossible() override { return sceneReturn; }
  bool SceneReturnFlag() override { return sceneReturnFlag; }
  bool SaveFileExists(const std::string& fileName) override { return saveFiles.count(fileName) != 0; }

  TInput* input = nullptr;
  TKivGraphic graphic;
  uint32_t sceneColor = 0xFF204060;
  int sceneDraws = 0;
  uint32_t lockBits = 0;
  std::map<TScreenLayout, std::string> layoutNames;
  int32_t systemKey = 0;  // answered by the next poll only
  std::vector<std::string> executed;
  std::map<std::string, int32_t> variables;
  bool skipUnread = true, autoAllowed = true, skipAllowed = true, sceneReturn = true, sceneReturnFlag = true;
  std::set<std::string> saveFiles;
};

}  // namespace kiv::test
