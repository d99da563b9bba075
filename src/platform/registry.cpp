/*
 * Keeps the emulated registry as one ordered map per root, from a key's case-folded path to the
 * key, which holds its path as created and its values in writing order. Each operation splits and
 * rejoins its path with SplitPath and JoinPath, so that empty names vanish and the limits apply,
 * then folds it for lookup; subtree walks start at lower_bound of the folded path plus "\".
 * Serialize and Parse convert to and from the store file. One process-wide TUserStore caches the
 * parsed file with its stat stamp: Refresh reloads it when the file changes and sets an unreadable
 * file aside, and ChangeUserRegistry applies each change to a copy and writes that copy.
 */
#include "platform/registry.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/special_folders.h"

namespace kiv::platform {

namespace fs = std::filesystem;

namespace {

// The store file: the magic, a 32-bit key count, then each key: its root
// (u8), its path (u16 length and bytes), its value count (u32) and each
// value: its name (u16 length and bytes), its kind (u8: 1 text, 2 integer)
// and its data (a text: u32 length and bytes; an integer: i32). Integers
// are little-endian.
constexpr char kMagic[8] = {'K', 'I', 'V', 'R', 'E', 'G', '1', '\0'};
// The kind byte after a value's name; Parse refuses any other byte.
constexpr uint8_t kTextKind = 1;
constexpr uint8_t kIntegerKind = 2;

// A-Z lowered, the second bytes of two-byte characters kept.
std::string Fold(std::string_view text) {
  std::string folded(text);
  for (size_t i = 0; i < folded.size(); ++i) {
    const auto c = static_cast<unsigned char>(folded[i]);
    // Skipping the trail byte keeps it unchanged, since a Shift-JIS trail byte can fall in
    // 0x41-0x5A and would otherwise be lowered like an 'A'-'Z' letter.
    if (IsCp932LeadByte(c)) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      folded[i] = static_cast<char>(c + ('a' - 'A'));
    }
  }
  return folded;
}

// The names of a key path; false for a path over the limits. Empty names
// (a leading, doubled or closing "\") are dropped.
bool SplitPath(std::string_view path, std::vector<std::string>& names) {
  names.clear();
  std::string name;
  // Adds the name gathered so far; an empty one is skipped without any check, so "\a\\b\" yields
  // {"a","b"}. The depth test runs before the push, so a 65th name fails.
  auto flush = [&] {
    if (name.empty()) return true;
    if (name.size() > TRegistryStore::kMaxNameBytes || names.size() >= TRegistryStore::kMaxKeyDepth)
      return false;
    names.push_back(std::move(name));
    name.clear();
    return true;
  };
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == '\\') {
      if (!flush()) return false;
      continue;
    }
    name += path[i];
    // A lead byte takes its trail byte along, so a trail byte equal to '\' never splits a name; a
    // lead byte at the very end stays alone.
    if (IsCp932LeadByte(c) && i + 1 < path.size()) name += path[++i];
  }
  return flush();
}

// Joins the first `count` names with "\"; the full count gives the path's single spelling, and
// smaller counts give its ancestors for CreateKey.
std::string JoinPath(const std::vector<std::string>& names, size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) {
    if (i) path += '\\';
    path += names[i];
  }
  return path;
}

// An integer value skips the text-length test, because its Text is not written.
bool ValueFits(const TRegistryValue& value) {
  return value.Name.size() <= TRegistryStore::kMaxNameBytes &&
         (value.IsInteger || value.Text.size() <= TRegistryStore::kMaxValueBytes);
}

void PutU8(std::string& out, uint8_t v) {
  out += static_cast<char>(v);
}
// Little-endian, low byte first: 0x1234 is written as 0x34 then 0x12.
void PutU16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads fields from the front of the bytes, failing for good at the first
// that does not fit in what remains.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : rest_(bytes) {}
  bool U8(uint8_t& v) {
    if (rest_.size() < 1) return Fail();
    v = static_cast<uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return true;
  }
  bool U16(uint16_t& v) {
    if (rest_.size() < 2) return Fail();
    v = static_cast<uint16_t>(Byte(0) | Byte(1) << 8);
    rest_.remove_prefix(2);
    return true;
  }
  bool U32(uint32_t& v) {
    if (rest_.size() < 4) return Fail();
    // Byte widens to uint32_t, so shifting the top byte by 24 stays in unsigned arithmetic.
    v = Byte(0) | Byte(1) << 8 | Byte(2) << 16 | Byte(3) << 24;
    rest_.remove_prefix(4);
    return true;
  }
  bool Bytes(size_t count, std::string& v) {
    if (rest_.size() < count) return Fail();
    v.assign(rest_.substr(0, count));
    rest_.remove_prefix(count);
    return true;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  uint32_t Byte(size_t i) const { return static_cast<unsigned char>(rest_[i]); }
  // Emptying the rest makes every later read fail too, so one failure ends the whole parse.
  bool Fail() {
    rest_ = {};
    return false;
  }
  std::string_view rest_;
};

}  // namespace

