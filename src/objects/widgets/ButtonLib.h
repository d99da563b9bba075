// The button widget: a message window with a checked and a locked state,
// which the script thread sets on the system buttons every frame. The
// states change nothing else.
#pragma once
#include <cstdint>

#include "objects/widgets/MessageLib.h"

namespace kiv {

class TButtonLib : public TMessageLib {
 public:
  virtual void SetChecked(uint8_t flag) { Checked = flag; }
  virtual void SetLocked(uint8_t flag) { Locked = flag; }

  uint8_t Checked = 0;
  uint8_t Locked = 0;  // shown but refusing clicks
};

}  // namespace kiv
