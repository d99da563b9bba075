// A test-side writer of data packs, written from the format description
// independently of the engine's reader and of the kivpack builder. It gives
// the bytes and where each section starts, so that tests can corrupt chosen
// fields or cut the file at a section boundary.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kiv::test {

struct TPackWriterEntry {
  std::string name;  // written as given (packs store lower-cased names)
  std::string bytes;
  bool compress = false;
  bool scramble = false;
};

struct TPackWriterLayout {
  size_t indexOffset = 0;           // first index item
  size_t hashOffset = 0;            // embedded hash block (2.0 and 3.0)
  size_t footerOffset = 0;          // 1088-byte footer (2.0 and 3.0)
  size_t tailOffset = 0;            // last 28 bytes
  std::vector<size_t> dataOffsets;  // stored bytes of each entry
};

struct TPackWriter {
  int version = 30;  // 10, 20 or 30
  std::vector<TPackWriterEntry> entries;
  std::array<uint8_t, 256> key{};  // 3.0 key block

  TPackWriter();
  // The seeds the format derives.
  uint32_t PackSeed() const;
  int32_t NameSeed() const;
  // The whole pack file.
  std::string Build(TPackWriterLayout* layout = nullptr) const;
};

// A hash-table file of the given bucket count mapping each name to its u16
// number (a ".hash" index when buckets is 512).
std::string BuildNameTable(const std::vector<std::string>& names, int32_t buckets);

// Little-endian patching of built bytes.
void PutU32(std::string& bytes, size_t offset, uint32_t value);
void PutU64(std::string& bytes, size_t offset, uint64_t value);

}  // namespace kiv::test
