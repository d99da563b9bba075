// A screen host for the screens' tests and the settings form's: no thread,
// no pictures; a sound front it is given; script variables held in a map;
// save files are small texts on the disk ("time|colour|text1|...|text5") whose header
// and thumbnail it reads, and swaps and deletes act on the real files.
#pragma once
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/save/KivSaveSwap.h"
#include "graphics/image/ARGB8888Lib.h"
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

// Answers the screens from the disk: headers and thumbnails from the fake
// save files, swaps and deletes on the real files.
class TFakeScreenHost : public TKivScreenHost {
 public:
  TInput* input = nullptr;
  TSound* sound = nullptr;
  std::map<std::string, int32_t, std::less<>> variables;
  std::string quickLoadAnswer;
  int quickLoadShown = 0;
  std::string saveLayout, loadLayout;

  TInput* Input() override { return input; }
  TSound* Sound() override { return sound; }
  TKivGraphic* Graphic() override { return nullptr; }
  TKivLogData* LogData() override { return nullptr; }
  uint32_t LockBits() override { return 0; }
  std::string LayoutName(TScreenLayout screen) override {
    return screen == TScreenLayout::Save ? saveLayout : screen == TScreenLayout::Load ? loadLayout : "";
  }
  void DrawScene(bool, int32_t) override {}
  int32_t PollSystemKey(int32_t& parameter) override {
    parameter = 0;
    return 0;
  }
  void ExecuteText(const std::string&) override {}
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
  bool ReadSaveThumbnail(const std::string& file, TARGB8888& image) override {
    std::vector<std::string> parts;
    if (!Parts(file, parts)) return false;
    image.SetSize(4, 4);
    image.FillRect(0, 0, 4, 4, static_cast<uint32_t>(std::stoul(parts[1])));
    return true;
  }
  bool SwapSaveFiles(const std::string& a, const std::string& b) override { return kiv::SwapSaveFiles(a, b); }
  bool DeleteSaveFile(const std::string& file) override { return platform::DeleteGameFile(file); }
  std::string ShowQuickLoadForm() override {
    ++quickLoadShown;
    return quickLoadAnswer;
  }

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
