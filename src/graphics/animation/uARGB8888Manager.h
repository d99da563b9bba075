// The process-wide caches of decoded pictures and of parsed animation
// motion data, shared by every animation player. Pictures are kept under
// their file name or content key, motion data under the animation's name
// followed by "_Data"; both are keyed by the Shift-JIS-safe lower case of
// the name. Users give what they took back with Release, never free it.
// Used from the window's thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/uCache.h"
#include "graphics/animation/AnimationBmpLib_Data.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

class TARGB8888Manager : public TCache<TARGB8888> {
 public:
  std::string MakeKey(std::string_view name) const override;

  // The picture for Name, taken for one more user (give it back with
  // Release). A name containing "$$$" is decoded anew and handed out
  // uncached. Nothing when the extension is not a picture's or the file
  // cannot be decoded.
  TARGB8888* GetImage(TStream* stream, int32_t size, std::string_view name);

  // A picture decoded from Stream by the extension of Name (".bmp", ".jpg",
  // ".png", ".argb"); nothing for any other extension or a damaged file.
  // When Size is not 0 the stream is left Size bytes on from where it was.
  static std::unique_ptr<TARGB8888> DecodeImage(TStream* stream, int32_t size, std::string_view name);

 protected:
  std::unique_ptr<TARGB8888> LoadObject(TStream* stream, int32_t size, const std::string& key) override;
  // Width x height x 4 bytes.
  int64_t ObjectSize(const TARGB8888& object) const override;
};

class TMotionDataManager : public TCache<TABMPData10> {
 public:
  std::string MakeKey(std::string_view name) const override;

  // The motion data for Key, taken for one more user: a cached one shares
  // it (Stream skipped by Size bytes), else the motion data record at the
  // stream's position is parsed and kept.
  TABMPData10* GetData(TStream* stream, int32_t size, std::string_view key) {
    return GetOrLoad(stream, size, key);
  }

 protected:
  // New motion data named Key, read from the record at the stream's
  // position; a record that does not parse gives data in its initial state.
  // When Size is not 0 the stream is left Size bytes on from where it was.
  std::unique_ptr<TABMPData10> LoadObject(TStream* stream, int32_t size, const std::string& key) override;
  // Key count x 57 bytes over every layer of every motion.
  int64_t ObjectSize(const TABMPData10& object) const override;
};

// The process-wide caches; both exist from the start with budget 0. They
// are replaced or freed only while no picture or motion data taken from
// them is held: what a user gives back goes to the cache of the moment.
extern std::unique_ptr<TARGB8888Manager> ARGB8888Manager;
extern std::unique_ptr<TMotionDataManager> MotionDataManager;

void CreateARGB8888Manager();
void FreeARGB8888Manager();
void CreateMotionDataManager();
void FreeMotionDataManager();

}  // namespace kiv