const TRegistryStore::TKey* TRegistryStore::FindKey(TRegistryRoot root, std::string_view path) const {
  std::vector<std::string> names;
  // An empty path is the root, which is not kept in the map, so it finds nothing here; KeyExists
  // answers for it instead.
  if (root >= kRegistryRoots || !SplitPath(path, names) || names.empty()) return nullptr;
  const auto& keys = keys_[root];
  // Lookup goes through the joined and folded form, so "Software\\Kiv\" and "software\kiv" reach
  // the same key.
  auto it = keys.find(Fold(JoinPath(names, names.size())));
  return it == keys.end() ? nullptr : &it->second;
}

bool TRegistryStore::KeyExists(TRegistryRoot root, std::string_view path) const {
  std::vector<std::string> names;
  if (root >= kRegistryRoots || !SplitPath(path, names)) return false;
  return names.empty() || FindKey(root, path) != nullptr;
}

bool TRegistryStore::CreateKey(TRegistryRoot root, std::string_view path) {
  std::vector<std::string> names;
  if (root >= kRegistryRoots || !SplitPath(path, names)) return false;
  auto& keys = keys_[root];
  // Inserts each prefix in turn: "A\B\C" makes "A", "A\B" and "A\B\C". try_emplace leaves an
  // existing key with its first spelling and its values. An empty path makes nothing and still
  // answers true.
  for (size_t depth = 1; depth <= names.size(); ++depth) {
    const std::string created = JoinPath(names, depth);
    keys.try_emplace(Fold(created), TKey{created, {}});
  }
  return true;
}

bool TRegistryStore::DeleteKey(TRegistryRoot root, std::string_view path) {
  std::vector<std::string> names;
  if (root >= kRegistryRoots || !SplitPath(path, names) || names.empty()) return false;
  auto& keys = keys_[root];
  const std::string folded = Fold(JoinPath(names, names.size()));
  keys.erase(folded);
  // Descendants sort right after this prefix in the ordered map, so one run from lower_bound
  // removes exactly them. The trailing "\" keeps a sibling such as "a\bc" out of the run for
  // "a\b".
  const std::string below = folded + '\\';
  for (auto it = keys.lower_bound(below); it != keys.end() && it->first.compare(0, below.size(), below) == 0;)
    it = keys.erase(it);
  return true;
}

bool TRegistryStore::WriteValue(TRegistryRoot root, std::string_view path, const TRegistryValue& value) {
  // FindKey is const, but the store it searches is this non-const object.
  auto* key = const_cast<TKey*>(FindKey(root, path));
  if (!key || !ValueFits(value)) return false;
  const std::string folded = Fold(value.Name);
  for (TRegistryValue& old : key->Values)
    if (Fold(old.Name) == folded) {
      // The replaced value keeps its first spelling: writing "VOLUME" over "Volume" changes the
      // data, and the name stays "Volume".
      const std::string name = old.Name;
      old = value;
      old.Name = name;
      return true;
    }
  // A new name goes last, which gives ValueNames its writing order.
  key->Values.push_back(value);
  return true;
}

bool TRegistryStore::DeleteValue(TRegistryRoot root, std::string_view path, std::string_view name) {
  auto* key = const_cast<TKey*>(FindKey(root, path));
  if (!key) return false;
  const std::string folded = Fold(name);
  // WriteValue and Parse keep folded names unique within a key, so this removes at most one value.
  std::erase_if(key->Values, [&](const TRegistryValue& value) { return Fold(value.Name) == folded; });
  return true;
}

std::optional<TRegistryValue> TRegistryStore::ReadValue(TRegistryRoot root, std::string_view path,
                                                        std::string_view name) const {
  const TKey* key = FindKey(root, path);
  if (!key) return std::nullopt;
  const std::string folded = Fold(name);
  for (const TRegistryValue& value : key->Values)
    if (Fold(value.Name) == folded) return value;
  return std::nullopt;
}

std::optional<std::vector<std::string>> TRegistryStore::SubKeyNames(TRegistryRoot root,
                                                                    std::string_view path) const {
  // KeyExists lets the root through, which FindKey would refuse.
  if (!KeyExists(root, path)) return std::nullopt;
  std::vector<std::string> names;
  // Already accepted by KeyExists, so the result needs no check.
  SplitPath(path, names);
  // For the root the prefix is empty, so the loop scans every key of the root and keeps those one
  // name deep.
  const std::string below = names.empty() ? std::string() : Fold(JoinPath(names, names.size())) + '\\';
  std::vector<std::string> found;
  const auto& keys = keys_[root];
  for (auto it = keys.lower_bound(below); it != keys.end() && it->first.compare(0, below.size(), below) == 0;
       ++it) {
    std::vector<std::string> parts;
    // Depth is counted from the path as created; only keys exactly one name deeper are direct
    // subkeys, so grandchildren inside the run are skipped.
    SplitPath(it->second.Path, parts);
    if (parts.size() == names.size() + 1) found.push_back(parts.back());
  }
  return found;
}

