/*
 * Collects every regular file under the source folder and gives each a lowered Shift-JIS entry
 * name from its relative path. It sorts the files by that name and adds them to a TFilePackBuilder
 * in that order. The lowering mode is switched process-wide for the run and put back by a scope
 * guard on every return path. The random generator is seeded before the builder is made, because
 * the builder's constructor draws the key.
 */
#include "PackFolder.h"

#include <algorithm>
#include <system_error>

#include "foundation/uMisc_Random.h"
#include "foundation/uMisc_Sjis.h"
#include "platform/codepage.h"

namespace kiv::tools {
namespace fs = std::filesystem;

namespace {

// Restores the process-wide lowering mode when the packing ends.
class TLowerCaseModeScope {
 public:
  // The mode must stay in force through builder.Add, which lowers each name again under the same
  // mode.
  explicit TLowerCaseModeScope(bool asciiOnly) : saved_(SjisLowerCaseMode) { SjisLowerCaseMode = asciiOnly; }
  ~TLowerCaseModeScope() { SjisLowerCaseMode = saved_; }

 private:
  bool saved_;
};

struct TSourceFile {
  fs::path path;
  std::string name;  // Shift-JIS, lowered
};

}  // namespace

// Each component is converted to Shift-JIS and back, and a mismatch means it has no exact form.
// Components are joined with backslashes, so "img/Bg.png" becomes "img\Bg.png". An empty relative
// path yields false.
bool EntryNameOf(const fs::path& relative, std::string& name) {
  name.clear();
  for (const fs::path& component : relative) {
    std::string utf8 = component.string();
    std::string sjis = platform::Utf8ToSjis(utf8);
    if (platform::SjisToUtf8(sjis) != utf8) return false;
    if (!name.empty()) name += '\\';
    name += sjis;
  }
  return !name.empty();
}

fs::path PackPathOf(const fs::path& output, int32_t slot) {
  return output / ("data" + std::to_string(slot) + ".pack");
}

fs::path HashPathOf(const fs::path& output, int32_t slot) {
  return output / ("data" + std::to_string(slot) + ".hash");
}

bool PackFolder(const fs::path& source, const fs::path& output, const TPackFolderOptions& options,
                std::string& error, std::vector<std::string>* names) {
  if (options.Slot < 0 || options.Slot > 15) {
    error = "the slot must be 0..15";
    return false;
  }
  std::error_code ec;
  if (!fs::is_directory(source, ec)) {
    error = "not a folder: " + source.string();
    return false;
  }
  fs::create_directories(output, ec);
  if (ec) {
    error = "cannot create " + output.string() + ": " + ec.message();
    return false;
  }

  TLowerCaseModeScope mode(!options.LocaleLowerCase);
  std::vector<TSourceFile> files;
  // An iteration error ends the loop and is reported after it. Directories and other entries that
  // are not regular files are skipped.
  for (fs::recursive_directory_iterator it(source, ec), end; it != end; it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec)) continue;
    TSourceFile file;
    file.path = it->path();
    if (!EntryNameOf(file.path.lexically_relative(source), file.name)) {
      error = "no Shift-JIS form for the name " + file.path.string();
      return false;
    }
    file.name = SjisLowerCase(file.name);
    files.push_back(std::move(file));
  }
  if (ec) {
    error = "cannot list " + source.string() + ": " + ec.message();
    return false;
  }
  // Sorting by the lowered bytes makes the entry order, and so the entry numbers, independent of
  // the order in which the folder is listed.
  std::sort(files.begin(), files.end(),
            [](const TSourceFile& a, const TSourceFile& b) { return a.name < b.name; });

  // Seeded here, before the builder's constructor draws its key, so the same KeySeed gives the
  // same key block.
  if (options.KeySeed)
    SetRandomSeed(*options.KeySeed);
  else
    Randomize();
  TFilePackBuilder builder(options.Version);
  const fs::path packPath = PackPathOf(output, options.Slot);
  const fs::path hashPath = HashPathOf(output, options.Slot);
  if (!builder.Begin(packPath)) {
    error = builder.Error();
    return false;
  }
  TMemoryStream bytes;
  for (const TSourceFile& file : files) {
    if (!bytes.LoadFromFile(file.path)) {
      error = "cannot read " + file.path.string();
      return false;
    }
    if (!builder.Add(file.name, bytes.Memory(), static_cast<size_t>(bytes.Size()), options.Flags)) {
      error = builder.Error();
      return false;
    }
    if (names) names->push_back(file.name);
  }
  if (!builder.Finish(options.WriteHash ? &hashPath : nullptr)) {
    error = builder.Error();
    return false;
  }
  // Removes a .hash left from an earlier run so it cannot sit beside this pack. A failed removal
  // is not reported.
  if (!options.WriteHash) fs::remove(hashPath, ec);
  return true;
}

}  // namespace kiv::tools
