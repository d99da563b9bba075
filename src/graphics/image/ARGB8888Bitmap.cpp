#include "graphics/image/ARGB8888Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kiv {

namespace {

// A bitmap larger than this many bytes is refused: its rows could no longer
// be addressed with 32-bit sizes, and no picture of the engine comes near it.
constexpr uint64_t MaxBitmapBytes = uint64_t(1) << 31;

constexpr size_t LineBytes = 64;

}  // namespace

TPixelWords::TPixelWords(size_t Count, size_t PageOffset)
    : pageOffset_((PageOffset % PageBytes) & ~(LineBytes - 1)) {
  Allocate(Count, true);
}

TPixelWords::TPixelWords(const TPixelWords& Other) : pageOffset_(Other.pageOffset_) {
  Allocate(Other.count_, false);
  if (count_) std::memcpy(words_, Other.words_, count_ * sizeof(uint32_t));
}

void TPixelWords::Allocate(size_t Count, bool Zeroed) {
  if (Count == 0) return;
  // A large store starts at its set place in a page. Two pictures of one
  // width whose stores begin at nearly the same place in their pages (as
  // two stores allocated one after the other do) make a row copy from one
  // into the other read each word just after writing a word at the same
  // place in a page, which the processor takes for a dependence and waits
  // on; a frame image kept half a page away from the pictures drawn into it
  // never meets that. Small stores keep to a line.
  const bool paged = Count >= PagedBytes / sizeof(uint32_t);
  // The room to move the start up to its place.
  const size_t slack = paged ? PageBytes + pageOffset_ : LineBytes;
  if (Count > (SIZE_MAX - slack) / sizeof(uint32_t)) throw std::bad_alloc();
  const size_t bytes = Count * sizeof(uint32_t) + slack;
  void* block = Zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
  if (!block) throw std::bad_alloc();
  block_.reset(block);
  const uintptr_t address = reinterpret_cast<uintptr_t>(block);
  const uintptr_t start = paged ? ((address + PageBytes - 1) & ~uintptr_t(PageBytes - 1)) + pageOffset_
                                : (address + LineBytes - 1) & ~uintptr_t(LineBytes - 1);
  words_ = reinterpret_cast<uint32_t*>(start);
  count_ = Count;
}

void TPixelWords::TFree::operator()(void* Block) const {
  std::free(Block);
}

TBitmap::TBitmap(int32_t Width, int32_t Height, TPixelFormat Format, size_t PageOffset)
    : format_(Format), pageOffset_(PageOffset) {
  SetSize(Width, Height);
}

void TBitmap::SetSize(int32_t Width, int32_t Height) {
  width_ = std::max<int32_t>(Width, 0);
  height_ = std::max<int32_t>(Height, 0);
  Allocate();
}

void TBitmap::Allocate() {
  const uint64_t bytes = uint64_t(width_) * uint64_t(height_) * uint64_t(BytesPerPixel());
  if (bytes > MaxBitmapBytes) {
    width_ = 0;
    height_ = 0;
    words_ = TPixelWords();
    throw std::bad_alloc();
  }
  // The old store goes first, so that both are never held at once.
  words_ = TPixelWords();
  words_ = TPixelWords(static_cast<size_t>((bytes + 3) / 4), pageOffset_);
}

void TBitmap::SetPixelFormat(TPixelFormat Format) {
  if (Format == format_) return;
  TBitmap converted(width_, height_, Format, pageOffset_);
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* from = ScanLine(y);
    uint8_t* to = converted.ScanLine(y);
    const int fromStep = BytesPerPixel();
    const int toStep = converted.BytesPerPixel();
    for (int32_t x = 0; x < width_; ++x) {
      // Blue, green and red keep their places; a new alpha byte stays 0.
      std::memcpy(to + size_t(x) * toStep, from + size_t(x) * fromStep, 3);
    }
  }
  *this = std::move(converted);
}

}  // namespace kiv
