// The search folders of a script thread and the resolution of a script's
// file name to a data file, on a list of unique texts.
//
// Paths are the game's own: Shift-JIS, "\" between folders. Every scan for
// "\", "/" and ".." steps over two-byte characters whole, so the trail byte
// 0x5C of characters such as ソ, 表 and 能 is never taken for a backslash.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class TStream;

// Texts without repeats, compared without regard to case (the code page's
// own case rules).
class TKivStringList {
 public:
  TKivStringList() = default;
  virtual ~TKivStringList() = default;

  virtual void Clear();
  // Appended unless IndexOf finds it.
  virtual void Add(std::string_view text);
  virtual void Remove(std::string_view text);
  // u32 count, then each text as a WordString.
  virtual bool SaveToStream(TStream& stream) const;
  // Clears, then appends every stored text as it is. False when the data
  // ends early; nothing of it is kept then.
  virtual bool LoadFromStream(TStream& stream);

  // Position, -1 when absent.
  int32_t IndexOf(std::string_view text) const;
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const std::vector<std::string>& Items() const { return items_; }

 protected:
  std::vector<std::string> items_;
};

class TKivPath : public TKivStringList {
 public:
  // Whether a data file exists under a normalised path.
  std::function<bool(const std::string& path)> OnExists;
  // A data file was resolved for use.
  std::function<void(const std::string& path)> OnUsed;
  // The folder of the script file being read, with its trailing backslash;
  // empty when none.
  std::function<std::string()> OnCurrentFolder;

  // Adds a search folder, with a backslash put at its end when it has none.
  void AddFolder(std::string_view folder);
  // Also unlocks.
  void Clear() override;
  // The list, then the u8 lock flag.
  bool SaveToStream(TStream& stream) const override;
  bool LoadFromStream(TStream& stream) override;
  // Takes the folders and the lock of Loaded (which is left empty), keeping
  // this resolver's hooks and quiet switch.
  void TakeOver(TKivPath& Loaded);

  // A relative data path: ".." steps back over the folder before it (a
  // leading one stays), empty folders vanish, a leading "\" is dropped,
  // "\\" becomes "\" and "/" becomes "\". Each of the last three is logged
  // as a "FileIO" warning when `warn` is set and the resolver is not quiet.
  std::string NormalizePath(std::string_view text, bool warn) const;
  // The data path of a script's file name: tried in the current script's
  // folder, then as it is, then in each search folder in order; the first
  // that exists wins. With `notifyUse` the found path goes to OnUsed. Empty
  // when none exists (logged as a "FileIO" warning with `warn`, unless
  // quiet) or without an OnExists.
  std::string ResolveFile(std::string_view name, bool notifyUse, bool warn) const;

  // Set and asked by scripts, saved with the game; nothing else reads it.
  uint8_t Locked = 0;
  // Silences the "FileIO" warnings (older games expect no such errors).
  bool Quiet = false;
};

}  // namespace kiv
