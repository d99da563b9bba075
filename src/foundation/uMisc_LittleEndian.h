// Little-endian integers in byte buffers. Every file format of the engine
// stores its integers this way, unaligned. The fixed-width forms are single
// unaligned loads and stores on a little-endian host (they sit in hot loops
// such as the scrambler's), and byte by byte elsewhere.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kiv {

// The Width-byte (1..8) little-endian integer at P.
inline uint64_t GetLittleEndian(const uint8_t* P, size_t Width) {
  uint64_t value = 0;
  for (size_t i = 0; i < Width; ++i) value |= static_cast<uint64_t>(P[i]) << (8 * i);
  return value;
}

// Writes the low Width bytes (1..8) of Value at P, least significant first.
inline void PutLittleEndian(uint8_t* P, uint64_t Value, size_t Width) {
  for (size_t i = 0; i < Width; ++i) P[i] = static_cast<uint8_t>(Value >> (8 * i));
}

template <typename T>
inline T GetFixed(const uint8_t* P) {
  if constexpr (std::endian::native == std::endian::little) {
    T value;
    std::memcpy(&value, P, sizeof value);
    return value;
  } else {
    return static_cast<T>(GetLittleEndian(P, sizeof(T)));
  }
}

template <typename T>
inline void PutFixed(uint8_t* P, T Value) {
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(P, &Value, sizeof Value);
  else
    PutLittleEndian(P, Value, sizeof(T));
}

inline uint16_t GetU16(const uint8_t* P) {
  return GetFixed<uint16_t>(P);
}
inline uint32_t GetU32(const uint8_t* P) {
  return GetFixed<uint32_t>(P);
}
inline uint64_t GetU64(const uint8_t* P) {
  return GetFixed<uint64_t>(P);
}
inline void PutU16(uint8_t* P, uint16_t Value) {
  PutFixed(P, Value);
}
inline void PutU32(uint8_t* P, uint32_t Value) {
  PutFixed(P, Value);
}
inline void PutU64(uint8_t* P, uint64_t Value) {
  PutFixed(P, Value);
}

}  // namespace kiv
