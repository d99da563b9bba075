// kivtexts: converts a subsystem's texts file (UTF-8) into the header that
// holds its texts as Shift-JIS bytes. The build runs it; a text that cannot
// be converted stops the build with the file, line and text named.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TextsConverter.h"

namespace {

bool ReadFile(const std::filesystem::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs(
        "usage: kivtexts TEXTS-FILE HEADER\nWrites the texts of TEXTS-FILE (UTF-8) to HEADER as Shift-JIS.\n",
        stderr);
    return 2;
  }
  const std::filesystem::path input = argv[1];
  const std::filesystem::path output = argv[2];
  std::string source;
  if (!ReadFile(input, source)) {
    std::fprintf(stderr, "kivtexts: cannot read %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::string header;
  try {
    header = kiv::tools::ConvertTexts(source, input.filename().string());
  } catch (const kiv::tools::ETextsError& e) {
    std::fprintf(stderr, "%s:%d: error: %s\n", argv[1], e.Line(), e.what());
    return 1;
  }
  // An unchanged header keeps its time, so that nothing is recompiled for an
  // edit of a comment.
  std::string old;
  if (ReadFile(output, old) && old == header) return 0;
  std::error_code error;
  if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path(), error);
  if (error) {
    std::fprintf(stderr, "kivtexts: cannot make the folder of %s: %s\n", argv[2], error.message().c_str());
    return 1;
  }
  const std::filesystem::path temporary = output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << header;
    out.close();
    if (!out) {
      std::fprintf(stderr, "kivtexts: cannot write %s\n", temporary.c_str());
      return 1;
    }
  }
  std::filesystem::rename(temporary, output, error);
  if (error) {
    std::fprintf(stderr, "kivtexts: cannot write %s: %s\n", argv[2], error.message().c_str());
    return 1;
  }
  return 0;
}
