// A host for the screens and the settings form: a sound front it is given,
// and script variables held in a map.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "screens/KivScreenHost.h"

namespace kiv::test {

struct TFakeScreenHost : TKivScreenHost {
  TSound* sound = nullptr;
  std::map<std::string, int32_t, std::less<>> variables;

  TInput* Input() override { return nullptr; }
  TSound* Sound() override { return sound; }
  TKivGraphic* Graphic() override { return nullptr; }
  TKivLogData* LogData() override { return nullptr; }
  uint32_t LockBits() override { return 0; }
  std::string LayoutName(TScreenLayout) override { return {}; }
  void DrawScene(bool, int32_t) override {}
  int32_t PollSystemKey(int32_t&) override { return 0; }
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
};

}  // namespace kiv::test
