// The script-facing video player, shared by both script threads. This one
// plays nothing: no video is ever loaded, and the operations below have
// nothing to act on.
#pragma once
#include <string>

namespace kiv {

class TKivDirectShowPlayer {
 public:
  virtual ~TKivDirectShowPlayer() = default;
  // 0 nothing loaded, 1 stopped, 2 playing.
  virtual int State() const { return 0; }
  // Stops and forgets the video.
  virtual void Clear() {}
  // The player's state as bytes, and back (kept while the screen mode
  // changes).
  virtual std::string SaveState() const { return std::string(); }
  virtual void LoadState(const std::string& /*state*/) {}
};

}  // namespace kiv