std::optional<std::vector<std::string>> TRegistryStore::ValueNames(TRegistryRoot root,
                                                                   std::string_view path) const {
  if (!KeyExists(root, path)) return std::nullopt;
  std::vector<std::string> found;
  // The root has no stored key, so it answers an empty list rather than nothing.
  if (const TKey* key = FindKey(root, path))
    for (const TRegistryValue& value : key->Values) found.push_back(value.Name);
  return found;
}

std::string TRegistryStore::Serialize() const {
  std::string out(kMagic, sizeof kMagic);
  uint32_t count = 0;
  // The count covers all roots, because keys of every root share one list in the file.
  for (const auto& keys : keys_) count += static_cast<uint32_t>(keys.size());
  PutU32(out, count);
  for (int root = 0; root < kRegistryRoots; ++root)
    for (const auto& [folded, key] : keys_[root]) {
      PutU8(out, static_cast<uint8_t>(root));
      // A path fits 16 bits: at most 64 names of 255 bytes plus 63 separators is 16383 bytes.
      PutU16(out, static_cast<uint16_t>(key.Path.size()));
      out += key.Path;
      PutU32(out, static_cast<uint32_t>(key.Values.size()));
      for (const TRegistryValue& value : key.Values) {
        PutU16(out, static_cast<uint16_t>(value.Name.size()));
        out += value.Name;
        if (value.IsInteger) {
          PutU8(out, kIntegerKind);
          // The signed integer is stored as its two's-complement bits; Parse casts them back, so
          // -1 round-trips as 0xFFFFFFFF.
          PutU32(out, static_cast<uint32_t>(value.Integer));
        } else {
          PutU8(out, kTextKind);
          PutU32(out, static_cast<uint32_t>(value.Text.size()));
          out += value.Text;
        }
      }
    }
  return out;
}

