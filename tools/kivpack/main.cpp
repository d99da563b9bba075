// kivpack: builds "data" + slot + ".pack" and its ".hash" index from a
// folder, for game authors, the tests and the demo game.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PackFolder.h"
#include "platform/codepage.h"

namespace {

const char kUsage[] =
    "usage: kivpack [options] SOURCE-FOLDER OUTPUT-FOLDER\n"
    "Packs every file below SOURCE-FOLDER into OUTPUT-FOLDER/dataN.pack and dataN.hash.\n"
    "Entry names are the paths below the folder with \"\\\" separators, in Shift-JIS, lowered.\n"
    "  --slot N          pack number 0..15 (default 0)\n"
    "  --version V       pack version 1.0, 2.0 or 3.0 (default 3.0)\n"
    "  --compress        store entries byte-pair compressed (entries over 64 MiB stay plain)\n"
    "  --scramble        store entries block-scrambled with the pack seed\n"
    "  --no-checksum     store 0 as each entry's checksum (reads fail while the engine checks)\n"
    "  --no-hash         write no .hash index (an old one is removed)\n"
    "  --key-seed N      seed of the random key block, for a reproducible pack\n"
    "  --locale-lowercase  lower names with the code page's locale table, not A-Z only\n"
    "                    (for games whose settings turn OldFilePackMBCSMode on)\n"
    "  --list            print the entry names\n";

// Prints the message and the usage to stderr and returns exit code 2, which keeps option errors
// apart from packing failures, which return 1.
int Usage(const char* message) {
  if (message) std::fprintf(stderr, "kivpack: %s\n", message);
  std::fputs(kUsage, stderr);
  return 2;
}

// Base 0 accepts decimal, 0x hex and leading-0 octal, so "010" is 8. An empty string, trailing
// characters, an errno-reported overflow or a value above max all fail.
bool ParseNumber(const char* text, unsigned long max, unsigned long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(text, &end, 0);
  return errno == 0 && end != text && *end == 0 && value <= max;
}

}  // namespace

int main(int argc, char** argv) {
  kiv::tools::TPackFolderOptions options;
  bool list = false;
  std::string folders[2];
  int folderCount = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the option's argument by advancing i, so the loop skips over it. Returns nullptr when
    // the option is the last argument.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    unsigned long number = 0;
    if (arg == "--help" || arg == "-h") {
      // --help prints to stdout and exits with 0 at once, before any later argument is checked.
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--slot") {
      const char* text = value();
      if (!text || !ParseNumber(text, 15, number)) return Usage("--slot takes 0..15");
      options.Slot = static_cast<int32_t>(number);
    } else if (arg == "--version") {
      const char* text = value();
      // A missing argument becomes an empty string and falls through to the usage error.
      std::string version = text ? text : "";
      if (version == "1.0")
        options.Version = kiv::kFilePackVersion10;
      else if (version == "2.0")
        options.Version = kiv::kFilePackVersion20;
      else if (version == "3.0")
        options.Version = kiv::kFilePackVersion30;
      else
        return Usage("--version takes 1.0, 2.0 or 3.0");
    } else if (arg == "--compress") {
      options.Flags.Compress = true;
    } else if (arg == "--scramble") {
      options.Flags.Scramble = true;
    } else if (arg == "--no-checksum") {
      options.Flags.Checksum = false;
    } else if (arg == "--no-hash") {
      options.WriteHash = false;
    } else if (arg == "--key-seed") {
      const char* text = value();
      if (!text || !ParseNumber(text, 0xFFFFFFFFul, number)) return Usage("--key-seed takes a 32-bit number");
      options.KeySeed = static_cast<uint32_t>(number);
    } else if (arg == "--locale-lowercase") {
      options.LocaleLowerCase = true;
    } else if (arg == "--list") {
      list = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + arg).c_str());
    } else if (folderCount < 2) {
      folders[folderCount++] = arg;
    } else {
      return Usage("too many arguments");
    }
  }
  // Checked only after every argument is read, so options may follow the folders.
  if (folderCount != 2) return Usage("a source folder and an output folder are needed");

  std::string error;
  std::vector<std::string> names;
  if (!kiv::tools::PackFolder(folders[0], folders[1], options, error, &names)) {
    std::fprintf(stderr, "kivpack: %s\n", error.c_str());
    return 1;
  }
  // Names are always collected, but they are printed only with --list. They come after the pack is
  // complete, in entry order, converted back to UTF-8.
  if (list)
    for (const std::string& name : names) std::printf("%s\n", kiv::platform::SjisToUtf8(name).c_str());
  return 0;
}
