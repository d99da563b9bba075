// THashTable maps case-insensitive names to small blobs of bytes kept back
// to back in one data stream, and reads and writes itself as a hash-table
// file: a 32-byte header, then a byte-pair compressed and block-scrambled
// body holding the buckets' entries and the data.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/uMisc_StringCache.h"

namespace kiv {

class TMemoryStream;
class TStream;

// A hash-table file that cannot belong to this table: a wrong version text
// or a bucket count other than the table's. The message is the Shift-JIS
// text shown to the player.
class EHashTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class THashTable {
 public:
  static constexpr int32_t kMaxEntries = 65535;
  static constexpr int32_t kRecentLookups = 32;

  // A bucket count below 1 is taken as 1.
  explicit THashTable(int32_t BucketCount);

  // Empties buckets, recent lookups and data; entry count 0.
  void Clear();

  // Stores Size bytes under Name (lowered by SjisLowerCase). A present name's
  // blob is overwritten in place; a larger blob than it had moves to the end
  // of the data so that its neighbours stay whole. False when the table is
  // full (65535 entries) or the name is too long to be saved (65536 bytes).
  bool Add(std::string_view Name, const void* Data, size_t Size);

  // The name's blob (its bytes up to the next blob), or nothing. The bytes
  // stay valid until the next Add, Clear or load.
  std::optional<std::span<const uint8_t>> Find(std::string_view Name);

  // False when the name is absent, or when Buffer is given and the blob is
  // shorter than Size. Otherwise copies Size bytes into Buffer (when given).
  bool Read(std::string_view Name, void* Buffer, size_t Size);

  // False when the file cannot be read; otherwise as LoadFromStream.
  // FileName is a disk path (a std::filesystem::path converts to it); a
  // plain text here keeps <filesystem> out of the table's many users.
  bool LoadFromFile(const std::string& FileName);
  // Loads a hash-table file at the stream's position. Raises EHashTableError
  // for a wrong version text or bucket count; answers false for an absent
  // stream and for a file cut short or inconsistent (the table is then
  // empty).
  bool LoadFromStream(TStream* Stream);
  // Only the header of a hash-table file at the stream's position: raises
  // EHashTableError as LoadFromStream does; false when it is cut short or
  // its counts cannot belong to a table that loads.
  static bool CheckFileHeader(TStream* Stream, int32_t BucketCount);
  // Writes the file form "HashVer1.3". False for an absent stream, a body
  // too large to be loaded again, or a short write.
  bool SaveToStream(TStream* Stream) const;

  // Sum of byte[i] x ((i xor 231) and 255) over the 1-based positions i,
  // wrapping in 32 bits; 0 for an empty name.
  static uint32_t SecondHash(std::string_view Name);

  int32_t BucketCount() const { return bucketCount_; }
  int32_t Count() const { return count_; }
  int64_t DataSize() const { return static_cast<int64_t>(data_.size()); }

 private:
  // Marks a second hash as unknown: the name is always compared.
  static constexpr uint32_t kUnknownSecondHash = 0xFFFFFFFF;

  struct TEntry {
    size_t nameStart;  // the lowered name in names_
    size_t nameLength;
    int64_t offset;  // in data_
    int64_t size;    // bytes up to the next blob (or as added)
    uint32_t secondHash;
    // Loaded from a file where another entry starts at the same offset: the
    // bytes there may be that entry's, so they are never written in place.
    bool sharesOffset = false;
  };

  std::string_view NameOf(const TEntry& entry) const {
    return std::string_view(names_).substr(entry.nameStart, entry.nameLength);
  }
  int32_t FindEntry(const std::string& lowered);
  bool LoadBody(TMemoryStream& body, bool hasSecondHash, uint32_t entryCount, uint32_t dataSize);

  int32_t bucketCount_;
  std::vector<std::vector<int32_t>> buckets_;  // entry indices, in order
  std::vector<TEntry> entries_;
  // Every entry's name, back to back: a table of a large pack holds tens of
  // thousands, loaded at every start.
  std::string names_;
  std::vector<uint8_t> data_;
  int32_t count_ = 0;
  // Lowered name -> entry index. Entries keep offsets, not addresses, so a
  // growing data stream never leaves a stale answer here.
  TStringCache recent_{kRecentLookups};
};

}  // namespace kiv
