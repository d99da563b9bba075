/*
 * Puts the game screen on the display: TryInitialize sets the display mode, fills a GameWidth x
 * GameHeight buffer with opaque black and wraps it as a 32-bit ARGB surface that copies lock and
 * write into. Flip then hands that buffer to the display, and refuses until an initialization has
 * succeeded.
 */
#include "graphics/dddd7.h"

#include <cstddef>

#include "platform/display.h"

namespace kiv {

TDDDDGenSurface::TDDDDGenSurface(uint8_t* Pixels, int32_t Width, int32_t Height, int32_t Pitch) {
  desc_.Width = Width;
  desc_.Height = Height;
  desc_.Pitch = Pitch;
  desc_.Surface = Pixels;
  desc_.BitCount = 32;
  desc_.ABitMask = 0xFF000000u;
  desc_.RBitMask = 0x00FF0000u;
  desc_.GBitMask = 0x0000FF00u;
  desc_.BBitMask = 0x000000FFu;
}

bool TDDDDGenSurface::Lock(TSurfaceDesc& Desc) {
  if (!desc_.Surface) return false;
  Desc = desc_;
  locked_ = true;
  return true;
}

TDDDD7::TDDDD7(platform::TDisplay* display) : display_(display) {}
TDDDD7::~TDDDD7() = default;

bool TDDDD7::TryInitialize() {
  // Cleared before anything can fail, so a failed retry leaves Flip refusing and no surface
  // pointing into a buffer that assign may move.
  initialized_ = false;
  BackSurface.reset();
  if (!display_ || GameWidth <= 0 || GameHeight <= 0) return false;
  if (!display_->SetMode(FullScreen, GameWidth, GameHeight)) return false;
  BackBuffer.assign(std::size_t(GameWidth) * std::size_t(GameHeight), 0xFF000000u);
  BackSurface = std::make_unique<TDDDDGenSurface>(reinterpret_cast<uint8_t*>(BackBuffer.data()), GameWidth,
                                                  GameHeight, GameWidth * 4);
  initialized_ = true;
  return true;
}

bool TDDDD7::Flip() {
  if (!initialized_) return false;
  return display_->Present(BackBuffer.data(), GameWidth, GameHeight, GameWidth * 4);
}

}  // namespace kiv
