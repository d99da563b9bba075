// The image widget behind image, message, button, cursor and system objects
// and the script thread's two wait icons: its reset, its per-frame update
// and draw, its motions by name and its four user integers and texts. A
// widget holds no animation: it has no motions and draws nothing.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

class TARGB8888CellDraw;

class TImageLib {
 public:
  static constexpr int32_t kUserCount = 4;

  virtual ~TImageLib() = default;

  // Back to a new widget's state. Does nothing: the widget keeps no state
  // but its user values, which a reset keeps.
  virtual void Reset() {}
  // One frame of ms milliseconds. Does nothing: the widget has no
  // animation to advance.
  virtual void Update(int32_t /*kindMask*/, int32_t /*ms*/) {}
  // Queues the picture on the compositor; the offset, zooms and angle are
  // the owner's transform. Queues nothing: the widget has no picture.
  virtual void Draw(TARGB8888CellDraw* /*compositor*/, int32_t /*passMask*/, float /*offsetX*/,
                    float /*offsetY*/, float /*zoomX*/, float /*zoomY*/, float /*angle*/) {}

  // The index of the motion of that name, -1 when the animation has none
  // (always -1: the widget holds no animation).
  virtual int32_t FindMotion(std::string_view /*name*/) { return -1; }
  // Plays the motion of that name; a name the animation lacks changes
  // nothing, and so does every name here: the widget holds no animation.
  virtual void SetMotionByName(std::string_view /*name*/, bool /*force*/) {}

  // The user values a button wait and the system buttons read.
  int32_t UserInt(int32_t index) const { return InRange(index) ? userInts_[size_t(index)] : 0; }
  const std::string& UserText(int32_t index) const;
  void SetUserInt(int32_t index, int32_t value) {
    if (InRange(index)) userInts_[size_t(index)] = value;
  }
  // Texts keep at most 63 bytes.
  void SetUserText(int32_t index, std::string_view text);

 private:
  static bool InRange(int32_t index) { return index >= 0 && index < kUserCount; }

  std::array<int32_t, kUserCount> userInts_{};
  std::array<std::string, kUserCount> userTexts_;
};

}  // namespace kiv
