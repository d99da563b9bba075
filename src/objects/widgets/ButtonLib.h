// The button widget. The script thread sets the checked and locked states
// of the system buttons every frame; their looks, clicks and hooks arrive
// with the widget.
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
