// The scroll-bar widget: a thumb dragged along a track, reporting a value.
// Its pictures, input and saved state arrive with the widget's own work; a
// "bar" object owns one from its creation.
#pragma once

namespace kiv {

class TImageScrollBar {
 public:
  virtual ~TImageScrollBar() = default;
};

}  // namespace kiv
