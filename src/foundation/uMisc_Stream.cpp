#include "foundation/uMisc_Stream.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "foundation/uMisc_LittleEndian.h"

namespace kiv {

namespace {

// Largest chunk CopyFrom moves at once.
constexpr size_t kCopyChunk = 64 * 1024;

// Appends up to this many bytes are made in place when there is room.
constexpr size_t kSmallAppend = 256;

// Texts up to this many bytes are written with their length in one piece.
constexpr size_t kShortWordString = 126;

}  // namespace

int64_t TStream::Remaining() const {
  const int64_t left = Size() - Position();
  return left > 0 ? left : 0;
}

void TStream::ReadBuffer(void* buffer, size_t count) {
  if (Read(buffer, count) != count) throw EStreamError("stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  if (Write(buffer, count) != count) throw EStreamError("stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.Rewind();
    count = source.Size();
  }
  if (count < 0) return 0;
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, kCopyChunk)));
  int64_t copied = 0;
  while (copied < count) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(count - copied, kCopyChunk));
    const size_t got = source.Read(chunk.data(), want);
    const size_t put = Write(chunk.data(), got);
    copied += static_cast<int64_t>(put);
    if (got != want || put != got) break;
  }
  return copied;
}

namespace {

// Fields go through one fixed-size buffer each: the width is known here, so
// the bytes are placed with a single store rather than a loop per byte.
template <typename T>
bool ReadField(TStream& stream, T& value) {
  uint8_t bytes[sizeof(T)] = {};
  const size_t got = stream.Read(bytes, sizeof bytes);
  value = GetFixed<T>(bytes);
  return got == sizeof bytes;
}

template <typename T>
bool WriteField(TStream& stream, T value) {
  uint8_t bytes[sizeof(T)];
  PutFixed(bytes, value);
  return stream.Write(bytes, sizeof bytes) == sizeof bytes;
}

}  // namespace

bool TStream::ReadU8(uint8_t& value) {
  return ReadField(*this, value);
}
bool TStream::ReadU16(uint16_t& value) {
  return ReadField(*this, value);
}
bool TStream::ReadU32(uint32_t& value) {
  return ReadField(*this, value);
}
bool TStream::ReadU64(uint64_t& value) {
  return ReadField(*this, value);
}

bool TStream::ReadI8(int8_t& value) {
  uint8_t v;
  const bool ok = ReadU8(v);
  value = static_cast<int8_t>(v);
  return ok;
}

bool TStream::ReadI16(int16_t& value) {
  uint16_t v;
  const bool ok = ReadU16(v);
  value = static_cast<int16_t>(v);
  return ok;
}

bool TStream::ReadI32(int32_t& value) {
  uint32_t v;
  const bool ok = ReadU32(v);
  value = static_cast<int32_t>(v);
  return ok;
}

bool TStream::ReadI64(int64_t& value) {
  uint64_t v;
  const bool ok = ReadU64(v);
  value = static_cast<int64_t>(v);
  return ok;
}

bool TStream::WriteU8(uint8_t value) {
  return WriteField(*this, value);
}
bool TStream::WriteU16(uint16_t value) {
  return WriteField(*this, value);
}
bool TStream::WriteU32(uint32_t value) {
  return WriteField(*this, value);
}
bool TStream::WriteU64(uint64_t value) {
  return WriteField(*this, value);
}

bool TStream::ReadBytes(std::string& bytes, size_t count) {
  // Empty texts are common (unused entries of records): nothing to ask.
  if (count == 0) {
    bytes.clear();
    return true;
  }
  // Never allocate more than the stream can still deliver.
  const size_t available = static_cast<size_t>(Remaining());
  bytes.resize(std::min(count, available));
  const size_t got = Read(bytes.data(), bytes.size());
  bytes.resize(got);
  return got == count;
}

// ---------------------------------------------------------------------------

