// Fixed values of the engine's data formats: magic numbers, the constants of
// the scramblers and the seeds that were free to choose. Files written and
// read by this engine must agree on every one of them, so they live here and
// nowhere else. Changing any value makes existing files unreadable.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kiv {

// Checked stream container: magic, checksum, size, data.
inline constexpr uint32_t kCheckedStreamMagic = 0xFD324D4E;

// Byte-pair compressed stream, current form: the bytes "1PC" and 0xFF.
inline constexpr uint32_t kBytePairMagic = 0xFF435031;
// Flag bit of the byte-pair header: block lengths are stored as u16.
inline constexpr uint32_t kBytePairFlagWordLengths = 1;
// Largest expanded size the expander accepts (64 MiB).
inline constexpr uint32_t kBytePairMaxExpandedSize = 0x4000000;

// Block scrambler: start word of both register halves, the step added to
// each half before every word, and the mask that forms the first chain word.
inline constexpr uint32_t kScrambleStartWord = 0x6D29E4B1;
inline constexpr uint32_t kScrambleStepWord = 0x5B8E17C4;
inline constexpr uint32_t kScrambleChainMask = 0xC3A5961B;

// String scrambler: the byte XORed with the caller's seed.
inline constexpr uint8_t kStringScrambleSeedMask = 0xA7;

// Hash-table files: the version texts in their 16-byte field (saving writes
// 1.3; 1.2 lacks the stored second hashes), and the seed of the block
// scrambler over the stored body.
inline constexpr char kHashFileVersion12[] = "HashVer1.2";
inline constexpr char kHashFileVersion13[] = "HashVer1.3";
inline constexpr size_t kHashFileVersionSize = 16;
inline constexpr uint32_t kHashFileSeed = 0x3D8F52A1;

// Data packs: the seed of the entry names' string scrambling in versions 1.0
// and 2.0 (version 3.0 derives its seeds from the pack's key block).
inline constexpr int32_t kFilePackNameSeed = 0x5B;

}  // namespace kiv
