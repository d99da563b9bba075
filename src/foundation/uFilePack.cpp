/*
 * Opens a data pack and reads its entries. Open reads the fixed tail at the end of the file and
 * calls the reader for the version the tail names. That reader checks the footer, signature and
 * name table, then copies the raw index items without decoding them. DecodeIndex turns those items
 * into entries and unscrambled names on first use and frees the raw bytes. IndexOf finds an entry
 * number through the embedded or deferred name table, or by scanning the names; ReadStored
 * bounds-checks, reads, checksums and unscrambles an entry's bytes, and ReadEntry expands
 * compressed ones, while THashFilePack puts a ".hash" table in front of a TFilePack whose own
 * table is deferred.
 */
#include "foundation/uFilePack.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "foundation/uHashTable.h"
#include "foundation/uMisc_BytePair.h"
#include "foundation/uMisc_Checksum.h"
#include "foundation/uMisc_LittleEndian.h"
#include "foundation/uMisc_Scramble.h"
#include "foundation/uMisc_Sjis.h"
#include "platform/files.h"

namespace kiv {

bool PackCrcCheck = true;

namespace {

// The smallest index item: an empty name (its u16 length) and the record.
constexpr int64_t kMinIndexItemSize = 2 + static_cast<int64_t>(kFilePackEntrySize);

// Reads exactly Count bytes at the absolute position Offset.
bool ReadAt(TStream& file, int64_t offset, void* buffer, size_t count) {
  // Both the seek position and the byte count must match, so a read that runs past the end of the
  // file fails as a whole.
  if (file.Seek(offset, TSeekOrigin::Begin) != offset) return false;
  return file.Read(buffer, count) == count;
}

// Reads a file front to back through a buffer of its own: an index is many
// small fields, and a read of the file for each costs more than the rest of
// the open.
class TChunkReader {
 public:
  explicit TChunkReader(TStream& file) : file_(file), buffer_(kChunkSize) {}
  // False when the file ends first.
  bool Read(void* target, size_t count) {
    auto* out = static_cast<uint8_t*>(target);
    while (count > 0) {
      if (at_ == filled_) {
        // When the buffer is spent and the request is at least a whole chunk, it goes straight to
        // the file with no copy through the buffer.
        if (count >= buffer_.size()) return file_.Read(out, count) == count;
        filled_ = file_.Read(buffer_.data(), buffer_.size());
        at_ = 0;
        // Zero bytes means the file ended before the requested count was reached.
        if (filled_ == 0) return false;
      }
      // take is bounded by what is left in the buffer, so a request that spans a refill loops: 10
      // bytes with 4 left copies 4, refills, then copies 6.
      const size_t take = std::min(count, filled_ - at_);
      std::memcpy(out, buffer_.data() + at_, take);
      at_ += take;
      out += take;
      count -= take;
    }
    return true;
  }

