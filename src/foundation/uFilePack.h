// Reading data packs. A ".pack" file holds many named entries, each
// optionally compressed, scrambled and checksummed, with an index at its
// end (format: uFilePackFormat.h); beside it may stand a ".hash" file that
// maps names to entry numbers. The engine only reads packs: tools/kivpack
// builds them.
//
// Pack files are named by game paths (Shift-JIS, "\" separators, resolved
// case-insensitively by the platform file layer).
//
// Everything read from a pack is checked against the file before use: a
// pack whose tail, footer, index or name table does not hold together is
// broken; an entry whose bytes lie outside the file, fail their checksum or
// do not expand reads as nothing.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/uFilePackFormat.h"
#include "foundation/uMisc_ByteBuffer.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

class THashTable;

// When set (the start value), every entry read from a pack below 16 MiB is
// checked against its stored checksum. The settings switch it.
extern bool PackCrcCheck;

// Called with the entry's name when an entry fails its checksum.
using TPackReadErrorHook = std::function<void(const std::string& name)>;

class TFilePack {
 public:
  // Opens the pack when the file exists; a missing file gives an empty pack
  // (the engine never creates one). With DeferNameTable (for a pack looked
  // up through a ".hash" file of its own) the embedded name table is only
  // checked for its header at the open and loaded at the first IndexOf.
  TFilePack(std::string fileName, bool keepOpen, bool deferNameTable = false);
  ~TFilePack();
  TFilePack(const TFilePack&) = delete;
  TFilePack& operator=(const TFilePack&) = delete;

  // The entry number of a name (lower-cased before the lookup), or -1.
  // With an embedded name table it is the number the table holds, which
  // may lie outside the pack: such a name exists and reads as nothing. A
  // deferred table whose body does not load holds no names.
  int32_t IndexOf(std::string_view name) const;
  bool Exists(std::string_view name) const { return IndexOf(name) >= 0; }

  // The entry's plain bytes in a new stream at position 0, or nothing: for
  // an index out of range, bytes outside the file, a failed checksum (the
  // error method and procedure get the name first) or a failed expansion.
  std::unique_ptr<TMemoryStream> ReadEntry(int32_t index);
  std::unique_ptr<TMemoryStream> ReadByName(std::string_view name) { return ReadEntry(IndexOf(name)); }
  // The same bytes into Bytes, false in the same cases. Room is used again
  // and not zeroed first; a compressed entry's stored bytes go to Scratch.
  bool ReadEntry(int32_t index, TByteBuffer& bytes, TByteBuffer& scratch);

  bool Broken() const { return broken_; }
  int32_t Version() const { return version_; }  // 10, 20 or 30; 0 when none was read
  int32_t Count() const { return count_; }
  const std::string& FileName() const { return fileName_; }
  // Entry 0..Count-1.
  const TFilePackEntry& Entry(int32_t index) const;
  std::string_view EntryName(int32_t index) const;
  uint32_t PackSeed() const { return packSeed_; }

  // Called, in this order and each when assigned, when an entry fails its
  // checksum.
  TPackReadErrorHook ErrorMethod;
  TPackReadErrorHook ErrorProc;

 private:
  // Reads the tail and the index of the version it names; broken when none
  // succeeds. Without keep-open the file is closed again afterwards.
  void Open();
  std::unique_ptr<TStream> OpenFile() const;
  // The entry's stored bytes, checked and unscrambled, into Buffer when it
  // is given, else into a new Stream.
  bool ReadStored(int32_t index, TByteBuffer* buffer, std::unique_ptr<TMemoryStream>* stream);
  bool ReadIndexV10(TStream& file, const TFilePackTail& tail);
  bool ReadIndexV20(TStream& file, int32_t version);
  // The N index items between the index offset and Limit (an offset),
  // checked and kept as they are; DecodeIndex turns them into entries and
  // names when they are first needed.
  bool ReadIndexItems(TStream& file, uint32_t count, uint64_t indexOffset, int64_t limit, int32_t nameSeed);
  void DecodeIndex() const;
  void ResetIndex();

  // Versions 2.0 and 3.0; a deferred table is kept as its file bytes until
  // the first lookup.
  mutable std::unique_ptr<THashTable> hashTable_;
  mutable std::unique_ptr<TMemoryStream> deferredTable_;
  bool deferNameTable_;
  std::unique_ptr<TStream> file_;  // open while reading, or always with keep-open
  // A pack is opened at every start, but most of its index is never used:
  // the items are checked at the open and decoded at their first use.
  mutable std::vector<uint8_t> indexItems_;
  mutable bool indexDecoded_ = true;
  int32_t nameSeed_ = 0;
  mutable std::vector<TFilePackEntry> entries_;
  // The entry names, unscrambled, back to back; entry i's ends at
  // nameEnds_[i].
  mutable std::string names_;
  mutable std::vector<size_t> nameEnds_;
  int32_t count_ = 0;
  uint64_t indexOffset_ = 0;
  bool keepOpen_;
  std::string fileName_;
  int64_t base_ = 0;
  int64_t end_ = 0;
  bool broken_ = false;
  uint32_t packSeed_ = 0;
  std::array<uint8_t, kFilePackKeySize> key_{};
  int32_t version_ = 0;
};

// A pack with the ".hash" index beside it. With a ".hash" file, names are
// looked up only there: names missing from it are not found even when the
// pack's own index holds them.
class THashFilePack {
 public:
  // FileName with its extension replaced names the ".hash" and the ".pack"
  // file. A ".hash" file that does not load makes the pack broken.
  THashFilePack(const std::string& fileName, bool keepOpen);
  ~THashFilePack();
  THashFilePack(const THashFilePack&) = delete;
  THashFilePack& operator=(const THashFilePack&) = delete;

  bool Exists(std::string_view name) const;
  // The entry's plain bytes, or nothing (see TFilePack::ReadEntry).
  std::unique_ptr<TMemoryStream> Read(std::string_view name);
  bool Read(std::string_view name, TByteBuffer& bytes, TByteBuffer& scratch);

  bool Broken() const { return broken_; }
  bool HasHashTable() const { return hashTable_ != nullptr; }
  TFilePack* Pack() const { return pack_.get(); }
  const std::string& HashFileName() const { return hashFileName_; }
  const std::string& PackFileName() const { return packFileName_; }
  // The error procedure of the pack (called with the entry name when an
  // entry fails its checksum).
  void SetErrorProc(TPackReadErrorHook hook);

 private:
  // The pack's entry number of a name through the ".hash" table, or -1;
  // as with the embedded table, a number outside the pack still counts.
  int32_t HashIndexOf(std::string_view name) const;

  bool broken_ = false;
  std::unique_ptr<THashTable> hashTable_;
  std::unique_ptr<TFilePack> pack_;
  std::string hashFileName_;
  std::string packFileName_;
};

// FileName with its extension (the text after the last "." of the last
// path component) replaced by Extension, which starts with ".". Two-byte
// characters are stepped over whole, so a trail byte 0x5C is no separator.
std::string ChangeFileExtension(std::string_view fileName, std::string_view extension);

}  // namespace kiv
