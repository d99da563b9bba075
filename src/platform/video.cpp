/*
 * TTemporaryFile copies a byte buffer into a new private file so it can be opened by path, and its
 * destructor deletes that file. path_ is set only when every byte was written and the file closed.
 */
#include "platform/video.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kiv::platform {

TTemporaryFile::TTemporaryFile(const void* Bytes, size_t Size, const std::string& Extension) {
  std::error_code code;
  std::filesystem::path folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    folder = runtime;
  else
    folder = std::filesystem::temp_directory_path(code);
  // temp_directory_path returns an empty path on error.
  if (folder.empty()) folder = "/tmp";
  // Only the extension's safe characters go into the name (GStreamer's
  // type finding may look at it).
  std::string suffix;
  for (char c : Extension)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') suffix += c;
  // An overlong extension is dropped rather than cut short.
  if (suffix.size() > 16) suffix.clear();
  std::string name = (folder / ("kiv-movie-XXXXXX" + suffix)).string();
  // mkstemps fills in the six X's and keeps the suffix of that length after them.
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));  // mode 0600
  if (fd < 0) return;
  const auto* at = static_cast<const char*>(Bytes);
  size_t left = Size;
  bool ok = true;
  while (left > 0) {
    const ssize_t written = ::write(fd, at, left);
    // A short write advances and loops; a result of zero or an error stops, and the partial file
    // is removed.
    if (written <= 0) {
      ok = false;
      break;
    }
    at += written;
    left -= size_t(written);
  }
  ok = ::close(fd) == 0 && ok;
  if (ok)
    path_ = name;
  else
    std::filesystem::remove(name, code);
}

TTemporaryFile::~TTemporaryFile() {
  std::error_code code;
  if (!path_.empty()) std::filesystem::remove(path_, code);
}

}  // namespace kiv::platform
