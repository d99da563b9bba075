/*
 * Decodes sound files into PCM memory streams, choosing the decoder by the name's extension: .wav
 * and .ogg, with anything else giving nothing. GetWave sends names that BypassesCache picks
 * straight to DecodeWave and all others through GetOrLoad. LoadObject copies a file out of a
 * larger stream before decoding it under its lower-cased key.
 */
#include "sound/uWaveDataManager.h"

#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "sound/OggData.h"
#include "sound/SoundFormat.h"
#include "sound/uWaveLoader.h"

namespace kiv {

namespace {

// The extension of a game path: from its last "." after the last "\" on;
// empty when there is none.
std::string_view Extension(std::string_view name) {
  // "se\a.ogg" gives ".ogg"; "a.b\c" gives an empty view.
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const size_t slash = name.rfind('\\');
  if (slash != std::string_view::npos && slash > dot) return {};
  return name.substr(dot);
}

}  // namespace

// One manager exists from startup; CreateWaveDataManager replaces it with one that has the given
// budget.
std::unique_ptr<TWaveDataManager> WaveDataManager = std::make_unique<TWaveDataManager>();

void CreateWaveDataManager(int32_t budget) {
  // The old manager and its cache go before the new one is made.
  WaveDataManager.reset();
  WaveDataManager = std::make_unique<TWaveDataManager>();
  WaveDataManager->SetMaxSize(budget);
}

std::string TWaveDataManager::MakeKey(std::string_view name) const {
  return SjisLowerCase(name);
}

std::unique_ptr<TMemoryStream> TWaveDataManager::DecodeWave(TStream* stream, std::string_view name) {
  if (!stream) return nullptr;
  const std::string_view extension = Extension(name);
  bool unplayable = false;
  std::unique_ptr<TMemoryStream> sound;
  // Extensions match case-sensitively: LoadObject passes the lower-cased key, while GetWave's
  // bypass path passes the name as given.
  if (extension == ".wav") sound = LoadWaveFile(stream, &unplayable);
  if (extension == ".ogg") sound = TOggData::DecodeAll(*stream, &unplayable);
  if (unplayable) ReportUnplayableSound(name);
  return sound;
}

TMemoryStream* TWaveDataManager::GetWave(TStream* stream, int32_t size, std::string_view name) {
  if (BypassesCache(name)) return DecodeWave(stream, name).release();
  return GetOrLoad(stream, size, name);
}

std::unique_ptr<TMemoryStream> TWaveDataManager::LoadObject(TStream* stream, int32_t size,
                                                            const std::string& key) {
  if (!stream) return nullptr;
  const int64_t start = stream->Position();
  // Both decoders read their file from the stream's start: a file inside a
  // larger stream is copied out first.
  std::unique_ptr<TMemoryStream> part;
  TStream* source = stream;
  // No copy is made when the stream is at its start and the size is 0 or the whole stream; a size
  // of 0 copies the rest.
  if (start != 0 || (size > 0 && size != stream->Size())) {
    part = std::make_unique<TMemoryStream>();
    const int64_t count = size > 0 ? size : stream->Remaining();
    if (count > 0) part->CopyFrom(*stream, count);
    part->Rewind();
    source = part.get();
  }
  std::unique_ptr<TMemoryStream> decoded = DecodeWave(source, key);
  // With a size given, the stream ends just past the file, however much the decoder read.
  if (size != 0) stream->Seek(start + size, TSeekOrigin::Begin);
  return decoded;
}

}  // namespace kiv
