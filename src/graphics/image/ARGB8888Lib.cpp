/*
 * Implements the image's storage and bookkeeping and the shared colour helpers. An image owns at
 * most one bitmap in own_, may show a borrowed one through attached_, and draws through active_,
 * which points at the attached bitmap when there is one, else at the own one. Clear, SetSize,
 * Assign, AssignBitmap and SwapPixels each give the image a fresh serial from the process-wide
 * 24-bit ChangeCounter, so a changed serial marks new contents. The alpha-in-use flag is
 * recomputed by scanning the own bitmap, except in Assign, which copies it from the source.
 */
#include "graphics/image/ARGB8888Lib.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace kiv {

int32_t ChangeCounter = 0;
uint8_t InterlaceDrawing = 0;
int32_t FrameParity = 0;

int32_t NextChangeSerial() {
  const int32_t serial = ChangeCounter;
  ChangeCounter = (ChangeCounter + 1) & 0xFFFFFF;
  return serial;
}

void ToggleFrameParity() {
  // The AND keeps the result at 0 or 1 whatever value it held before; RowIsDrawn compares it with
  // a row's low bit.
  FrameParity = (FrameParity + 1) & 1;
}

bool HasMMX() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // CPUID leaf 1 reports feature flags in EDX, where bit 23 is MMX; a processor without that leaf
  // answers false.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (edx & (1u << 23)) != 0;
#else
  // Other processors run the portable pixel loops.
  return true;
#endif
}

TARGB8888::TARGB8888() : changeSerial_(NextChangeSerial()) {}

TARGB8888::~TARGB8888() {
  // Clear frees only the own bitmap; the attached one is dropped without being freed, since it is
  // not owned.
  Clear();
}

void TARGB8888::Clear() {
  own_.reset();
  attached_ = nullptr;
  active_ = nullptr;
  FrameHook = nullptr;
  HasAlphaHook = nullptr;
  changeSerial_ = NextChangeSerial();
  // With own_ gone there is nothing to scan, so this sets the flag to 1, meaning alpha is in use.
  UpdateAlphaInUse();
}

void TARGB8888::SetSize(int32_t Width, int32_t Height, size_t PageOffset) {
  Clear();
  own_ = std::make_unique<TBitmap>(Width, Height, TPixelFormat::pf32bit, PageOffset);
  active_ = own_.get();
  // The new pixels are all 0, so the scan finds alpha 0 and leaves the flag at 1.
  UpdateAlphaInUse();
}

void TARGB8888::Assign(const TARGB8888* Source) {
  if (!Source) return;
  // Copy first: the source may be this image, which Clear empties.
  std::unique_ptr<TBitmap> copy;
  if (Source->active_) copy = std::make_unique<TBitmap>(*Source->active_);
  // Read before Clear because Clear drops this image's hooks, and Source may be this image
  // answering through such a hook.
  const bool sourceAlpha = Source->HasAlpha();
  Clear();
  own_ = std::move(copy);
  active_ = own_.get();
  alphaInUse_ = sourceAlpha ? 1 : 0;
}

void TARGB8888::AssignBitmap(const TBitmap* Bitmap) {
  if (!Bitmap) return;
  auto copy = std::make_unique<TBitmap>(*Bitmap);
  Clear();
  own_ = std::move(copy);
  active_ = own_.get();
  // The opaque mask gives every converted pixel alpha 255, so the scan below clears the flag; a
  // 32-bit bitmap keeps its own alpha.
  if (own_->PixelFormat() != TPixelFormat::pf32bit) ConvertTo32Bit(own_.get(), 0xFF000000u);
  UpdateAlphaInUse();
}

void TARGB8888::SwapPixels(TARGB8888& Other) {
  // The bitmaps live on the heap: active_ keeps pointing at the same one.
  std::swap(own_, Other.own_);
  std::swap(attached_, Other.attached_);
  std::swap(active_, Other.active_);
  std::swap(alphaInUse_, Other.alphaInUse_);
  std::swap(spanHeight_, Other.spanHeight_);
  spans_.swap(Other.spans_);
  Changed();
  Other.Changed();
}

void TARGB8888::SetAttached(TBitmap* Bitmap) {
  attached_ = Bitmap;
  // Null falls back to the own bitmap, which may itself be null, leaving the image empty.
  active_ = Bitmap ? Bitmap : own_.get();
}

