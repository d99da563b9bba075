/*
 * Computes SHA-256 incrementally. Init loads the starting hash words. Update counts message bits
 * in two 32-bit words and collects bytes into a 64-byte block, handing each full block to
 * Compress. Final pushes the 0x80 padding byte, zeros and the big-endian bit count through Update,
 * so the last block is compressed there. Digest formats hash_ and is complete only after Final;
 * the constructor already runs Init.
 */
#include "graphics/image/uSha256.h"

#include <algorithm>
#include <cstring>

namespace kiv {
namespace {

// One constant for each of the 64 rounds in Compress.
constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr uint32_t RotateRight(uint32_t x, int n) {
  // Called here only with n from 2 to 25, so neither shift reaches 32.
  return (x >> n) | (x << (32 - n));
}

}  // namespace

void TSha256::Init() {
  std::memcpy(hash_, kInitialHash, sizeof hash_);
  bitsLow_ = bitsHigh_ = 0;
  fill_ = 0;
}

void TSha256::Compress(const uint8_t* block) {
  uint32_t w[64];
  // The first 16 words are read big-endian: bytes 01 02 03 04 give 0x01020304.
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
           block[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = hash_[0], b = hash_[1], c = hash_[2], d = hash_[3];
  uint32_t e = hash_[4], f = hash_[5], g = hash_[6], h = hash_[7];
  // Each round builds t1 from e, f, g, h and t2 from a, b, c, then moves the eight registers down
  // one place, with e and a taking the new values.
  for (int i = 0; i < 64; ++i) {
    const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
    const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = s0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The round results are added into the chaining value modulo 2^32, and the next block starts
  // from this sum.
  hash_[0] += a;
  hash_[1] += b;
  hash_[2] += c;
  hash_[3] += d;
  hash_[4] += e;
  hash_[5] += f;
  hash_[6] += g;
  hash_[7] += h;
}

void TSha256::Update(const void* Data, size_t Length) {
  const auto* bytes = static_cast<const uint8_t*>(Data);
  // The bit count is kept in two words, so it wraps at 2^64 bits as the
  // standard's length field does.
  const uint64_t bits = (uint64_t{bitsHigh_} << 32 | bitsLow_) + uint64_t{Length} * 8;
  bitsLow_ = static_cast<uint32_t>(bits);
  bitsHigh_ = static_cast<uint32_t>(bits >> 32);
  while (Length > 0) {
    // When nothing is buffered, whole blocks are compressed straight from the caller's data
    // without a copy.
    if (fill_ == 0 && Length >= 64) {
      Compress(bytes);
      bytes += 64;
      Length -= 64;
      continue;
    }
    // take never exceeds the room left: with fill_ 60 and 10 bytes, 4 complete the block, it is
    // compressed, and the other 6 start the next one.
    const size_t take = std::min(Length, 64 - fill_);
    std::memcpy(block_ + fill_, bytes, take);
    fill_ += take;
    bytes += take;
    Length -= take;
    if (fill_ == 64) {
      Compress(block_);
      fill_ = 0;
    }
  }
}

void TSha256::Final() {
  uint8_t length[8];
  for (int i = 0; i < 4; ++i) {
    // High word first, big-endian: 1000 bits end in the bytes 03 E8.
    length[i] = static_cast<uint8_t>(bitsHigh_ >> (24 - 8 * i));
    length[4 + i] = static_cast<uint8_t>(bitsLow_ >> (24 - 8 * i));
  }
  // The message length is taken before the padding, which goes through
  // Update like the message and is counted there as well.
  static constexpr uint8_t kPadding[64] = {0x80};
  // Padding brings fill_ to 56 so the 8 length bytes close a block. fill_ 10 needs 46 bytes; fill_
  // 60 needs 60, ending at 56 of the next block; fill_ 56 needs a whole 64.
  const size_t padding = fill_ < 56 ? 56 - fill_ : 120 - fill_;
  Update(kPadding, padding);
  Update(length, sizeof length);
}

std::string TSha256::Digest() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(64, '0');
  for (int i = 0; i < 8; ++i)
    for (int nibble = 0; nibble < 8; ++nibble)
      text[8 * i + nibble] = kHex[(hash_[i] >> (28 - 4 * nibble)) & 15];
  return text;
}

std::string SHA256Hex(const void* Data, size_t Length) {
  // Returns before any hashing is done.
  if (Length == 0) return std::string();
  TSha256 digest;
  digest.Update(Data, Length);
  digest.Final();
  return digest.Digest();
}

}  // namespace kiv
