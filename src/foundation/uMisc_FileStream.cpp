// TFileStream over the C library's buffered files.
#include <cerrno>
#include <system_error>

#include "foundation/uMisc_Stream.h"

namespace kiv {

std::unique_ptr<TFileStream> TFileStream::Open(const std::filesystem::path& path, TFileMode mode) {
  // Read opens with rb, and ReadWrite with rb+, which needs the file to exist already. Create
  // opens with wb+, which creates the file or empties it.
  const char* how = "rb";
  if (mode == TFileMode::ReadWrite) how = "rb+";
  if (mode == TFileMode::Create) how = "wb+";
  std::error_code ec;
  // A directory is refused before fopen. The error_code overload keeps a failed test from
  // throwing.
  if (std::filesystem::is_directory(path, ec)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), how);
  if (!file) return nullptr;
  int64_t size = 0;
  // The size is learnt once, by seeking to the end and back to the start. After that it is tracked
  // in size_ and not asked of the file again.
  if (std::fseek(file, 0, SEEK_END) != 0 || (size = std::ftell(file)) < 0 ||
      std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return nullptr;
  }
  return std::unique_ptr<TFileStream>(new TFileStream(file, path, mode != TFileMode::Read, size));
}

TFileStream::TFileStream(std::FILE* file, std::filesystem::path path, bool writable, int64_t size)
    : file_(file), path_(std::move(path)), writable_(writable), size_(size) {}

TFileStream::~TFileStream() {
  std::fclose(file_);
}

// The C library asks for a seek between a read and a write on one file; the
// stream also seeks after its own Seek, which only moves position_.
bool TFileStream::SyncTo(TLastOp op) {
  if (lastOp_ != op) {
    // On failure lastOp_ is set to None, so the next read or write tries the seek again.
    if (std::fseek(file_, static_cast<long>(position_), SEEK_SET) != 0) {
      lastOp_ = TLastOp::None;
      return false;
    }
    lastOp_ = op;
  }
  return true;
}

size_t TFileStream::Read(void* buffer, size_t count) {
  if (count == 0 || position_ >= size_ || !SyncTo(TLastOp::Read)) return 0;
  const size_t got = std::fread(buffer, 1, count, file_);
  position_ += static_cast<int64_t>(got);
  if (got != count) {
    // A short read leaves the file's end or error flag set. Clearing it, and resetting lastOp_,
    // makes the next operation seek afresh from position_.
    std::clearerr(file_);
    lastOp_ = TLastOp::None;
  }
  return got;
}

size_t TFileStream::Write(const void* buffer, size_t count) {
  if (count == 0 || !writable_) return 0;
  // A position past the end: the C library fills the gap with zero bytes.
  if (!SyncTo(TLastOp::Write)) return 0;
  const size_t put = std::fwrite(buffer, 1, count, file_);
  position_ += static_cast<int64_t>(put);
  if (position_ > size_) size_ = position_;
  if (put != count) {
    std::clearerr(file_);
    lastOp_ = TLastOp::None;
  }
  return put;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::Current) base = position_;
  if (origin == TSeekOrigin::End) base = size_;
  // The result must lie in 0..INT64_MAX. Example: Seek(-10, End) on a 4-byte file answers -1 and
  // leaves the position as it was. Positions past the end are allowed.
  if (offset < -base || offset > INT64_MAX - base) return -1;
  position_ = base + offset;
  lastOp_ = TLastOp::None;
  return position_;
}

bool TFileStream::SetSize(int64_t size) {
  // The flush comes first so that bytes still buffered reach the file before it is resized through
  // its path.
  if (size < 0 || !writable_ || std::fflush(file_) != 0) return false;
  std::error_code ec;
  std::filesystem::resize_file(path_, static_cast<uintmax_t>(size), ec);
  if (ec) return false;
  size_ = size;
  lastOp_ = TLastOp::None;
  return true;
}

bool TFileStream::Flush() {
  return std::fflush(file_) == 0;
}

}  // namespace kiv
