#include "engine/save/KivSaveSwap.h"

#include "foundation/uMisc_Sjis.h"
#include "platform/files.h"

namespace kiv {

namespace {

constexpr std::string_view kJournalName = "SaveSwap.dat";
constexpr std::string_view kTemporaryName = "SaveSwap.tmp";

// The folder part of a game path, with its last "\" (empty when none).
std::string FolderOf(const std::string& path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsSjisLeadByte(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (c == '\\') cut = i + 1;
  }
  return path.substr(0, cut);
}

bool SameName(const std::string& a, const std::string& b) {
  return SjisLowerCase(a) == SjisLowerCase(b);
}

// The journal names the pair: A's path, a line break, B's path. Only names
// in the journal's own folder are taken, so a damaged journal never moves
// files elsewhere, and never the journal itself or the parked file: moving
// those would put a game under a name that the end of the swap deletes.
bool ReadJournal(const std::string& folder, std::string& a, std::string& b) {
  std::string text;
  if (!platform::ReadGameFile(folder + std::string(kJournalName), text)) return false;
  const size_t lineEnd = text.find('\n');
  if (lineEnd == std::string::npos) return false;
  a = text.substr(0, lineEnd);
  b = text.substr(lineEnd + 1);
  if (!b.empty() && b.back() == '\n') b.pop_back();
  auto inFolder = [&](const std::string& name) {
    return name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
           name.find('\n') == std::string::npos && FolderOf(name) == folder &&
           !SameName(name, folder + std::string(kJournalName)) &&
           !SameName(name, folder + std::string(kTemporaryName));
  };
  return inFolder(a) && inFolder(b) && !SameName(a, b);
}

}  // namespace

bool FinishSaveSwap(std::string_view folderView) {
  const std::string folder(folderView);
  const std::string journal = folder + std::string(kJournalName);
  const std::string temporary = folder + std::string(kTemporaryName);
  // A file parked under the third name with no journal beside it is not
  // ours to place: it may hold a game, and the next swap would park A over
  // it. It stays, and swaps in this folder are refused while it is there.
  if (!platform::GameFileExists(journal)) return !platform::GameFileExists(temporary);
  std::string a, b;
  if (!ReadJournal(folder, a, b)) {
    // Not a journal this engine wrote whole; with no file parked under the
    // third name there is nothing of a game in it.
    if (platform::GameFileExists(temporary)) return false;
    return platform::DeleteGameFile(journal);
  }
  if (platform::GameFileExists(temporary)) {
    // A is parked under the third name: B still has to move to A's name
    // when it has not yet, then A takes B's name.
    if (!platform::GameFileExists(a) && platform::GameFileExists(b) && !platform::RenameGameFile(b, a))
      return false;
    if (platform::GameFileExists(b)) return false;  // never overwrite a game
    if (!platform::RenameGameFile(temporary, b)) return false;
  }
  // Nothing parked: the swap had not begun, or it was complete.
  return platform::DeleteGameFile(journal);
}

bool SwapSaveFiles(const std::string& a, const std::string& b) {
  if (SameName(a, b)) return true;
  const std::string folder = FolderOf(a);
  if (FolderOf(b) != folder) return false;
  if (!FinishSaveSwap(folder)) return false;
  const bool hasA = platform::GameFileExists(a);
  const bool hasB = platform::GameFileExists(b);
  if (!hasA && !hasB) return true;
  if (!hasB) return platform::RenameGameFile(a, b);
  if (!hasA) return platform::RenameGameFile(b, a);

  const std::string journal = folder + std::string(kJournalName);
  const std::string temporary = folder + std::string(kTemporaryName);
  if (!platform::WriteGameFileAtomic(journal, a + "\n" + b + "\n")) return false;
  if (!platform::RenameGameFile(a, temporary)) {
    platform::DeleteGameFile(journal);
    return false;
  }
  if (!platform::RenameGameFile(b, a)) {
    // Put A back; the journal stays when even that fails, so the next
    // FinishSaveSwap completes the swap instead.
    if (platform::RenameGameFile(temporary, a)) platform::DeleteGameFile(journal);
    return false;
  }
  if (!platform::RenameGameFile(temporary, b)) return false;  // completed later from the journal
  platform::DeleteGameFile(journal);
  return true;
}

}  // namespace kiv
