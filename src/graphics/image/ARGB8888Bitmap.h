// The pixel store behind an image: a device-independent bitmap of 24 or 32
// bits per pixel, rows top to bottom with no padding between them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace kiv {

// Zeroed pixel words on a 64-byte boundary, so that rows whose length is a
// multiple of 64 bytes start on cache lines and the vector kernels meet few
// split loads and stores. The store comes from calloc, which hands out
// fresh pages from the system without writing them: a large picture costs
// nothing until its pages are first written.
class TPixelWords {
 public:
  // A store of this many bytes or more starts at a set place within a
  // memory page (PageOffset), smaller ones on a 64-byte line.
  static constexpr size_t PagedBytes = size_t(64) << 10;
  static constexpr size_t PageBytes = 4096;

  TPixelWords() = default;
  // Count zero words; throws std::bad_alloc when they cannot be had.
  // PageOffset: for a large store, where its first word lies within its
  // page (taken modulo the page, down to a 64-byte line).
  explicit TPixelWords(size_t Count, size_t PageOffset = 0);
  TPixelWords(const TPixelWords& Other);
  TPixelWords& operator=(const TPixelWords& Other) {
    if (this != &Other) *this = TPixelWords(Other);
    return *this;
  }
  TPixelWords(TPixelWords&& Other) noexcept { *this = std::move(Other); }
  TPixelWords& operator=(TPixelWords&& Other) noexcept {
    block_ = std::move(Other.block_);
    words_ = std::exchange(Other.words_, nullptr);
    count_ = std::exchange(Other.count_, 0);
    pageOffset_ = Other.pageOffset_;
    return *this;
  }

  uint32_t* data() { return words_; }
  const uint32_t* data() const { return words_; }
  size_t size() const { return count_; }

 private:
  // Sets the store to Count words, zeroed when Zeroed (else undefined).
  void Allocate(size_t Count, bool Zeroed);
  struct TFree {
    void operator()(void* Block) const;
  };
  std::unique_ptr<void, TFree> block_;
  uint32_t* words_ = nullptr;
  size_t count_ = 0;
  size_t pageOffset_ = 0;
};

enum class TPixelFormat : uint8_t { pf24bit, pf32bit };

class TBitmap {
 public:
  TBitmap() = default;
  // Negative sizes count as 0. Every byte starts at 0. Throws std::bad_alloc
  // for a store that cannot be addressed or allocated.
  // PageOffset: where a large store starts within its memory page (see
  // TPixelWords); kept through resizing, copying and format changes.
  TBitmap(int32_t Width, int32_t Height, TPixelFormat Format = TPixelFormat::pf32bit, size_t PageOffset = 0);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  TPixelFormat PixelFormat() const { return format_; }
  int BytesPerPixel() const { return format_ == TPixelFormat::pf32bit ? 4 : 3; }
  size_t RowBytes() const { return static_cast<size_t>(width_) * BytesPerPixel(); }

  // Resizes to the given size, every byte 0.
  void SetSize(int32_t Width, int32_t Height);
  // Changes the pixel format, converting the pixels: 24 to 32 bits gives
  // alpha 0, 32 to 24 bits drops alpha.
  void SetPixelFormat(TPixelFormat Format);

  // Address of the first byte of row Y (0 is the top row); Y must be in range.
  uint8_t* ScanLine(int32_t Y) { return Bytes() + static_cast<size_t>(Y) * RowBytes(); }
  const uint8_t* ScanLine(int32_t Y) const { return Bytes() + static_cast<size_t>(Y) * RowBytes(); }
  // The 32-bit pixels of row Y; only for pf32bit bitmaps.
  uint32_t* Pixels(int32_t Y) { return words_.data() + static_cast<size_t>(Y) * width_; }
  const uint32_t* Pixels(int32_t Y) const { return words_.data() + static_cast<size_t>(Y) * width_; }

 private:
  void Allocate();
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words_.data()); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(words_.data()); }

  int32_t width_ = 0;
  int32_t height_ = 0;
  TPixelFormat format_ = TPixelFormat::pf32bit;
  size_t pageOffset_ = 0;
  // Held as 32-bit words so that the pixels of a 32-bit bitmap are real
  // uint32_t objects; a 24-bit bitmap uses the same storage as bytes.
  TPixelWords words_;
};

}  // namespace kiv
