// A display for tests of presenting: no window, a fixed desktop, and the
// rows each present sent ({0, height} for a whole frame).
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace kiv::platform {

class TRowsDisplay : public TDisplay {
 public:
  std::vector<std::pair<int, int>> Sent;
  bool SetMode(bool, int w, int h) override { return width_ = w, height_ = h, true; }
  bool IsFullScreen() const override { return false; }
  int BufferWidth() const override { return width_; }
  int BufferHeight() const override { return height_; }
  void GetDesktopSize(int& w, int& h) const override { w = 1280, h = 1024; }
  std::vector<TDisplayMode> DisplayModes() const override { return {{1280, 1024, 32, 60}}; }
  bool Present(const uint32_t*, int, int h, int) override { return Sent.push_back({0, h}), true; }
  bool PresentRows(const uint32_t*, int, int, int, int top, int bottom) override {
    return Sent.push_back({top, bottom}), true;
  }

 private:
  int width_ = 0, height_ = 0;
};

}  // namespace kiv::platform