bool TARGB8888::HasAlpha() const {
  // A hook replaces the flag entirely, including after UpdateAlphaInUse.
  if (HasAlphaHook) return HasAlphaHook();
  return alphaInUse_ == 1;
}

void TARGB8888::UpdateAlphaInUse() {
  alphaInUse_ = 1;
  // An attached bitmap is never scanned; only the own bitmap's pixels count.
  if (!own_ || own_->PixelFormat() != TPixelFormat::pf32bit) return;
  // AND of every pixel, stopping as soon as some alpha is below 255.
  uint32_t all = 0xFF000000u;
  const int32_t width = own_->Width();
  for (int32_t y = 0; y < own_->Height() && (all >> 24) == 255; ++y) {
    const uint32_t* row = own_->Pixels(y);
    for (int32_t x = 0; x < width; ++x) all &= row[x];
  }
  // One pixel 0x80FFFFFF brings the top byte of all down to 0x80, ends the scan after its row and
  // leaves the flag at 1.
  if ((all >> 24) == 255) alphaInUse_ = 0;
}

void TARGB8888::Changed() {
  changeSerial_ = NextChangeSerial();
}

void TARGB8888::InitSpans(int32_t Top, int32_t Bottom) {
  const int32_t height = Height();
  if (spanHeight_ != height) {
    // Existing rows survive a resize, and only Top..Bottom are emptied below, so rows outside that
    // band keep their old spans.
    spans_.resize(static_cast<size_t>(height));
    spanHeight_ = height;
  }
  // With height 100, Top -5 and Bottom 200, rows 0..99 are emptied; if Top is greater than Bottom,
  // or the image is empty (upper bound -1), no row is emptied.
  for (int32_t y = std::max<int32_t>(0, Top); y <= std::min<int32_t>(height - 1, Bottom); ++y) {
    spans_[y].XLeft = EmptySpanLeft;
    spans_[y].XRight = EmptySpanRight;
  }
}

int32_t TARGB8888::RoundPos(float X) {
  // Double holds X + 0.5 exactly over the whole range where it matters.
  const double v = X >= 0 ? std::trunc(double(X) + 0.5) : std::trunc(double(X) - 0.5);
  // NaN passes through trunc and fails both range tests, so it is caught first.
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

uint32_t SwapRedBlue(uint32_t Color) {
  // Alpha and green stay; the other two bytes trade places, so 0x11223344 becomes 0x11443322.
  return (Color & 0xFF00FF00u) | ((Color >> 16) & 0xFF) | ((Color & 0xFF) << 16);
}

uint32_t MakeARGB(uint32_t A, uint32_t R, uint32_t G, uint32_t B) {
  return ((A & 0xFF) << 24) | ((R & 0xFF) << 16) | ((G & 0xFF) << 8) | (B & 0xFF);
}

uint32_t AddColorSaturated(uint32_t C1, uint32_t C2) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t sum = ((C1 >> shift) & 0xFF) + ((C2 >> shift) & 0xFF);
    // Each byte saturates on its own with no carry: 0x80 + 0x90 = 0x110 becomes 0xFF.
    result |= std::min<uint32_t>(sum, 255) << shift;
  }
  return result;
}

uint32_t LerpColor(uint32_t C1, uint32_t C2, int32_t T) {
  const uint32_t t = static_cast<uint32_t>(std::clamp<int32_t>(T, 0, 255));
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = (C1 >> shift) & 0xFF;
    const uint32_t b = (C2 >> shift) & 0xFF;
    // The division truncates: a = 255, b = 0, t = 128 gives 255 * 127 / 255 = 127. T = 0 returns
    // C1 exactly and T = 255 returns C2 exactly.
    result |= ((a * (255 - t) + b * t) / 255) << shift;
  }
  return result;
}

void ConvertTo32Bit(TBitmap* Bitmap, uint32_t OrMask) {
  if (!Bitmap) return;
  if (Bitmap->PixelFormat() == TPixelFormat::pf32bit && OrMask == 0) return;
  Bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  for (int32_t y = 0; y < Bitmap->Height(); ++y) {
    uint32_t* row = Bitmap->Pixels(y);
    // With OrMask 0xFF000000 every pixel becomes opaque and its colour bytes are unchanged.
    for (int32_t x = 0; x < Bitmap->Width(); ++x) row[x] |= OrMask;
  }
}

}  // namespace kiv
