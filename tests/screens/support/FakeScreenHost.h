// The engine's side of the system screens and the settings form for their
// tests: an input device fed by a fake window, a sound front it is given, a
// transition layer whose scene is a plain colour, and script variables,
// locks and switches the test sets. Save files are small texts on the disk
// ("time|colour|text1|...|text5") whose header and thumbnail it reads;
// swaps and deletes act on the real files.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/save/KivSaveSwap.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/uInputDevice.h"
#include "platform/files.h"
#include "screens/KivScreenHost.h"

namespace kiv::test {

// A save file of this test: "time|colour|text1|text2|text3|text4|text5".
inline std::string FakeSave(double time, uint32_t colour, const std::string& name) {
  std::ostringstream out;
  out.precision(17);
  out << time << "|" << colour << "|" << name << "|b|c|d|e";
  return out.str();
}

class TFakeScreenHost : public TKivScreenHost {
 public:
  // The scene is Width x Height of SceneColor.
  explicit TFakeScreenHost(int32_t Width = 800, int32_t Height = 600) { graphic.SetSize(Width, Height); }

  TInput* Input() override { return input; }
  TSound* Sound() override { return sound; }
  TKivGraphic* Graphic() override { return &graphic; }
  TKivLogData* LogData() override { return nullptr; }
  uint32_t LockBits() override { return lockBits; }
  std::string LayoutName(TScreenLayout screen) override {
    if (screen == TScreenLayout::Save && !saveLayout.empty()) return saveLayout;
    if (screen == TScreenLayout::Load && !loadLayout.empty()) return loadLayout;
    return layoutNames[screen];
  }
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
    const auto it = variables.find(name);
    if (it == variables.end()) return false;
    value = it->second;
    return true;
  }
  bool WriteIntVariable(std::string_view name, int32_t value) override {
    const auto it = variables.find(name);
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

  // The save and load screens and the quick-load form:
  bool ReadSaveHeader(const std::string& file, TSaveFileHeader& header) override {
    std::vector<std::string> parts;
    if (!Parts(file, parts)) return false;
    header.Time = std::stod(parts[0]);
    for (int i = 0; i < 5; ++i) header.Texts[i] = parts[size_t(i) + 2];
    // Day 45000 + the fraction: 2023-03-15 plus hours of the fraction.
    header.Year = 2023, header.Month = 3, header.Day = 15;
    header.Hour = static_cast<int32_t>((header.Time - int64_t(header.Time)) * 24);
    header.Minute = 7, header.Second = 9;
    return true;
  }
  // The size of every save's thumbnail.
  int32_t thumbnailWidth = 4, thumbnailHeight = 4;
  bool ReadSaveThumbnail(const std::string& file, TARGB8888& image) override {
    std::vector<std::string> parts;
    if (!Parts(file, parts)) return false;
    image.SetSize(thumbnailWidth, thumbnailHeight);
    image.FillRect(0, 0, thumbnailWidth, thumbnailHeight, static_cast<uint32_t>(std::stoul(parts[1])));
    return true;
  }
  bool SwapSaveFiles(const std::string& a, const std::string& b) override { return kiv::SwapSaveFiles(a, b); }
  bool DeleteSaveFile(const std::string& file) override { return platform::DeleteGameFile(file); }
  std::string ShowQuickLoadForm() override {
    ++quickLoadShown;
    return quickLoadAnswer;
  }

  TInput* input = nullptr;
  TSound* sound = nullptr;
  TKivGraphic graphic;
  uint32_t sceneColor = 0xFF204060;
  int sceneDraws = 0;
  uint32_t lockBits = 0;
  std::map<TScreenLayout, std::string> layoutNames;
  int32_t systemKey = 0;  // answered by the next poll only
  std::vector<std::string> executed;
  std::map<std::string, int32_t, std::less<>> variables;
  bool skipUnread = true, autoAllowed = true, skipAllowed = true, sceneReturn = true, sceneReturnFlag = true;
  std::set<std::string> saveFiles;
  std::string saveLayout, loadLayout;
  std::string quickLoadAnswer;
  int quickLoadShown = 0;

 private:
  static bool Parts(const std::string& file, std::vector<std::string>& parts) {
    std::string bytes;
    if (!platform::ReadGameFile(file, bytes)) return false;
    std::stringstream in(bytes);
    for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
    return parts.size() == 7;
  }
};

}  // namespace kiv::test