 private:
  static constexpr size_t kChunkSize = 64 * 1024;
  TStream& file_;
  std::vector<uint8_t> buffer_;
  size_t at_ = 0;
  size_t filled_ = 0;
};

// The entry number a name table holds for a name, or -1 when it holds
// none. The number may lie outside the pack: the name then exists there and
// reads as nothing (ReadEntry refuses the number), hiding the same name in
// lower packs, as the table says.
int32_t LookUpEntryNumber(THashTable& table, std::string_view name) {
  uint8_t number[2] = {0, 0};
  // A table value is two bytes, so a name found there gives 0..65535 and never -1.
  if (!table.Read(name, number, sizeof number)) return -1;
  return GetU16(number);
}

// A name table loaded from the bytes of a hash-table file; nothing when the
// bytes do not form one of that many buckets.
std::unique_ptr<THashTable> LoadNameTable(TMemoryStream& bytes, int32_t buckets) {
  auto table = std::make_unique<THashTable>(buckets);
  try {
    if (!table->LoadFromStream(&bytes)) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return table;
}

}  // namespace

// ---- TFilePack --------------------------------------------------------------

TFilePack::TFilePack(std::string fileName, bool keepOpen, bool deferNameTable)
    : deferNameTable_(deferNameTable), keepOpen_(keepOpen), fileName_(std::move(fileName)) {
  // A missing file skips Open and leaves the pack empty but not broken, since only Open sets
  // broken_.
  if (platform::GameFileExists(fileName_)) Open();
}

TFilePack::~TFilePack() = default;

std::unique_ptr<TStream> TFilePack::OpenFile() const {
  std::optional<std::filesystem::path> path = platform::ResolveGamePath(fileName_);
  if (!path) return nullptr;
  return TFileStream::Open(*path, TFileMode::Read);
}

void TFilePack::ResetIndex() {
  indexItems_.clear();
  indexDecoded_ = true;
  nameSeed_ = 0;
  hashTable_.reset();
  deferredTable_.reset();
  entries_.clear();
  names_.clear();
  nameEnds_.clear();
  count_ = 0;
  indexOffset_ = 0;
  packSeed_ = 0;
  key_.fill(0);
  version_ = 0;
}

void TFilePack::Open() {
  ResetIndex();
  // broken_ starts true and is cleared only when a version reader succeeds, so a file that cannot
  // be opened, or is too short for a tail, stays broken.
  broken_ = true;
  file_ = OpenFile();
  if (!file_) return;
  base_ = 0;
  end_ = file_->Size();

  uint8_t tailBytes[kFilePackTailSize];
  if (end_ - base_ >= static_cast<int64_t>(kFilePackTailSize) &&
      ReadAt(*file_, end_ - static_cast<int64_t>(kFilePackTailSize), tailBytes, sizeof tailBytes)) {
    TFilePackTail tail = DecodeFilePackTail(tailBytes);
    bool read = false;
    switch (FilePackVersionOf(tail.VersionText)) {
      case kFilePackVersion10:
        read = ReadIndexV10(*file_, tail);
        break;
      case kFilePackVersion20:
        read = ReadIndexV20(*file_, kFilePackVersion20);
        break;
      case kFilePackVersion30:
        read = ReadIndexV20(*file_, kFilePackVersion30);
        break;
      default:
        break;
    }
    broken_ = !read;
  }
  // ResetIndex drops whatever a failed reader filled in partway, so a broken pack has Count 0 and
  // every read of it is refused.
  if (broken_) ResetIndex();
  // With keep-open the stream stays for later reads; otherwise ReadStored reopens the file for
  // each read.
  if (broken_ || !keepOpen_) file_.reset();
}

bool TFilePack::ReadIndexV10(TStream& file, const TFilePackTail& tail) {
  key_.fill(0);
  packSeed_ = 0;
  // Version 1.0 has no footer or name table, so its index may run up to the start of the tail.
  int64_t limit = end_ - static_cast<int64_t>(kFilePackTailSize);
  if (!ReadIndexItems(file, tail.Count, tail.IndexOffset, limit, FilePackNameSeed(kFilePackVersion10, 0)))
    return false;
  version_ = kFilePackVersion10;
  return true;
}

bool TFilePack::ReadIndexV20(TStream& file, int32_t version) {
  int64_t footerStart = end_ - static_cast<int64_t>(kFilePackFooterSize);
  // This catches a file shorter than the footer, which the tail-size test in Open does not cover.
  if (footerStart < base_) return false;
  std::vector<uint8_t> footerBytes(kFilePackFooterSize);
  if (!ReadAt(file, footerStart, footerBytes.data(), footerBytes.size())) return false;
  TFilePackFooter footer = DecodeFilePackFooter(footerBytes.data());

  // Version 2.0 ignores the key block; 3.0 draws its seed from it.
  if (version == kFilePackVersion30)
    key_ = footer.Key;
  else
    key_.fill(0);
  packSeed_ = FilePackSeed(version, key_);
  if (!CheckFilePackSignature(footer.Signature, FilePackSignatureSeed(version, packSeed_))) return false;

  // The embedded name table stands right before the footer.
  int64_t hashSize = footer.HashSize;
  // The table must fit between base_ and the footer, so hashStart never lies before the start of
  // the file.
  if (hashSize < 0 || hashSize > footerStart - base_) return false;
  int64_t hashStart = footerStart - hashSize;
  auto hashBytes = std::make_unique<TMemoryStream>();
  if (!hashBytes->SetSize(hashSize)) return false;
  if (hashSize > 0 && !ReadAt(file, hashStart, hashBytes->Memory(), static_cast<size_t>(hashSize)))
    return false;
  // Deferred: only the header is checked now, and the bytes are kept rewound for LoadNameTable at
  // the first IndexOf.
  if (deferNameTable_) {
    try {
      if (!THashTable::CheckFileHeader(hashBytes.get(), kFilePackEmbeddedBuckets)) return false;
    } catch (const std::exception&) {
      return false;
    }
    hashBytes->Rewind();
    deferredTable_ = std::move(hashBytes);
  } else {
    hashTable_ = LoadNameTable(*hashBytes, kFilePackEmbeddedBuckets);
    if (!hashTable_) return false;
  }

  // The index must end where the name table begins, so hashStart is its limit.
  if (!ReadIndexItems(file, footer.Tail.Count, footer.Tail.IndexOffset, hashStart,
                      FilePackNameSeed(version, packSeed_)))
    return false;
  version_ = version;
  return true;
}

bool TFilePack::ReadIndexItems(TStream& file, uint32_t count, uint64_t indexOffset, int64_t limit,
                               int32_t nameSeed) {
  // The index lies between its offset and Limit; each item takes at least
  // kMinIndexItemSize bytes, which bounds the count before anything is kept.
  if (limit < base_ || indexOffset > static_cast<uint64_t>(limit - base_)) return false;
  int64_t start = base_ + static_cast<int64_t>(indexOffset);
  // A count larger than the room divided by the smallest item size cannot fit, and it is refused
  // before anything is allocated.
  if (static_cast<int64_t>(count) > (limit - start) / kMinIndexItemSize) return false;
  if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  if (file.Seek(start, TSeekOrigin::Begin) != start) return false;

  // An index fills the room up to Limit, as a rule.
  indexItems_.reserve(static_cast<size_t>(std::min<int64_t>(limit - start, int64_t{64} << 20)));
  TChunkReader reader(file);
  int64_t position = start;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = indexItems_.size();
    indexItems_.resize(at + 2);
    if (!reader.Read(indexItems_.data() + at, 2)) return false;
    const uint16_t length = GetU16(indexItems_.data() + at);
    // position is the file offset of this item; the test keeps position + kMinIndexItemSize +
    // length within limit, so the name and its record stay inside the index.
    if (length > limit - position - kMinIndexItemSize) return false;
    indexItems_.resize(at + 2 + length + kFilePackEntrySize);
    if (!reader.Read(indexItems_.data() + at + 2, length + kFilePackEntrySize)) return false;
    position += kMinIndexItemSize + length;
  }
  count_ = static_cast<int32_t>(count);
  indexOffset_ = indexOffset;
  nameSeed_ = nameSeed;
  // The items stay raw; marking them undecoded makes the first Entry, EntryName or scan run
  // DecodeIndex.
  indexDecoded_ = false;
  return true;
}

void TFilePack::DecodeIndex() const {
  if (indexDecoded_) return;
  const size_t count = static_cast<size_t>(count_);
  entries_.reserve(count);
  nameEnds_.reserve(count);
  // names_ gets just the name bytes: the item bytes less each item's length field and record.
  names_.reserve(indexItems_.size() - count * kMinIndexItemSize);
  // The items held together when they were read: every length fits.
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t length = GetU16(indexItems_.data() + at);
    at += 2;
    const size_t nameStart = names_.size();
    names_.append(reinterpret_cast<const char*>(indexItems_.data() + at), length);
    // Names are unscrambled with the seed the version reader chose.
    ScrambleStringInPlace(names_.data() + nameStart, length, nameSeed_);
    nameEnds_.push_back(names_.size());
    at += length;
    entries_.push_back(DecodeFilePackEntry(indexItems_.data() + at));
    at += kFilePackEntrySize;
  }
  // Swapping with an empty vector releases the raw items' memory, not only their size.
  std::vector<uint8_t>().swap(indexItems_);
  indexDecoded_ = true;
}

