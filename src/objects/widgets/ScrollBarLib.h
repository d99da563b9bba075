// The scroll-bar widget: a thumb dragged along a track, reporting a value.
// A "bar" object owns one from its creation. It holds no pictures, input
// or state of its own.
#pragma once

namespace kiv {

class TImageScrollBar {
 public:
  virtual ~TImageScrollBar() = default;
};

}  // namespace kiv
