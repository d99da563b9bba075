// SHA-256 digests as the content keys of pictures and sounds: the digest of
// the content as 64 upper-case hexadecimal characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

class TSha256 {
 public:
  TSha256() { Init(); }

  // Starts a new digest.
  void Init();
  // Appends bytes; every full 64-byte block is compressed at once.
  void Update(const void* Data, size_t Length);
  // Appends the padding and the bit count; the digest is then complete.
  void Final();
  // The eight hash words in order, each as 8 upper-case hexadecimal digits.
  std::string Digest() const;

 private:
  void Compress(const uint8_t* block);

  uint32_t hash_[8];
  uint32_t bitsLow_ = 0;
  uint32_t bitsHigh_ = 0;
  uint8_t block_[64];
  size_t fill_ = 0;
};

// The digest text of the bytes; the empty text for no bytes (not the digest
// of the empty message).
std::string SHA256Hex(const void* Data, size_t Length);

}  // namespace kiv
