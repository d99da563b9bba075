// The data pack file format, shared by the engine's reader (uFilePack) and
// the pack builder (tools/kivpack): every record, size and constant of a
// ".pack" file is defined here once.
//
// A pack holds, in this order: the stored bytes of every entry; the index
// (per entry, its name as a WordString scrambled with ScrambleString, then
// its 28-byte entry record); from version 2.0 on, an embedded hash-table
// file of 256 buckets mapping each lower-cased name to its u16 entry number,
// followed by the 1088-byte footer. The last 28 bytes of every version are
// the tail. All integers are little-endian; offsets are relative to the
// start of the pack.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// Versions as the reader keeps them.
inline constexpr int32_t kFilePackVersion10 = 10;
inline constexpr int32_t kFilePackVersion20 = 20;
inline constexpr int32_t kFilePackVersion30 = 30;

// Version texts of the tail, padded with zero bytes to 16.
inline constexpr std::string_view kFilePackVersionText10 = "filepackver1.0";
inline constexpr std::string_view kFilePackVersionText20 = "filepackver2.0";
inline constexpr std::string_view kFilePackVersionText30 = "filepackver3.0";
inline constexpr size_t kFilePackVersionTextSize = 16;

// The key text whose scrambled form is the footer's signature.
inline constexpr std::string_view kFilePackKeyText = "t6nw2qvx,3jsl9ekcy7o1gzd4mb5rp0h";

inline constexpr size_t kFilePackEntrySize = 28;
inline constexpr size_t kFilePackTailSize = 28;
inline constexpr size_t kFilePackFooterSize = 1088;
inline constexpr size_t kFilePackSignatureSize = 32;
inline constexpr size_t kFilePackKeySize = 256;
inline constexpr size_t kFilePackFooterReservedSize = 768;

// Byte offsets inside the footer.
inline constexpr size_t kFilePackFooterSignatureOffset = 0;
inline constexpr size_t kFilePackFooterHashSizeOffset = 32;
inline constexpr size_t kFilePackFooterKeyOffset = 36;
inline constexpr size_t kFilePackFooterReservedOffset = 292;
inline constexpr size_t kFilePackFooterTailOffset = 1060;

// Buckets of the embedded name table and of the ".hash" file beside a pack.
inline constexpr int32_t kFilePackEmbeddedBuckets = 256;
inline constexpr int32_t kFilePackHashFileBuckets = 512;
// Entry numbers are stored as u16.
inline constexpr int32_t kFilePackMaxEntries = 65535;
// Entries of this many stored bytes or more are not checksum-checked.
inline constexpr uint32_t kFilePackChecksumLimit = 0x1000000;
// The version 3.0 pack seed is the key block's checksum under this mask.
inline constexpr uint32_t kFilePackSeedMask = 0x0FFFFFFF;

// The 28-byte entry record.
struct TFilePackEntry {
  uint64_t DataOffset = 0;  // of the stored bytes
  uint32_t StoredSize = 0;
  uint32_t Reserved = 0;    // not read
  uint32_t Compressed = 0;  // non-zero: the stored bytes are a byte-pair stream
  uint32_t Scrambled = 0;   // non-zero: the stored bytes are block-scrambled with the pack seed
  uint32_t Checksum = 0;    // ComputeDataChecksum of the stored bytes
};

// The 28-byte tail.
struct TFilePackTail {
  std::array<uint8_t, kFilePackVersionTextSize> VersionText{};
  uint32_t Count = 0;
  uint64_t IndexOffset = 0;
};

// The 1088-byte footer of versions 2.0 and 3.0.
struct TFilePackFooter {
  std::array<uint8_t, kFilePackSignatureSize> Signature{};
  int32_t HashSize = 0;                         // bytes of the embedded hash block before the footer
  std::array<uint8_t, kFilePackKeySize> Key{};  // read by version 3.0 only
  std::array<uint8_t, kFilePackFooterReservedSize> Reserved{};
  TFilePackTail Tail;
};

void EncodeFilePackEntry(const TFilePackEntry& entry, uint8_t* out);
TFilePackEntry DecodeFilePackEntry(const uint8_t* in);
void EncodeFilePackTail(const TFilePackTail& tail, uint8_t* out);
TFilePackTail DecodeFilePackTail(const uint8_t* in);
void EncodeFilePackFooter(const TFilePackFooter& footer, uint8_t* out);
TFilePackFooter DecodeFilePackFooter(const uint8_t* in);

// The version field for a version (10, 20 or 30), zero-padded.
std::array<uint8_t, kFilePackVersionTextSize> FilePackVersionField(int32_t version);
// The version a tail names: its text up to the first zero byte, lower-cased,
// compared with the three version texts; 0 when it is none of them.
int32_t FilePackVersionOf(const std::array<uint8_t, kFilePackVersionTextSize>& field);

// The seed of the entries' block scrambling: for version 3.0 the key
// block's checksum under the seed mask, 0 otherwise.
uint32_t FilePackSeed(int32_t version, const std::array<uint8_t, kFilePackKeySize>& key);
// The seed of the names' string scrambling: the pack seed for version 3.0,
// the fixed name seed otherwise.
int32_t FilePackNameSeed(int32_t version, uint32_t packSeed);
// The seed that scrambles the signature: 0 for 2.0, the pack seed for 3.0.
uint32_t FilePackSignatureSeed(int32_t version, uint32_t packSeed);

// The signature: the key text block-scrambled with the seed.
std::array<uint8_t, kFilePackSignatureSize> MakeFilePackSignature(uint32_t seed);
// True when the signature unscrambles with the seed to exactly the 32 bytes
// of the key text.
bool CheckFilePackSignature(const std::array<uint8_t, kFilePackSignatureSize>& signature, uint32_t seed);

}  // namespace kiv
