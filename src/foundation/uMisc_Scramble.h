// The engine's two reversible scramblers. They keep data files from reading
// as plain bytes; they are no protection. Every constant is a fixed value of
// the file formats (see DataFormatConstants.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

// Scrambles (Decode false) or unscrambles (Decode true) the first Size div 8
// little-endian 8-byte words of Buffer in place. Each word is chained to the
// size, the seed and every earlier plain word. A tail of Size mod 8 bytes,
// and a buffer of fewer than 8 bytes, stay unchanged.
void ScrambleBuffer(void* buffer, size_t size, bool decode, uint32_t seed);
void ScrambleBufferEncode(void* buffer, size_t size, uint32_t seed);
void ScrambleBufferDecode(void* buffer, size_t size, uint32_t seed);

// Scrambles a text byte by byte with a key drawn from its length and the
// seed; the same call unscrambles (Decode changes nothing).
std::string ScrambleString(const std::string& text, bool decode, int32_t seed);
// The same on Size bytes in place.
void ScrambleStringInPlace(char* text, size_t size, int32_t seed);

}  // namespace kiv
