#include "platform/zeroed_bytes.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace kiv::platform {

namespace {

// From this size on a block is mapped: calloc would hand out reused heap
// memory and clear it by writing, which touches every page.
constexpr size_t kMapFrom = 64 * 1024;

}  // namespace

TZeroedBytes::TZeroedBytes(size_t Size) : size_(Size) {
  if (Size >= kMapFrom) {
    void* block = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    bytes_ = static_cast<uint8_t*>(block);
    mapped_ = true;
    return;
  }
  bytes_ = static_cast<uint8_t*>(std::calloc(std::max<size_t>(Size, 1), 1));
  if (!bytes_) throw std::bad_alloc();
}

TZeroedBytes::~TZeroedBytes() {
  if (mapped_)
    munmap(bytes_, size_);
  else
    std::free(bytes_);
}

}  // namespace kiv::platform
