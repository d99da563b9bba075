#include "graphics/dddd7.h"

#include <cstddef>

#include "platform/display.h"

namespace kiv {

TDDDD7::TDDDD7(platform::TDisplay* display) : display_(display) {}
TDDDD7::~TDDDD7() = default;

bool TDDDD7::TryInitialize() {
  initialized_ = false;
  if (!display_ || GameWidth <= 0 || GameHeight <= 0) return false;
  if (!display_->SetMode(FullScreen, GameWidth, GameHeight)) return false;
  BackBuffer.assign(std::size_t(GameWidth) * std::size_t(GameHeight), 0xFF000000u);
  initialized_ = true;
  return true;
}

bool TDDDD7::Flip() {
  if (!initialized_) return false;
  return display_->Present(BackBuffer.data(), GameWidth, GameHeight, GameWidth * 4);
}

}  // namespace kiv
