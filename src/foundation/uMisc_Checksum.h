// Checksums of the data formats: the four-lane data checksum that guards pack
// entries, pack keys and checked streams, and the CRC-16 offered to scripts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

// Covers the whole 8-byte words of the buffer only: a tail of Size mod 8
// bytes is not covered, and fewer than 8 bytes give 0.
uint32_t ComputeDataChecksum(const void* buffer, size_t size);
// The same sum computed one word at a time, as the format defines it; the
// fast path above must always agree with it.
uint32_t ComputeDataChecksumReference(const void* buffer, size_t size);

// Bit-serial CRC-16 (x^16 + x^12 + x^5 + 1, bits lowest first, no augmenting
// zero bits), answered with its 16 bits reversed. An empty buffer gives 0.
uint16_t ComputeCrc16(const void* buffer, size_t size);
// The CRC-16 as four upper-case hexadecimal digits.
std::string Crc16Hex(const void* buffer, size_t size);

}  // namespace kiv
