/*
 * Defines the two process-wide caches and the loaders they call on a miss. Both globals are made
 * during static initialisation; the Create functions replace a cache with a new empty one, and the
 * Free functions destroy it. Pictures are decoded by file extension, and motion data is parsed
 * from a record at the stream's position.
 */
#include "graphics/animation/uARGB8888Manager.h"

#include <exception>

#include "foundation/uMisc_Sjis.h"
#include "graphics/animation/AnimationBmpLib_Format.h"

namespace kiv {

std::unique_ptr<TARGB8888Manager> ARGB8888Manager = std::make_unique<TARGB8888Manager>();
std::unique_ptr<TMotionDataManager> MotionDataManager = std::make_unique<TMotionDataManager>();

void CreateARGB8888Manager() {
  ARGB8888Manager = std::make_unique<TARGB8888Manager>();
}

void FreeARGB8888Manager() {
  ARGB8888Manager.reset();
}

void CreateMotionDataManager() {
  MotionDataManager = std::make_unique<TMotionDataManager>();
}

void FreeMotionDataManager() {
  MotionDataManager.reset();
}

namespace {

// The lower-cased extension of Name from its last ".", or empty.
std::string LowerExtension(std::string_view Name) {
  // A dot that comes before the last slash belongs to a folder name, so "a.b\\file" has no
  // extension.
  const size_t dot = Name.find_last_of('.');
  const size_t slash = Name.find_last_of("\\/");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return SjisLowerCase(Name.substr(dot));
}

}  // namespace

std::string TARGB8888Manager::MakeKey(std::string_view name) const {
  return SjisLowerCase(name);
}

std::unique_ptr<TARGB8888> TARGB8888Manager::DecodeImage(TStream* stream, int32_t size,
                                                         std::string_view name) {
  if (!stream) return nullptr;
  const std::string extension = LowerExtension(name);
  if (extension != ".bmp" && extension != ".jpg" && extension != ".png" && extension != ".argb") {
    // Skipping the unread bytes leaves the stream at the next entry, as if the picture had been
    // read.
    if (size > 0) stream->Seek(size, TSeekOrigin::Current);
    return nullptr;
  }
  const int64_t start = stream->Position();
  auto image = std::make_unique<TARGB8888>();
  bool decoded = false;
  // A decoder exception counts as a failed decode, the same as an empty picture.
  try {
    decoded = image->LoadFromStream(stream, "picture" + extension) && !image->Empty();
  } catch (const std::exception&) {
    decoded = false;
  }
  // This seeks from the start position, so the stream ends up Size bytes on however much the
  // decoder read.
  if (size > 0) stream->Seek(start + size, TSeekOrigin::Begin);
  if (!decoded) return nullptr;
  return image;
}

TARGB8888* TARGB8888Manager::GetImage(TStream* stream, int32_t size, std::string_view name) {
  // The caller owns this uncached picture outright; it never enters the cache.
  if (BypassesCache(name)) return DecodeImage(stream, size, name).release();
  return GetOrLoad(stream, size, name);
}

std::unique_ptr<TARGB8888> TARGB8888Manager::LoadObject(TStream* stream, int32_t size,
                                                        const std::string& key) {
  return DecodeImage(stream, size, key);
}

int64_t TARGB8888Manager::ObjectSize(const TARGB8888& object) const {
  // Widening before multiplying keeps a 40000 x 40000 picture (6.4e9 bytes) from overflowing 32
  // bits.
  return int64_t{object.Width()} * object.Height() * 4;
}

std::string TMotionDataManager::MakeKey(std::string_view name) const {
  return SjisLowerCase(name);
}

std::unique_ptr<TABMPData10> TMotionDataManager::LoadObject(TStream* stream, int32_t size,
                                                            const std::string& key) {
  if (!stream) return nullptr;
  const int64_t start = stream->Position();
  std::unique_ptr<TABMPData10> data = abmp_format::ReadMotionDataRecord(*stream);
  // With a non-null stream, a record that fails to parse still gives a data object, never null.
  if (!data) data = std::make_unique<TABMPData10>();
  data->SetName(MakeKey(key));
  // With Size 0 the stream stays wherever the parser stopped.
  if (size != 0) stream->Seek(start + size, TSeekOrigin::Begin);
  return data;
}

int64_t TMotionDataManager::ObjectSize(const TABMPData10& object) const {
  int64_t keys = 0;
  for (const auto& motion : object.Motions)
    for (const auto& layer : motion->Layers) keys += layer->KeyCount();
  return keys * static_cast<int64_t>(TABMPKey::kOldSize);
}

}  // namespace kiv
