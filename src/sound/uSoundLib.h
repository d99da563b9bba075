// The sound front owned by the engine: every channel of music, voices and
// effects, and whether sound is output at all.
#pragma once

namespace kiv {

class TSound {
 public:
  virtual ~TSound() = default;
  // Output on or off (off while the engine is inactive).
  virtual void SetEnabled(bool enabled) { Enabled = enabled; }
  // Stops and empties every channel.
  virtual void ClearAll() {}

  bool Enabled = true;
};

}  // namespace kiv
