/*
 * Creates a uniquely named folder under the system temporary directory with mkdtemp and removes
 * the whole tree when the object is destroyed. Write and Read move raw bytes to and from files
 * below it.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kiv::test {

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kivtest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TTempDir::Write(const std::string& relative, const std::string& bytes) const {
  auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string TTempDir::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  // A missing file opens nothing and yields an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace kiv::test