std::optional<TRegistryStore> TRegistryStore::Parse(std::string_view bytes) {
  // The size and magic are tested before any field is read.
  if (bytes.size() > kMaxStoreBytes || bytes.size() < sizeof kMagic ||
      std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return std::nullopt;
  TReader reader(bytes.substr(sizeof kMagic));
  TRegistryStore store;
  uint32_t keyCount = 0;
  if (!reader.U32(keyCount)) return std::nullopt;
  for (uint32_t k = 0; k < keyCount; ++k) {
    uint8_t root = 0;
    uint16_t pathSize = 0;
    std::string path;
    uint32_t valueCount = 0;
    if (!reader.U8(root) || root >= kRegistryRoots || !reader.U16(pathSize) ||
        !reader.Bytes(pathSize, path) || !reader.U32(valueCount))
      return std::nullopt;
    std::vector<std::string> names;
    // A key is written once, by its path in the form it was created in.
    if (!SplitPath(path, names) || names.empty() || JoinPath(names, names.size()) != path)
      return std::nullopt;
    // A key already present ends the parse, whether it was listed earlier under any case or was
    // made as the parent of an earlier key.
    if (store.FindKey(TRegistryRoot(root), path)) return std::nullopt;
    if (!store.CreateKey(TRegistryRoot(root), path)) return std::nullopt;
    // The key was just created, so the subscript finds it rather than inserting.
    TKey& key = store.keys_[root][Fold(path)];
    // Folded names seen in this key; a second "Name" after "NAME" ends the parse.
    std::set<std::string> valueNames;
    for (uint32_t v = 0; v < valueCount; ++v) {
      uint16_t nameSize = 0;
      uint8_t kind = 0;
      TRegistryValue value;
      if (!reader.U16(nameSize) || !reader.Bytes(nameSize, value.Name) || !reader.U8(kind))
        return std::nullopt;
      if (kind == kIntegerKind) {
        uint32_t integer = 0;
        if (!reader.U32(integer)) return std::nullopt;
        value.IsInteger = true;
        value.Integer = static_cast<int32_t>(integer);
      } else if (kind == kTextKind) {
        uint32_t size = 0;
        // The size is tested against the value limit before any bytes are taken.
        if (!reader.U32(size) || size > kMaxValueBytes || !reader.Bytes(size, value.Text))
          return std::nullopt;
      } else {
        return std::nullopt;
      }
      if (!ValueFits(value) || !valueNames.insert(Fold(value.Name)).second) return std::nullopt;
      key.Values.push_back(std::move(value));
    }
  }
  // Bytes left over after the last key make the file invalid.
  if (!reader.AtEnd()) return std::nullopt;
  // Parents written after their children were made as the children's
  // parents; each key must still be in the file once.
  uint32_t made = 0;
  for (const auto& keys : store.keys_) made += static_cast<uint32_t>(keys.size());
  // A child whose parent was never listed makes an extra key through CreateKey, so the count then
  // exceeds keyCount and the file is refused.
  if (made != keyCount) return std::nullopt;
  return store;
}

fs::path UserRegistryPath() {
  return XdgBaseFolder("XDG_CONFIG_HOME", ".config") / "kiv" / "registry";
}

namespace {

// The one cached view of the store file: the path it was read from, the stat stamp of the read or
// of the last write, and a pending note for TakeRegistryKeptAside.
struct TUserStore {
  fs::path path;
  bool loaded = false;
  bool present = false;  // whether the file existed when read
  struct stat stamp {};
  // The file could not be read nor kept aside: no change may replace it.
  bool blocked = false;
  TRegistryStore store;
  std::string keptAside;
};

// A function-local static, created on first use and shared by every caller.
TUserStore& UserStore() {
  static TUserStore user;
  return user;
}

// Device, inode, size and modification time to the nanosecond; a file replaced by renaming gets a
// new inode, so the change is seen even at the same size and time.
bool SameStamp(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Renames the unreadable file beside itself; the new name, or empty when
// no free name could be taken.
fs::path KeepAside(const fs::path& file) {
  // Tries ".unreadable", then ".unreadable.1" up to ".unreadable.99", skipping names that exist or
  // cannot be checked; a failed rename ends the search with an empty path.
  for (int i = 0; i < 100; ++i) {
    fs::path aside = file;
    aside += i == 0 ? std::string(".unreadable") : ".unreadable." + std::to_string(i);
    std::error_code ec;
    if (fs::exists(aside, ec) || ec) continue;
    if (std::rename(file.c_str(), aside.c_str()) == 0) return aside;
    return fs::path();
  }
  return fs::path();
}

void Refresh(TUserStore& user) {
  const fs::path path = UserRegistryPath();
  struct stat info {};
  const bool present = stat(path.c_str(), &info) == 0;
  // No reload when the path, its presence and its stamp are unchanged; a file that is still absent
  // is not read again.
  if (user.loaded && path == user.path && present == user.present &&
      (!present || SameStamp(info, user.stamp)))
    return;
  user.path = path;
  user.loaded = true;
  // State is reset before reading, so any failure below leaves an empty store.
  user.blocked = false;
  user.store = TRegistryStore();
  user.present = present;
  user.stamp = info;
  if (!present) return;
  std::ifstream file(path, std::ios::binary);
  std::string bytes;
  bool read = false;
  // Only a regular file within the store limit is read; a folder or an oversized file goes on to
  // be set aside.
  if (file && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) <= TRegistryStore::kMaxStoreBytes) {
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    read = !file.bad();
  }
  if (read) {
    if (std::optional<TRegistryStore> store = TRegistryStore::Parse(bytes)) {
      user.store = std::move(*store);
      return;
    }
  }
  // Reached for a file that could not be read or did not parse.
  const fs::path aside = KeepAside(path);
  if (aside.empty()) {
    user.blocked = true;
    user.keptAside = path.string();
  } else {
    // Once the file is renamed, the path is absent, so the next Refresh keeps the fresh empty
    // store rather than loading again.
    user.present = false;
    user.keptAside = aside.string();
  }
}

}  // namespace

const TRegistryStore& ReadUserRegistry() {
  TUserStore& user = UserStore();
  Refresh(user);
  return user.store;
}

bool ChangeUserRegistry(const std::function<bool(TRegistryStore&)>& change) {
  TUserStore& user = UserStore();
  Refresh(user);
  if (user.blocked) return false;
  // The change works on a copy, so a false answer or a failed write leaves the cached store as it
  // was.
  TRegistryStore changed = user.store;
  if (!change(changed)) return false;
  // An unchanged store writes nothing, and the call still answers true.
  if (changed == user.store) return true;
  const std::string bytes = changed.Serialize();
  if (bytes.size() > TRegistryStore::kMaxStoreBytes) return false;
  std::error_code ec;
  // A failure to make the folder is left to show up as a failed write.
  fs::create_directories(user.path.parent_path(), ec);
  if (!WriteFileAtomic(user.path, bytes)) return false;
  user.store = std::move(changed);
  // Taking the new stamp keeps the next Refresh from reloading what was just written.
  user.present = stat(user.path.c_str(), &user.stamp) == 0;
  return true;
}

std::string TakeRegistryKeptAside() {
  TUserStore& user = UserStore();
  std::string note;
  // Swapping empties the pending note, so each setting-aside is reported once.
  note.swap(user.keptAside);
  return note;
}

}  // namespace kiv::platform
