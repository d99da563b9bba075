// A clipboard held in memory, in use for the life of the object: text as
// Shift-JIS, a picture as its pixels.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace kiv::test {

class TFakeClipboard final : public platform::TClipboard {
 public:
  TFakeClipboard() { platform::SetClipboard(this); }
  ~TFakeClipboard() override { platform::SetClipboard(nullptr); }
  TFakeClipboard(const TFakeClipboard&) = delete;
  TFakeClipboard& operator=(const TFakeClipboard&) = delete;

  bool SetText(std::string_view sjis) override {
    text = std::string(sjis);
    return true;
  }
  bool HasText() override { return text.has_value(); }
  std::string Text() override { return text.value_or(std::string()); }
  bool HasImage() override { return imageWidth > 0; }
  bool SetImage(int32_t width, int32_t height, const uint32_t* pixels) override {
    if (width <= 0 || height <= 0) return false;
    imageWidth = width;
    imageHeight = height;
    image.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    return true;
  }

  std::optional<std::string> text;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  std::vector<uint32_t> image;
};

}  // namespace kiv::test
