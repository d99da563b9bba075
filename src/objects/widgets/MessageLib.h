// The message window widget: its state (is it typing, is it waiting at a
// full text area), which the script thread reads, and the process-wide
// counter that holds back automatic advance while windows type. A window
// types no text, so it is always idle.
#pragma once
#include <cstdint>

#include "objects/widgets/ImageLib.h"

namespace kiv {

// Milliseconds that automatic advance still waits: message windows raise
// it while they type and at click waits; the running script thread counts
// it down by frame time and auto mode advances a click wait only at 0.
extern int32_t AutoPlayWaitCounter;
// The auto-play wait allowance a script sets and reads back: milliseconds
// that click waits without a time of their own give the auto mode.
extern int32_t AutoPlayWaitAllowance;

// Message window states.
enum TMessageState : int32_t {
  msIdle = 0,
  msTyping = 1,
  msWaitingFull = 2,  // the text area is full and waits for a click
};

class TMessageLib : public TImageLib {
 public:
  using TImageLib::TImageLib;
  // The window's state: msIdle, as the window types no text.
  virtual int32_t GetState() { return msIdle; }
};

}  // namespace kiv
