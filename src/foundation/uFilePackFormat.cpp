/*
 * Converts the pack's fixed-size binary records (the 28-byte entry, the 28-byte tail and the
 * 1088-byte footer) between structs and little-endian bytes, and maps between version numbers and
 * the tail's version text. It also derives the per-version seeds and builds or checks the footer
 * signature. Each encoder and its decoder use the same offsets, so a decoded record encodes back
 * to the same bytes. A reader decodes the tail, finds the version, derives the pack seed from the
 * footer's key, and passes that seed on to the name-seed and signature-seed helpers.
 */
#include "foundation/uFilePackFormat.h"

#include <algorithm>
#include <cstring>

#include "foundation/DataFormatConstants.h"
#include "foundation/uMisc_Checksum.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Sjis.h"

namespace kiv {
namespace {

// The signature is the whole key text, byte for byte, so Make and Check copy exactly its length.
static_assert(kFilePackKeyText.size() == kFilePackSignatureSize);
// The tail sits at 1060 and fills the last 28 bytes, ending exactly at 1088.
static_assert(kFilePackFooterTailOffset + kFilePackTailSize == kFilePackFooterSize);

}  // namespace

// The record is 28 bytes: u64 offset at 0, then five u32 fields at 8, 12, 16, 20 and 24; out must
// hold all 28.
void EncodeFilePackEntry(const TFilePackEntry& entry, uint8_t* out) {
  PutU64(out + 0, entry.DataOffset);
  PutU32(out + 8, entry.StoredSize);
  PutU32(out + 12, entry.Reserved);
  PutU32(out + 16, entry.Compressed);
  PutU32(out + 20, entry.Scrambled);
  PutU32(out + 24, entry.Checksum);
}

TFilePackEntry DecodeFilePackEntry(const uint8_t* in) {
  TFilePackEntry entry;
  entry.DataOffset = GetU64(in + 0);
  entry.StoredSize = GetU32(in + 8);
  entry.Reserved = GetU32(in + 12);
  entry.Compressed = GetU32(in + 16);
  entry.Scrambled = GetU32(in + 20);
  entry.Checksum = GetU32(in + 24);
  return entry;
}

// The version text fills bytes 0..15, Count is at 16 and the u64 IndexOffset at 20, for 28 bytes
// in all.
void EncodeFilePackTail(const TFilePackTail& tail, uint8_t* out) {
  std::memcpy(out, tail.VersionText.data(), kFilePackVersionTextSize);
  PutU32(out + 16, tail.Count);
  PutU64(out + 20, tail.IndexOffset);
}

TFilePackTail DecodeFilePackTail(const uint8_t* in) {
  TFilePackTail tail;
  std::memcpy(tail.VersionText.data(), in, kFilePackVersionTextSize);
  tail.Count = GetU32(in + 16);
  tail.IndexOffset = GetU64(in + 20);
  return tail;
}

// Lays out signature 0..31, hash size 32..35, key 36..291, reserved 292..1059 and tail 1060..1087;
// out must hold 1088 bytes.
void EncodeFilePackFooter(const TFilePackFooter& footer, uint8_t* out) {
  std::memcpy(out + kFilePackFooterSignatureOffset, footer.Signature.data(), kFilePackSignatureSize);
  PutU32(out + kFilePackFooterHashSizeOffset, static_cast<uint32_t>(footer.HashSize));
  std::memcpy(out + kFilePackFooterKeyOffset, footer.Key.data(), kFilePackKeySize);
  std::memcpy(out + kFilePackFooterReservedOffset, footer.Reserved.data(), kFilePackFooterReservedSize);
  EncodeFilePackTail(footer.Tail, out + kFilePackFooterTailOffset);
}

TFilePackFooter DecodeFilePackFooter(const uint8_t* in) {
  TFilePackFooter footer;
  std::memcpy(footer.Signature.data(), in + kFilePackFooterSignatureOffset, kFilePackSignatureSize);
  footer.HashSize = static_cast<int32_t>(GetU32(in + kFilePackFooterHashSizeOffset));
  std::memcpy(footer.Key.data(), in + kFilePackFooterKeyOffset, kFilePackKeySize);
  std::memcpy(footer.Reserved.data(), in + kFilePackFooterReservedOffset, kFilePackFooterReservedSize);
  footer.Tail = DecodeFilePackTail(in + kFilePackFooterTailOffset);
  return footer;
}

// Any version other than 10 or 20 gets the 3.0 text; the 14-byte text leaves the last two bytes of
// the zeroed field at zero.
std::array<uint8_t, kFilePackVersionTextSize> FilePackVersionField(int32_t version) {
  std::string_view text = version == kFilePackVersion10   ? kFilePackVersionText10
                          : version == kFilePackVersion20 ? kFilePackVersionText20
                                                          : kFilePackVersionText30;
  std::array<uint8_t, kFilePackVersionTextSize> field{};
  std::memcpy(field.data(), text.data(), text.size());
  return field;
}

// The text stops at the first zero byte, or takes all 16 bytes when there is none; lowering lets
// "FilePackVer2.0" match version 20.
int32_t FilePackVersionOf(const std::array<uint8_t, kFilePackVersionTextSize>& field) {
  size_t length = 0;
  while (length < field.size() && field[length] != 0) ++length;
  std::string text = SjisLowerCase(std::string_view(reinterpret_cast<const char*>(field.data()), length));
  if (text == kFilePackVersionText10) return kFilePackVersion10;
  if (text == kFilePackVersionText20) return kFilePackVersion20;
  if (text == kFilePackVersionText30) return kFilePackVersion30;
  return 0;
}

// The mask clears the top four bits, so the seed cast to int32 in FilePackNameSeed is never
// negative.
uint32_t FilePackSeed(int32_t version, const std::array<uint8_t, kFilePackKeySize>& key) {
  if (version != kFilePackVersion30) return 0;
  return ComputeDataChecksum(key.data(), key.size()) & kFilePackSeedMask;
}

int32_t FilePackNameSeed(int32_t version, uint32_t packSeed) {
  return version == kFilePackVersion30 ? static_cast<int32_t>(packSeed) : kFilePackNameSeed;
}

uint32_t FilePackSignatureSeed(int32_t version, uint32_t packSeed) {
  return version == kFilePackVersion30 ? packSeed : 0;
}

std::array<uint8_t, kFilePackSignatureSize> MakeFilePackSignature(uint32_t seed) {
  std::array<uint8_t, kFilePackSignatureSize> signature{};
  std::memcpy(signature.data(), kFilePackKeyText.data(), kFilePackSignatureSize);
  ScrambleBuffer(signature.data(), signature.size(), false, seed);
  return signature;
}

// Works on a copy, so the caller's signature is left unchanged; version 2.0 passes seed 0 here.
bool CheckFilePackSignature(const std::array<uint8_t, kFilePackSignatureSize>& signature, uint32_t seed) {
  std::array<uint8_t, kFilePackSignatureSize> plain = signature;
  ScrambleBuffer(plain.data(), plain.size(), true, seed);
  return std::memcmp(plain.data(), kFilePackKeyText.data(), kFilePackSignatureSize) == 0;
}

}  // namespace kiv
