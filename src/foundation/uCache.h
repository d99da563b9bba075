// The keyed object cache. Loaded objects (file copies, decoded sounds,
// images, animation data) are kept under a text key and handed to every user
// that asks for the same key; each user gives its object back with Release
// instead of freeing it. Objects nobody uses are freed when they have not
// been asked for during 4096 trims, when the unused ones together pass the
// byte budget, or when the cache holds 512 entries or more. Objects in use
// are never freed, whatever their size.
//
// A name containing "$$$" stands for an in-memory pseudo-file: no cache
// keeps it. Loading one hands out a fresh object that Release frees.
//
// Not thread-safe: caches are used from the window's thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/uMisc_Stream.h"

namespace kiv {

// One cached object. The object is owned by the entry and freed with it.
struct TCacheListObject {
  using TOwned = std::unique_ptr<void, void (*)(void*)>;

  std::string Key;       // the result of MakeKey
  uint32_t KeyHash = 0;  // StringHash of the key
  int64_t Size = 0;      // from ObjectSize
  TOwned Object{nullptr, nullptr};
  int32_t UseCount = 0;  // never below 0
  int32_t HitCount = 0;  // statistics only
  int32_t Life = 0;      // full when added or hit, falls while unused
};

// The bookkeeping of every cache, independent of the object type; TCache<T>
// below gives it its typed face.
class TCacheBase {
 public:
  // Life of an entry when it is added or asked for again.
  static constexpr int32_t kFullLife = 4096;
  // A cache of this many entries or more marks its oldest unused ones.
  static constexpr size_t kEntryCap = 512;
  // Budget evictions one trim may make.
  static constexpr int kMaxEvictionsPerTrim = 256;

  TCacheBase() = default;
  virtual ~TCacheBase() = default;
  TCacheBase(const TCacheBase&) = delete;
  TCacheBase& operator=(const TCacheBase&) = delete;

  // The key of a name: lowered with the code page's locale lower-casing.
  virtual std::string MakeKey(std::string_view name) const;
  static uint32_t KeyHash(std::string_view key);
  // True for names that no cache keeps.
  static bool BypassesCache(std::string_view name);

  // The entry index of MakeKey(Name), or -1.
  int32_t IndexOf(std::string_view name) const;

  // Budget in bytes for the objects nobody uses; setting it trims.
  void SetMaxSize(int32_t bytes);
  int32_t GetMaxSize() const { return budget_; }
  // Evicts every unused entry that trimming can reach, keeping the budget.
  void Flush();
  // Empties the cache. Objects still in use leave it too but live on until
  // their last user gives them back, so that no user is left holding a
  // freed object.
  void Clear();
  // Ages the unused entries and frees what the life, the budget and the
  // entry cap ask for; Force trims to the budget even when within it.
  void Trim(bool force);

  // Sum of the sizes of the entries nobody uses.
  int64_t UnusedSize() const;
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const TCacheListObject& Item(int32_t index) const { return items_[static_cast<size_t>(index)]; }
  // GetOrLoad calls so far.
  int32_t LoadCount() const { return loadCount_; }

 protected:
  void* LookupObject(std::string_view name, bool acquire, bool touch);
  // The cached object under Name, taken for one more user (life renewed),
  // or nothing.
  void* AcquireCached(std::string_view name);
  // Adds an entry for Object (use count 1) and trims; false, leaving the
  // object with the caller, when the key is present or bypasses caches.
  bool AddObject(TCacheListObject::TOwned& object, int64_t size, std::string_view name);
  // True when the object is cached (it then loses a user); false otherwise.
  bool ReleaseObject(const void* object);
  void CountLoad() { ++loadCount_; }

 private:
  int32_t budget_ = 0;
  int32_t loadCount_ = 0;
  std::vector<TCacheListObject> items_;  // insertion order, reordered by trimming
  // Entries cleared while in use: never found again, freed on last release.
  std::vector<TCacheListObject> detached_;
};

// A cache of objects of type T. Descendants say how an object is loaded and
// how big it is (and may change how a key is formed).
template <class T>
class TCache : public TCacheBase {
 public:
  // The cached object or nothing. Touch renews its life; Acquire or Touch
  // counts a hit; Acquire takes it for one more user (give it back with
  // Release).
  T* Lookup(std::string_view key, bool acquire, bool touch) {
    return static_cast<T*>(LookupObject(key, acquire, touch));
  }

  // The object for Key, taken for one more user (give it back with
  // Release). A cached object leaves Stream moved Size bytes on, as if it
  // had been read; otherwise LoadObject reads it and it is added. Nothing
  // when it cannot be loaded.
  T* GetOrLoad(TStream* stream, int32_t size, std::string_view key) {
    CountLoad();
    if (void* cached = AcquireCached(key)) {
      if (stream) stream->Seek(size, TSeekOrigin::Current);
      return static_cast<T*>(cached);
    }
    std::unique_ptr<T> loaded = LoadObject(stream, size, std::string(key));
    if (!loaded) return nullptr;
    T* object = loaded.get();
    if (!Add(loaded, key)) return loaded.release();  // "$$$": handed out uncached
    return object;
  }

  // Takes Object into the cache under Key with one user: true, and Object is
  // left empty. False when the key is present or is a "$$$" name: Object
  // stays with the caller.
  bool Add(std::unique_ptr<T>& object, std::string_view key) {
    if (!object) return false;
    int64_t size = ObjectSize(*object);
    TCacheListObject::TOwned owned(object.get(), &DeleteObject);
    if (!AddObject(owned, size, key)) {
      (void)owned.release();
      return false;
    }
    (void)object.release();
    return true;
  }

  // Gives an object back: a cached object loses one user (and may then be
  // freed by the trim that follows); an object the cache does not hold is
  // freed at once.
  void Release(T* object) {
    if (!object) return;
    if (!ReleaseObject(object)) delete object;
  }

 protected:
  // The object read from Size bytes of Stream (which may be absent), or
  // nothing.
  virtual std::unique_ptr<T> LoadObject(TStream* stream, int32_t size, const std::string& key) = 0;
  // The object's size in bytes, as counted against the budget.
  virtual int64_t ObjectSize(const T& object) const = 0;

 private:
  static void DeleteObject(void* object) { delete static_cast<T*>(object); }
};

// A cache of copies of whole memory streams.
class TMemoryStreamCache : public TCache<TMemoryStream> {
 public:
  // Rewinds Stream and takes all of it: GetOrLoad(Stream, its size, Key).
  TMemoryStream* GetOrLoadStream(TStream* stream, std::string_view key);

 protected:
  // A new memory stream holding a copy of Size bytes from Stream's position.
  std::unique_ptr<TMemoryStream> LoadObject(TStream* stream, int32_t size, const std::string& key) override;
  int64_t ObjectSize(const TMemoryStream& object) const override { return object.Size(); }
};

}  // namespace kiv