const TFilePackEntry& TFilePack::Entry(int32_t index) const {
  DecodeIndex();
  // The index must be 0..Count-1; ReadStored checks the range before it calls here.
  return entries_[static_cast<size_t>(index)];
}

std::string_view TFilePack::EntryName(int32_t index) const {
  DecodeIndex();
  const size_t i = static_cast<size_t>(index);
  // Names lie back to back: with ends {3, 7}, entry 1 is bytes 3..6.
  const size_t start = i == 0 ? 0 : nameEnds_[i - 1];
  return std::string_view(names_).substr(start, nameEnds_[i] - start);
}

int32_t TFilePack::IndexOf(std::string_view name) const {
  if (deferredTable_) {
    // The deferred bytes are consumed here, so the table is loaded at most once.
    hashTable_ = LoadNameTable(*deferredTable_, kFilePackEmbeddedBuckets);
    deferredTable_.reset();
    // A table that does not load leaves an empty one: no names.
    if (!hashTable_) hashTable_ = std::make_unique<THashTable>(kFilePackEmbeddedBuckets);
  }
  // Both the table lookup and the scan compare against this lowered form.
  std::string lowered = SjisLowerCase(name);
  if (hashTable_) return LookUpEntryNumber(*hashTable_, lowered);
  DecodeIndex();
  // Without a name table, each lookup is a linear scan of the decoded names.
  for (int32_t i = 0; i < count_; ++i)
    if (EntryName(i) == lowered) return i;
  return -1;
}

