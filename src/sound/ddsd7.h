// The DirectSound component of the main window: the sound device the sound
// front plays through.
#pragma once

namespace kiv {

class TDDSD7 {
 public:
  virtual ~TDDSD7() = default;
  // Opens the device. Having no sound device is no failure: the program
  // then plays to a device that only consumes the sound. Does nothing and
  // succeeds until the sound device layer is built.
  virtual bool Initialize() { return true; }
};

}  // namespace kiv
