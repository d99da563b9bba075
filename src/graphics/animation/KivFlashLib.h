// The script-facing Flash player, shared by both script threads. No Flash
// runtime exists here: nothing ever plays, so clearing, saving and loading
// its state have nothing to act on and no event is ever raised.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace kiv {

class TKivFlashLib {
 public:
  virtual ~TKivFlashLib() = default;
  virtual void Clear() {}
  virtual std::string SaveState() const { return std::string(); }
  virtual void LoadState(const std::string& /*state*/) {}
  // Raised with an event name and its argument.
  std::function<void(const std::string&, int32_t)> OnEvent;
};

}  // namespace kiv