bool TFilePack::ReadStored(int32_t index, TByteBuffer* buffer, std::unique_ptr<TMemoryStream>* stream) {
  if (index < 0 || index >= count_) return false;
  const TFilePackEntry& entry = Entry(index);
  uint64_t packSize = static_cast<uint64_t>(end_ - base_);
  // The second test is written as a subtraction, so that offset plus size is never computed and
  // cannot overflow.
  if (entry.DataOffset > packSize || entry.StoredSize > packSize - entry.DataOffset) return false;
  if (entry.StoredSize > TMemoryStream::kMaxSize) return false;

  // Without keep-open the file is opened for this read only.
  std::unique_ptr<TStream> opened;
  TStream* file = file_.get();
  if (!file) {
    opened = OpenFile();
    if (!opened) return false;
    file = opened.get();
  }

  const size_t size = entry.StoredSize;
  uint8_t* bytes;
  if (buffer) {
    // Buffer is resized to the entry's size and then overwritten, not zeroed.
    bytes = buffer->Resize(size);
  } else {
    *stream = std::make_unique<TMemoryStream>();
    if (!(*stream)->SetSize(static_cast<int64_t>(size))) return false;
    bytes = (*stream)->Memory();
  }
  // An empty entry skips the read entirely.
  if (size > 0 && !ReadAt(*file, base_ + static_cast<int64_t>(entry.DataOffset), bytes, size)) return false;

  // Entries at or above kFilePackChecksumLimit are not checked. The checksum covers the stored,
  // still scrambled bytes, so the check comes before unscrambling.
  if (PackCrcCheck && entry.StoredSize < kFilePackChecksumLimit &&
      ComputeDataChecksum(bytes, size) != entry.Checksum) {
    // The stream is dropped, so ReadEntry returns nothing; a Buffer keeps the bytes, but the false
    // return marks them unusable.
    if (stream) stream->reset();
    const std::string name(EntryName(index));
    if (ErrorMethod) ErrorMethod(name);
    if (ErrorProc) ErrorProc(name);
    return false;
  }
  if (entry.Scrambled) ScrambleBuffer(bytes, size, true, packSeed_);
  return true;
}

std::unique_ptr<TMemoryStream> TFilePack::ReadEntry(int32_t index) {
  std::unique_ptr<TMemoryStream> stream;
  if (!ReadStored(index, nullptr, &stream)) return nullptr;
  // The checked and unscrambled bytes of a compressed entry are expanded into a new stream; a
  // failed expansion gives nothing.
  if (Entry(index).Compressed) {
    stream = BytePairPackStream(std::move(stream), true);
    if (!stream) return nullptr;
  }
  stream->Rewind();
  return stream;
}

