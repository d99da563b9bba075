// The unique identifiers of the "misc" object: 32 upper-case hexadecimal
// digits made from a new random GUID.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace kiv {

// A GUID as the system stores it: a 32-bit field, two 16-bit fields (all
// little-endian), then eight bytes.
using TGuidBytes = std::array<uint8_t, 16>;

// A new random GUID (version 4, from the system's random generator).
TGuidBytes NewGuid();

// One word of the identifier mixed: 31 rounds of xor with a constant and a
// rotation by five places. The rotation keeps every bit, so different
// words stay different.
uint32_t MixIdWord(uint32_t word);

// The identifier of a GUID: four words formed from its bytes, each mixed and
// written as eight upper-case hexadecimal digits.
std::string MakeUniqueId(const TGuidBytes& guid);

}  // namespace kiv
