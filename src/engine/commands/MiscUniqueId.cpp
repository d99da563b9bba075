#include "engine/commands/MiscUniqueId.h"

#include <cstdio>
#include <random>

#include "platform/random_bytes.h"

namespace kiv {

TGuidBytes NewGuid() {
  TGuidBytes guid{};
  if (!platform::SystemRandomBytes(guid.data(), guid.size())) {
    // Without the system's generator (it cannot fail on a working system):
    // the standard library's own source of randomness.
    std::random_device device;
    for (uint8_t& byte : guid) byte = static_cast<uint8_t>(device());
  }
  guid[7] = static_cast<uint8_t>((guid[7] & 0x0F) | 0x40);  // version 4 (third field's top nibble)
  guid[8] = static_cast<uint8_t>((guid[8] & 0x3F) | 0x80);  // the standard variant
  return guid;
}

uint32_t MixIdWord(uint32_t word) {
  for (int round = 0; round < 31; ++round) {
    word ^= 0x5D1E7A93u;
    // A shift that dropped bit 4 here would lose one bit of the GUID per
    // round, leaving one bit of it in the word after 31 rounds.
    word = (word >> 5) | (word << 27);
  }
  return word;
}

std::string MakeUniqueId(const TGuidBytes& g) {
  const uint32_t first = uint32_t{g[0]} | uint32_t{g[1]} << 8 | uint32_t{g[2]} << 16 | uint32_t{g[3]} << 24;
  const uint32_t second = uint32_t{g[4]} | uint32_t{g[5]} << 8;
  const uint32_t third = uint32_t{g[6]} | uint32_t{g[7]} << 8;
  const uint8_t* b = g.data() + 8;
  const uint32_t words[4] = {
      uint32_t{b[0]} << 24 | uint32_t{b[3]} << 16 | uint32_t{b[7]} << 8 | b[6],
      uint32_t{b[1]} << 24 | uint32_t{b[4]} << 16 | uint32_t{b[2]} << 8 | b[5],
      third << 16 | second,
      first,
  };
  char text[33];
  std::snprintf(text, sizeof text, "%08X%08X%08X%08X", MixIdWord(words[0]), MixIdWord(words[1]),
                MixIdWord(words[2]), MixIdWord(words[3]));
  return text;
}

}  // namespace kiv
