// The engine's byte streams. Every LoadFromStream / SaveToStream of the
// engine reads and writes through TStream: integers little-endian and field
// by field, texts as WordStrings (a u16 length and the bytes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// Raised by the whole-buffer operations (ReadBuffer, WriteBuffer) when fewer
// bytes could be moved than asked for.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TSeekOrigin { Begin, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;

  // Move up to Count bytes at the position and advance it; answer the bytes
  // actually moved (fewer at the end of the data or on a device error).
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Answers the new position, or -1 (position unchanged) when the target
  // would lie before the start. Seeking past the end is allowed: reads there
  // give nothing, a write there fills the gap with zero bytes.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Position() const = 0;
  virtual int64_t Size() const = 0;
  // Cuts or extends the stream (new bytes are zero); false when impossible.
  virtual bool SetSize(int64_t size) = 0;

  void SetPosition(int64_t position) { Seek(position, TSeekOrigin::Begin); }
  void Rewind() { Seek(0, TSeekOrigin::Begin); }
  // Bytes between the position and the end (0 when past the end).
  int64_t Remaining() const;

  // Whole moves: raise EStreamError when short.
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);
  // Copies Count bytes from Source's position (Count 0: all of Source from
  // its start) to this stream; answers the bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);

  // Little-endian fields. A read answers false when the stream ended early;
  // the missing high bytes of the value are then 0. A write answers false
  // when not every byte could be written.
  bool ReadU8(uint8_t& value);
  bool ReadU16(uint16_t& value);
  bool ReadU32(uint32_t& value);
  bool ReadU64(uint64_t& value);
  bool ReadI8(int8_t& value);
  bool ReadI16(int16_t& value);
  bool ReadI32(int32_t& value);
  bool ReadI64(int64_t& value);
  bool WriteU8(uint8_t value);
  bool WriteU16(uint16_t value);
  bool WriteU32(uint32_t value);
  bool WriteU64(uint64_t value);
  bool WriteI8(int8_t value) { return WriteU8(static_cast<uint8_t>(value)); }
  bool WriteI16(int16_t value) { return WriteU16(static_cast<uint16_t>(value)); }
  bool WriteI32(int32_t value) { return WriteU32(static_cast<uint32_t>(value)); }
  bool WriteI64(int64_t value) { return WriteU64(static_cast<uint64_t>(value)); }
  // Text fields of a fixed byte count (no length prefix).
  bool ReadBytes(std::string& bytes, size_t count);
  bool WriteBytes(const std::string& bytes) { return Write(bytes.data(), bytes.size()) == bytes.size(); }
};

// A stream over one growing block of memory.
class TMemoryStream : public TStream {
 public:
  // The largest size a memory stream grows to, as on the 32-bit platform the
  // formats come from; writes and SetSize beyond it fail.
  static constexpr size_t kMaxSize = 0x7FFFFFFF;

  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}
  TMemoryStream(const void* bytes, size_t count);

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Position() const override { return position_; }
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  bool SetSize(int64_t size) override;

  // The stream's bytes; valid until the stream grows.
  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  // Room for Capacity bytes without moving the memory again.
  void Reserve(size_t capacity) { data_.reserve(capacity); }
  void Clear();

  // Replaces the content by all of Source (read from its start); position 0.
  bool LoadFromStream(TStream& source);
  // Writes every byte to Dest at its position.
  bool SaveToStream(TStream& dest) const;
  // Disk files (callers map game paths to disk paths).
  bool LoadFromFile(const std::filesystem::path& path);
  bool SaveToFile(const std::filesystem::path& path) const;

 private:
  bool Grow(size_t size);

  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

enum class TFileMode {
  Read,       // an existing file, reading only
  ReadWrite,  // an existing file, reading and writing
  Create,     // created or emptied, reading and writing
};

// A stream over a file on disk.
class TFileStream : public TStream {
 public:
  // Nothing when the file cannot be opened in that mode.
  static std::unique_ptr<TFileStream> Open(const std::filesystem::path& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Position() const override { return position_; }
  int64_t Size() const override { return size_; }
  bool SetSize(int64_t size) override;
  // Pushes buffered writes to the operating system.
  bool Flush();

  const std::filesystem::path& Path() const { return path_; }

 private:
  enum class TLastOp { None, Read, Write };
  TFileStream(std::FILE* file, std::filesystem::path path, bool writable, int64_t size);
  bool SyncTo(TLastOp op);

  std::FILE* file_;
  std::filesystem::path path_;
  bool writable_;
  int64_t position_ = 0;
  int64_t size_;
  TLastOp lastOp_ = TLastOp::None;
};

// WordString: a text as its u16 byte length followed by the bytes.
// Writing answers false, and writes nothing, for a text of 65536 bytes or
// more (its length does not fit) or when the stream takes fewer bytes.
bool WriteWordStringToStream(TStream* stream, std::string_view text);
// Places a WordString of a text of at most 65535 bytes at At, which has room
// for its length and bytes; answers the bytes placed (the text's size + 2).
// For records that gather several fields into one write.
size_t PutWordString(uint8_t* at, std::string_view text);
// Reading answers false when the stream ends inside the length or the bytes;
// Text then holds the bytes that were there. An absent stream leaves Text
// unchanged and answers false.
bool ReadWordStringFromStream(TStream* stream, std::string& text);

}  // namespace kiv
