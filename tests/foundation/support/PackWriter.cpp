/*
 * Builds a whole data pack in memory. Each entry's bytes are optionally byte-pair packed, then
 * scrambled with the pack seed, appended in order and described by an index item. The index
 * follows the data; for 2.0 and 3.0 a name hash table and a footer follow the index, and a 28-byte
 * tail comes last. Build records each section's start so tests can patch fields with PutU32 and
 * PutU64.
 */
#include "foundation/support/PackWriter.h"

#include <cstring>
#include <memory>

#include "foundation/DataFormatConstants.h"
#include "foundation/uHashTable.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Checksum.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Stream.h"

namespace kiv::test {
namespace {

void AppendU16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}
void AppendU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void AppendU64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

// Overwrites in place; bytes must already reach offset + 4 (or offset + 8 for PutU64).
void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutU64(std::string& bytes, size_t offset, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TPackWriter::TPackWriter() {
  // Gives a fixed key: key[0] = 11, key[1] = 48, key[7] = 270 % 255 = 15, and no byte is ever 255.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>((i * 37 + 11) % 255);
}

uint32_t TPackWriter::PackSeed() const {
  // Masking to 28 bits keeps NameSeed's cast to int32_t non-negative; versions 10 and 20 use seed
  // 0.
  return version == 30 ? (ComputeDataChecksum(key.data(), key.size()) & 0x0FFFFFFF) : 0;
}

int32_t TPackWriter::NameSeed() const {
  return version == 30 ? static_cast<int32_t>(PackSeed()) : kFilePackNameSeed;
}

std::string BuildNameTable(const std::vector<std::string>& names, int32_t buckets) {
  THashTable table(buckets);
  for (size_t i = 0; i < names.size(); ++i) {
    // Each name maps to its entry number, stored as two little-endian bytes.
    uint8_t number[2] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    table.Add(names[i], number, 2);
  }
  TMemoryStream stream;
  table.SaveToStream(&stream);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

std::string TPackWriter::Build(TPackWriterLayout* layout) const {
  TPackWriterLayout where;
  std::string out;
  std::string index;
  const uint32_t seed = PackSeed();
  std::vector<std::string> names;
  for (const TPackWriterEntry& entry : entries) {
    std::string stored = entry.bytes;
    if (entry.compress) {
      auto packed = BytePairPackStream(std::make_unique<TMemoryStream>(stored.data(), stored.size()), false);
      stored.assign(packed->Bytes().begin(), packed->Bytes().end());
    }
    if (entry.scramble) ScrambleBuffer(stored.data(), stored.size(), false, seed);
    where.dataOffsets.push_back(out.size());

    // The index holds the scrambled name, but the hash table below is built from the plain names.
    std::string name = ScrambleString(entry.name, false, NameSeed());
    AppendU16(index, static_cast<uint16_t>(name.size()));
    index += name;
    // After the name, each index item is 8 + 5 × 4 = 28 bytes; its checksum covers the stored
    // bytes after packing and scrambling.
    AppendU64(index, out.size());
    AppendU32(index, static_cast<uint32_t>(stored.size()));
    AppendU32(index, 0xDEADBEEF);  // not read
    AppendU32(index, entry.compress ? 1 : 0);
    AppendU32(index, entry.scramble ? 7 : 0);  // any non-zero value
    AppendU32(index, ComputeDataChecksum(stored.data(), stored.size()));
    out += stored;
    names.push_back(entry.name);
  }
  where.indexOffset = out.size();
  out += index;

  std::string tail = version == 10 ? "filepackver1.0" : version == 20 ? "filepackver2.0" : "filepackver3.0";
  // The version text is padded to 16 bytes, so the tail is 16 + 4 + 8 = 28 bytes.
  tail.resize(16, '\0');
  AppendU32(tail, static_cast<uint32_t>(entries.size()));
  AppendU64(tail, where.indexOffset);

  if (version != 10) {
    where.hashOffset = out.size();
    std::string table = BuildNameTable(names, 256);
    out += table;
    where.footerOffset = out.size();
    std::string signature = "t6nw2qvx,3jsl9ekcy7o1gzd4mb5rp0h";
    ScrambleBuffer(signature.data(), signature.size(), false, version == 30 ? seed : 0);
    out += signature;
    AppendU32(out, static_cast<uint32_t>(table.size()));
    out.append(reinterpret_cast<const char*>(key.data()), key.size());
    // The footer is 32 + 4 + 256 + 768 = 1060 bytes, so footerOffset lies 1088 bytes before the
    // end once the tail is added.
    out.append(768, '\x5A');  // not read
  }
  where.tailOffset = out.size();
  out += tail;
  if (layout) *layout = where;
  return out;
}

}  // namespace kiv::test