TMemoryStream::TMemoryStream(const void* bytes, size_t count)
    : data_(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count) {}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  const auto size = static_cast<int64_t>(data_.size());
  if (position_ >= size || count == 0) return 0;
  const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size - position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  if (count > static_cast<size_t>(std::numeric_limits<int64_t>::max() - position_)) return 0;
  const size_t end = static_cast<size_t>(position_) + count;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  const std::less<const uint8_t*> before;
  const bool fromOwnBytes = !before(bytes, data_.data()) && before(bytes, data_.data() + data_.capacity());
  if (static_cast<size_t>(position_) == data_.size() && !fromOwnBytes) {
    // Appending (how streams are written). A few bytes where there is room
    // (a field, a name) are placed after a resize: zero-filling so few costs
    // less than the vector's insert. Larger ones are copied once, not
    // zero-filled first and then overwritten.
    if (end > kMaxSize) return 0;
    if (count <= kSmallAppend && end <= data_.capacity()) {
      data_.resize(end);
      std::memcpy(data_.data() + position_, bytes, count);
      position_ = static_cast<int64_t>(end);
      return count;
    }
    try {
      data_.insert(data_.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    position_ = static_cast<int64_t>(end);
    return count;
  }
  // Bytes of the stream itself are found again where growing moved them.
  const size_t ownOffset = fromOwnBytes ? static_cast<size_t>(bytes - data_.data()) : 0;
  if (end > data_.size() && !Grow(end)) return 0;
  std::memmove(data_.data() + position_, fromOwnBytes ? data_.data() + ownOffset : bytes, count);
  position_ = static_cast<int64_t>(end);
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::Current) base = position_;
  if (origin == TSeekOrigin::End) base = Size();
  if (offset < -base || offset > INT64_MAX - base) return -1;
  position_ = base + offset;
  return position_;
}

bool TMemoryStream::SetSize(int64_t size) {
  if (size < 0) return false;
  if (static_cast<uint64_t>(size) > data_.size()) return Grow(static_cast<size_t>(size));
  data_.resize(static_cast<size_t>(size));
  return true;
}

bool TMemoryStream::Grow(size_t size) {
  // A position far past the end must fail the write, not exhaust memory.
  if (size > kMaxSize) return false;
  try {
    data_.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void TMemoryStream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
}

bool TMemoryStream::LoadFromStream(TStream& source) {
  // A source larger than a memory stream may grow fails like any other
  // short load, before anything is allocated.
  const int64_t size = source.Size();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxSize) return false;
  source.Rewind();
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const bool ok = source.Read(bytes.data(), bytes.size()) == bytes.size();
  if (ok) {
    data_ = std::move(bytes);
    position_ = 0;
  }
  return ok;
}

bool TMemoryStream::SaveToStream(TStream& dest) const {
  return dest.Write(data_.data(), data_.size()) == data_.size();
}

bool TMemoryStream::LoadFromFile(const std::filesystem::path& path) {
  auto file = TFileStream::Open(path, TFileMode::Read);
  return file && LoadFromStream(*file);
}

bool TMemoryStream::SaveToFile(const std::filesystem::path& path) const {
  auto file = TFileStream::Open(path, TFileMode::Create);
  return file && SaveToStream(*file) && file->Flush();
}

// ---------------------------------------------------------------------------

bool WriteWordStringToStream(TStream* stream, std::string_view text) {
  if (!stream) return false;
  // Only the low 16 bits of a longer length would be stored while every byte
  // is written: the stream would no longer read back. Refuse instead.
  if (text.size() > 0xFFFF) return false;
  // A short text (most names and values) goes out with its length in one
  // write; a longer one in two, with no copy.
  uint8_t bytes[kShortWordString + 2];
  if (text.size() <= kShortWordString) {
    const size_t size = PutWordString(bytes, text);
    return stream->Write(bytes, size) == size;
  }
  PutU16(bytes, static_cast<uint16_t>(text.size()));
  return stream->Write(bytes, 2) == 2 && stream->Write(text.data(), text.size()) == text.size();
}

size_t PutWordString(uint8_t* at, std::string_view text) {
  PutU16(at, static_cast<uint16_t>(text.size()));
  if (!text.empty()) std::memcpy(at + 2, text.data(), text.size());
  return text.size() + 2;
}

bool ReadWordStringFromStream(TStream* stream, std::string& text) {
  if (!stream) return false;
  uint16_t length = 0;
  if (!stream->ReadU16(length)) {
    text.clear();
    return false;
  }
  return stream->ReadBytes(text, length);
}

}  // namespace kiv
