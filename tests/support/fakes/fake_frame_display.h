// A display that keeps the frame it shows in memory of its own, as the
// window's streaming texture does: writers lock rows and write them in
// place. It records each lock and each show, and leaves slack after every
// row so that a writer that ignores the pitch is caught.
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "support/fakes/fake_rows_display.h"

namespace kiv::platform {

class TFrameMemoryDisplay : public TRowsDisplay {
 public:
  static constexpr int kSlack = 12;
  using TRows = std::vector<std::pair<int, int>>;
  TRows Locks, Shown;
  int Width = 0, Height = 0, Depth = 0;
  std::vector<uint8_t> Memory;
  bool Held = false;  // the memory holds the last frame shown

  static int BytesPerPixel(int depth) { return depth == 32 ? 4 : depth == 24 ? 3 : 2; }
  int Pitch() const { return Width * BytesPerPixel(Depth) + kSlack; }

  bool LockRows(int width, int height, int depth, int top, int bottom, uint8_t*& pixels, int& pitch) override {
    if (locked_ || width <= 0 || top < 0 || bottom > height || top >= bottom) return false;
    if (width != Width || height != Height || depth != Depth) {
      // A new frame starts black, with slack marked to see stray writes.
      Width = width, Height = height, Depth = depth;
      Memory.assign(size_t(Pitch()) * size_t(height), 0);
      for (int y = 0; y < height; ++y)
        std::memset(Memory.data() + size_t(y) * Pitch() + size_t(width) * BytesPerPixel(depth), 0xEE, kSlack);
      Held = false;
    }
    Locks.push_back({top, bottom});
    locked_ = true;
    pixels = Memory.data() + size_t(top) * size_t(Pitch());
    pitch = Pitch();
    return true;
  }
  void UnlockRows() override { locked_ = false; }
  bool HoldsFrame(int width, int height, int depth) const override {
    return Held && width == Width && height == Height && depth == Depth;
  }
  bool ShowRows(int top, int bottom) override {
    if (locked_) return false;
    Shown.push_back({top, bottom});
    Held = true;
    return true;
  }

  // A pixel of the memory: 32 bits as stored, or the 16 bits at x, y.
  uint32_t Pixel(int x, int y) const {
    uint32_t value = 0;
    std::memcpy(&value, Memory.data() + size_t(y) * Pitch() + size_t(x) * BytesPerPixel(Depth),
                size_t(BytesPerPixel(Depth)));
    return value;
  }
  // Whether every row's slack is untouched.
  bool SlackIntact() const {
    for (int y = 0; y < Height; ++y)
      for (int i = 0; i < kSlack; ++i)
        if (Memory[size_t(y) * Pitch() + size_t(Width) * BytesPerPixel(Depth) + i] != 0xEE) return false;
    return true;
  }

 private:
  bool locked_ = false;
};

}  // namespace kiv::platform
