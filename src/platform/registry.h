// The registry that scripts read and write, emulated: a tree of keys under
// seven roots, each key holding named text and 32-bit integer values, kept
// in one file of the player's own ($XDG_CONFIG_HOME/kiv/registry, else
// ~/.config/kiv/registry) and written back atomically after every change.
// Key and value names are Shift-JIS texts compared without regard to the
// case of A-Z; key paths are separated by "\".
//
// Limits keep a script from filling the disk: a key path at most
// kMaxKeyDepth names of at most kMaxNameBytes bytes, a value name at most
// kMaxNameBytes bytes, a text value at most kMaxValueBytes bytes, and the
// whole store file at most kMaxStoreBytes bytes. A change over a limit is
// refused and leaves the store as it was.
//
// A store file that cannot be read is renamed beside itself (its name +
// ".unreadable", numbered when taken) and a fresh store is used; the caller
// learns of it once through TakeRegistryKeptAside. When it cannot even be
// renamed, reads see an empty store and every change is refused, so that
// the file is never overwritten.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::platform {

enum TRegistryRoot : uint8_t {
  rrClassesRoot = 0,
  rrCurrentUser = 1,
  rrLocalMachine = 2,
  rrUsers = 3,
  rrPerformanceData = 4,
  rrCurrentConfig = 5,
  rrDynData = 6,
};
constexpr int kRegistryRoots = 7;

struct TRegistryValue {
  std::string Name;
  bool IsInteger = false;
  std::string Text;     // of a text value
  int32_t Integer = 0;  // of an integer value
  bool operator==(const TRegistryValue&) const = default;
};

class TRegistryStore {
 public:
  static constexpr size_t kMaxKeyDepth = 64;
  static constexpr size_t kMaxNameBytes = 255;
  static constexpr size_t kMaxValueBytes = 65536;
  static constexpr size_t kMaxStoreBytes = 4 * 1024 * 1024;

  // The root itself (an empty path) always exists.
  bool KeyExists(TRegistryRoot root, std::string_view path) const;
  // Creates the key with its missing parents; false over a limit.
  bool CreateKey(TRegistryRoot root, std::string_view path);
  // Removes the key with everything below it; true also when there was no
  // such key; false for the root itself.
  bool DeleteKey(TRegistryRoot root, std::string_view path);
  // Writes a value into an existing key, replacing one of the same name;
  // false when the key does not exist or over a limit.
  bool WriteValue(TRegistryRoot root, std::string_view path, const TRegistryValue& value);
  // Removes a value of an existing key; true also when there was no such
  // value; false when the key does not exist.
  bool DeleteValue(TRegistryRoot root, std::string_view path, std::string_view name);
  std::optional<TRegistryValue> ReadValue(TRegistryRoot root, std::string_view path,
                                          std::string_view name) const;
  // The names of the key's subkeys (as created) and of its values, in
  // order of their folded names and of writing; nothing when the key does
  // not exist.
  std::optional<std::vector<std::string>> SubKeyNames(TRegistryRoot root, std::string_view path) const;
  std::optional<std::vector<std::string>> ValueNames(TRegistryRoot root, std::string_view path) const;

  // The store file's bytes.
  std::string Serialize() const;
  // A store from a file's bytes; nothing when they are not a whole, valid
  // store within the limits.
  static std::optional<TRegistryStore> Parse(std::string_view bytes);

  bool operator==(const TRegistryStore&) const = default;

 private:
  struct TKey {
    std::string Path;  // as created
    std::vector<TRegistryValue> Values;
    bool operator==(const TKey&) const = default;
  };
  // Per root: the folded path to the key; the root key itself is not kept.
  std::map<std::string, TKey> keys_[kRegistryRoots];

  const TKey* FindKey(TRegistryRoot root, std::string_view path) const;
};

// The store file: $XDG_CONFIG_HOME/kiv/registry (an absolute
// XDG_CONFIG_HOME only), else .config/kiv/registry in the home folder.
std::filesystem::path UserRegistryPath();

// The user's store as the file now holds it (read again when the file
// changed since).
const TRegistryStore& ReadUserRegistry();
// Runs the change on a copy of the user's store and writes the copy to the
// file atomically; false, with store and file unchanged, when the change
// answers false, the store would grow over its limit, or the file cannot
// be written.
bool ChangeUserRegistry(const std::function<bool(TRegistryStore&)>& change);
// The name an unreadable store file was kept aside under since the last
// call (UTF-8); empty when none.
std::string TakeRegistryKeptAside();

}  // namespace kiv::platform
