// The save-swap journal ("SaveData\SaveSwap.dat") of arbitrary bytes, read
// as a start-up does and before a swap, over a folder where a swap may have
// been cut short. The input's first byte says which files are there: bit 0
// and bit 1 the two games "SaveData1.svd" and "SaveData2.svd", bit 2 a game
// parked under the swap's third name "SaveSwap.tmp"; the rest is the
// journal. Whatever the journal says, no game is lost or doubled, no file
// outside the save folder changes, a completed journal leaves nothing
// behind, and a swap after it exchanges the two games or leaves both as
// they were.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "FuzzCheck.h"
#include "InputStateDropped.h"
#include "ProgramFolder.h"
#include "engine/save/KivSaveSwap.h"
#include "platform/files.h"

namespace {

using kiv::fuzz::Check;

constexpr char kA[] = "SaveData\\SaveData1.svd";
constexpr char kB[] = "SaveData\\SaveData2.svd";
constexpr char kParked[] = "SaveData\\SaveSwap.tmp";
constexpr char kJournal[] = "SaveData\\SaveSwap.dat";
// Files beside and above the save folder that a journal may name.
const char* const kOutside[] = {"SaveData1.svd", "Other\\SaveData1.svd", "Other\\SaveSwap.tmp"};

// Every file below the program folder but the journal: path -> content.
std::map<std::string, std::string> Files() {
  std::map<std::string, std::string> files;
  const std::filesystem::path& root = kiv::fuzz::PrivateFolder();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().lexically_relative(root).string();
    if (name == "SaveData/SaveSwap.dat") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    Check(in.is_open());
    files[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// The games (contents) in the save folder, each with its count.
std::map<std::string, int> Games(const std::map<std::string, std::string>& files) {
  std::map<std::string, int> games;
  for (const auto& [name, content] : files)
    if (name.rfind("SaveData/", 0) == 0) ++games[content];
  return games;
}

// The files outside the save folder.
std::map<std::string, std::string> Outside(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> outside;
  for (const auto& [name, content] : files)
    if (name.rfind("SaveData/", 0) != 0) outside[name] = content;
  return outside;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kiv;
  const fuzz::TFreshProgramFolder programFolder;
  const fuzz::TInputStateDropped dropped;
  const uint8_t present = size ? data[0] : 0;
  Check(platform::CreateGameFolders("SaveData\\") && platform::CreateGameFolders("Other\\"));
  if (present & 1) Check(platform::WriteGameFile(kA, "game A"));
  if (present & 2) Check(platform::WriteGameFile(kB, "game B"));
  if (present & 4) Check(platform::WriteGameFile(kParked, "game parked"));
  for (const char* name : kOutside) Check(platform::WriteGameFile(name, name));
  if (size > 1) {
    const std::string journal(reinterpret_cast<const char*>(data) + 1, size - 1);
    Check(platform::WriteGameFile(kJournal, journal));
  }
  platform::FlushPathCache();

  const std::map<std::string, std::string> before = Files();
  const bool finished = FinishSaveSwap();
  platform::FlushPathCache();
  const std::map<std::string, std::string> after = Files();
  Check(Games(after) == Games(before));
  for (const auto& [game, count] : Games(after)) Check(count == 1);
  Check(Outside(after) == Outside(before));
  if (finished) Check(!platform::GameFileExists(kJournal) && !platform::GameFileExists(kParked));

  // A swap reads the journal again first; it exchanges the two games or,
  // when it fails, leaves the folder's games as they were.
  std::string a, b;
  const bool hasA = platform::ReadGameFile(kA, a), hasB = platform::ReadGameFile(kB, b);
  const bool swapped = SwapSaveFiles(kA, kB);
  platform::FlushPathCache();
  const std::map<std::string, std::string> last = Files();
  Check(Games(last) == Games(after));
  Check(Outside(last) == Outside(before));
  if (swapped) {
    std::string newA, newB;
    Check(platform::ReadGameFile(kA, newA) == hasB && platform::ReadGameFile(kB, newB) == hasA);
    Check(newA == b && newB == a);
    Check(!platform::GameFileExists(kJournal) && !platform::GameFileExists(kParked));
  }
  return 0;
}