bool TFilePack::ReadEntry(int32_t index, TByteBuffer& bytes, TByteBuffer& scratch) {
  // The range test comes first, so Entry is only called in range; ReadStored then refuses a bad
  // index itself, and uncompressed entries go straight into Bytes.
  if (index < 0 || index >= count_ || !Entry(index).Compressed) return ReadStored(index, &bytes, nullptr);
  if (!ReadStored(index, &scratch, nullptr)) return false;
  // Compressed entries land in Scratch and are expanded into Bytes.
  return BytePairExpandBytes(scratch.Data(), scratch.Size(), bytes);
}

// ---- THashFilePack ----------------------------------------------------------

THashFilePack::THashFilePack(const std::string& fileName, bool keepOpen)
    : hashFileName_(ChangeFileExtension(fileName, ".hash")),
      packFileName_(ChangeFileExtension(fileName, ".pack")) {
  // A ".hash" file that exists but fails to read or load marks the pack broken; a missing one
  // sends lookups to the pack itself.
  if (platform::GameFileExists(hashFileName_)) {
    std::string bytes;
    if (platform::ReadGameFile(hashFileName_, bytes)) {
      TMemoryStream stream(bytes.data(), bytes.size());
      hashTable_ = LoadNameTable(stream, kFilePackHashFileBuckets);
    }
    if (!hashTable_) broken_ = true;
  }
  if (platform::GameFileExists(packFileName_)) {
    // Names are looked up in the ".hash" table only: the pack's own table
    // waits until someone asks the pack itself.
    pack_ = std::make_unique<TFilePack>(packFileName_, keepOpen, hashTable_ != nullptr);
    if (pack_->Broken()) broken_ = true;
  }
}

THashFilePack::~THashFilePack() = default;

int32_t THashFilePack::HashIndexOf(std::string_view name) const {
  // Called only when hashTable_ is set; the name is looked up as given, without the lower-casing
  // IndexOf applies.
  return LookUpEntryNumber(*hashTable_, name);
}

bool THashFilePack::Exists(std::string_view name) const {
  if (!pack_) return false;
  if (hashTable_) return HashIndexOf(name) >= 0;
  return pack_->Exists(name);
}

std::unique_ptr<TMemoryStream> THashFilePack::Read(std::string_view name) {
  if (!pack_) return nullptr;
  // A -1 from either lookup reaches ReadEntry, which refuses it and returns nothing.
  return pack_->ReadEntry(hashTable_ ? HashIndexOf(name) : pack_->IndexOf(name));
}

bool THashFilePack::Read(std::string_view name, TByteBuffer& bytes, TByteBuffer& scratch) {
  if (!pack_) return false;
  return pack_->ReadEntry(hashTable_ ? HashIndexOf(name) : pack_->IndexOf(name), bytes, scratch);
}

void THashFilePack::SetErrorProc(TPackReadErrorHook hook) {
  if (pack_) pack_->ErrorProc = std::move(hook);
}

// ---- File names -------------------------------------------------------------

std::string ChangeFileExtension(std::string_view fileName, std::string_view extension) {
  size_t dot = std::string_view::npos;
  // The loop steps over whole Shift-JIS characters, so a trail byte is never taken for a separator
  // or a dot.
  for (size_t i = 0; i < fileName.size(); i += SjisCharSize(fileName, i)) {
    char c = fileName[i];
    // A separator forgets any earlier dot, so in "dir.v1\file" only the last component counts, and
    // it has no extension.
    if (c == '\\' || c == '/')
      dot = std::string_view::npos;
    else if (c == '.')
      dot = i;
  }
  // With no dot, substr keeps the whole name: "a\b" gives "a\b.pack", and "data.pack" with ".hash"
  // gives "data.hash".
  std::string result(fileName.substr(0, dot));
  result += extension;
  return result;
}

}  // namespace kiv
