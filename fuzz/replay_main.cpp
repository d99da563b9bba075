// Runs a libFuzzer target over every file of its seed corpus, so that the
// corpus is replayed as an ordinary test with any compiler. Each argument is
// a corpus folder. A path that is missing or no folder, a folder without a
// file, or a file that cannot be read fails the run (exit status 2): a lost
// corpus must not pass as a replay of the empty input alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KIV_REPLAY_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIV_REPLAY_LEAK_CHECK 1
#endif
#endif
#ifdef KIV_REPLAY_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

constexpr int kBadCorpus = 2;

// The files below a corpus folder, in name order; false with a message when
// the folder is missing, is no folder or holds no file.
bool CollectInputs(const char* program, const char* folder, std::vector<fs::path>& files) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    std::fprintf(stderr, "%s: %s is not a corpus folder\n", program, folder);
    return false;
  }
  std::vector<fs::path> found;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) found.push_back(it->path());
  if (error) {
    std::fprintf(stderr, "%s: cannot read the corpus folder %s: %s\n", program, folder,
                 error.message().c_str());
    return false;
  }
  if (found.empty()) {
    std::fprintf(stderr, "%s: the corpus folder %s holds no input\n", program, folder);
    return false;
  }
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER...\n", argv[0]);
    return kBadCorpus;
  }
  // As libFuzzer does before its first input.
  LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i)
    if (!CollectInputs(argv[0], argv[i], files)) return kBadCorpus;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], file.c_str());
      return kBadCorpus;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  // The empty input always runs as well.
  LLVMFuzzerTestOneInput(nullptr, 0);
#ifdef KIV_REPLAY_LEAK_CHECK
  // Leaks are looked for here, as libFuzzer does after its inputs, while the
  // outside libraries a target loaded are still mapped: at exit they are
  // unloaded already, and a leak of theirs would show an unknown module that
  // no suppression can name.
  __lsan_do_leak_check();
#endif
  std::printf("replayed %zu inputs\n", files.size());
  return 0;
}
