// The key bindings of a script thread: key queries of the input device
// bound to system action words ("click", "menu", "skip", "custom" ...). The
// thread asks once a frame which binding fired and turns its word into an
// action. Bindings are made by the script ("skey" object); the engine has
// none of its own.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class TInput;

// One binding.
struct TSystemKeyData {
  int32_t KeyQuery = 0;
  std::string ActionWord;
  std::string Text;       // handed to the action (the label of "custom")
  std::string Parameter;  // a decimal integer handed to the action
  std::string Spare;      // kept and saved; scripts leave it empty
};

class TKivSystemKey {
 public:
  // The device is not owned; without one no binding fires.
  explicit TKivSystemKey(TInput* input) : input_(input) {}

  // Appends a binding unless one with the same key query exists.
  void Add(int32_t keyQuery, std::string_view actionWord, std::string_view text, std::string_view parameter,
           std::string_view spare = {});
  // Deletes every binding and unlocks.
  void Clear();
  // The first binding, in the order of adding, whose key query the device
  // accepts now; nullptr when none fires or while locked.
  const TSystemKeyData* FindTriggered() const;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  int32_t IndexOfKey(int32_t keyQuery) const;

  // While set no binding fires.
  uint8_t Locked = 0;

 private:
  TInput* input_;
  std::vector<TSystemKeyData> items_;
};

}  // namespace kiv
