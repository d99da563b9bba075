// The stored forms of the channel records and the type index shared by both
// kinds of channel.
#include "sound/uSoundLib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/uMisc_Stream.h"

namespace kiv {

int32_t SoundTypeIndex(int32_t type) {
  return std::clamp(type, 0, kTypeTableSize - 1);
}

namespace {

void PutI32(uint8_t* at, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetI32(const uint8_t* at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t{at[i]} << (8 * i);
  return static_cast<int32_t>(u);
}

void PutF32(uint8_t* at, float value) {
  uint32_t u;
  std::memcpy(&u, &value, 4);
  PutI32(at, static_cast<int32_t>(u));
}

// A stored float; Fallback when it is not a finite number.
float GetF32(const uint8_t* at, float fallback) {
  const auto u = static_cast<uint32_t>(GetI32(at));
  float value;
  std::memcpy(&value, &u, 4);
  return std::isfinite(value) ? value : fallback;
}

void PutName(uint8_t* at, const std::string& name) {
  const size_t n = std::min(name.size(), kRecordNameMax);
  at[0] = static_cast<uint8_t>(n);
  std::memcpy(at + 1, name.data(), n);
}

// A length byte beyond the field is taken as the whole field.
std::string GetName(const uint8_t* at) {
  const size_t n = std::min<size_t>(at[0], kRecordNameMax);
  return std::string(reinterpret_cast<const char*>(at + 1), n);
}

int32_t Byte(int32_t value) {
  return std::clamp(value, 0, 255);
}

uint8_t StateByte(uint8_t state) {
  return state <= kChannelLoopPlaying ? state : uint8_t{0};
}

}  // namespace

void TDSoundRecord::Write(uint8_t* bytes) const {
  std::memset(bytes, 0, kSize);
  PutName(bytes, FileName);
  PutI32(bytes + 128, Volume);
  bytes[132] = State;
  PutI32(bytes + 133, Type);
  PutI32(bytes + 137, Value);
  bytes[141] = FromStream;
  PutI32(bytes + 142, Extra);
}

void TDSoundRecord::Read(const uint8_t* bytes) {
  FileName = GetName(bytes);
  Volume = Byte(GetI32(bytes + 128));
  State = StateByte(bytes[132]);
  Type = Byte(GetI32(bytes + 133));
  Value = GetI32(bytes + 137);
  FromStream = bytes[141] != 0 ? 1 : 0;
  Extra = GetI32(bytes + 142);
}

void TSSoundRecord::Write(uint8_t* bytes) const {
  std::memset(bytes, 0, kSize);
  PutName(bytes, FileName);
  PutI32(bytes + 128, Volume);
  PutI32(bytes + 132, FadeMs);
  PutI32(bytes + 136, SilenceThreshold);
  PutI32(bytes + 140, SeekMs);
  bytes[144] = State;
  for (int i = 0; i < kBands; ++i) PutF32(bytes + 145 + 4 * i, BandGains[size_t(i)]);
  PutI32(bytes + 1169, Type);
  PutI32(bytes + 1173, Value);
  PutI32(bytes + 1177, AGCCeiling);
  PutF32(bytes + 1181, Position);
  PutI32(bytes + 1185, AGCRate);
  PutI32(bytes + 1189, AGCGain);
  PutI32(bytes + 1193, AGCThreshold);
}

void TSSoundRecord::Read(const uint8_t* bytes) {
  FileName = GetName(bytes);
  Volume = Byte(GetI32(bytes + 128));
  FadeMs = GetI32(bytes + 132);
  SilenceThreshold = GetI32(bytes + 136);
  SeekMs = GetI32(bytes + 140);
  State = StateByte(bytes[144]);
  // Band gains lie within 0..2 (the equaliser's range).
  for (int i = 0; i < kBands; ++i)
    BandGains[size_t(i)] = std::clamp(GetF32(bytes + 145 + 4 * i, 1.0f), 0.0f, 2.0f);
  Type = Byte(GetI32(bytes + 1169));
  Value = GetI32(bytes + 1173);
  AGCCeiling = Byte(GetI32(bytes + 1177));
  // A position below 0 or beyond a day is no position of a file.
  Position = std::clamp(GetF32(bytes + 1181, 0.0f), 0.0f, 86400.0f);
  AGCRate = std::clamp(GetI32(bytes + 1185), 0, 1000);
  AGCGain = Byte(GetI32(bytes + 1189));
  AGCThreshold = Byte(GetI32(bytes + 1193));
}

TSound::TSound() = default;

TSound::TSound(TDDSD7* component, int32_t streamLength)
    : statics_(std::make_unique<TDSound>(component)),
      streams_(std::make_unique<TSSound>(component, TSSound::ClampStreamLength(streamLength), 16)) {}

TSound::~TSound() {
  statics_.reset();
  streams_.reset();
}

void TSound::SetEnabled(bool enabled) {
  Enabled = enabled;
  if (TSSound* streams = Streams()) streams->SetStreamEnabled(enabled);
  if (TDSound* statics = Statics()) statics->StopAllIfDisabled(enabled);
}

void TSound::ClearAll() {
  if (TSSound* streams = Streams()) streams->ClearAllChannels();
  if (TDSound* statics = Statics()) statics->ClearAllChannels();
}

void TSound::SetTypeVolume(int32_t type, int32_t volume) {
  if (TDSound* statics = Statics()) statics->SetTypeVolume(type, volume);
  if (TSSound* streams = Streams()) streams->SetTypeVolume(type, volume);
}

void TSound::RefreshTypeVolumes() {
  if (TSSound* streams = Streams()) streams->RefreshTypeVolumes();
  if (TDSound* statics = Statics()) statics->RefreshTypeVolumes();
}

bool TSound::HasTypeVolume(int32_t type, int32_t volume) {
  const TDSound* statics = Statics();
  const TSSound* streams = Streams();
  return (!statics || statics->TypeVolume(type) == volume) &&
         (!streams || streams->TypeVolume(type) == volume);
}

size_t TSound::StateSize() {
  const TDSound* statics = Statics();
  const TSSound* streams = Streams();
  return (statics ? size_t(statics->ChannelCount()) * TDSoundRecord::kSize : 0) +
         (streams ? size_t(streams->ChannelCount()) * TSSoundRecord::kSize : 0);
}

void TSound::SaveState(TStream* stream) {
  if (!stream) return;
  if (TDSound* statics = Statics()) statics->SaveState(stream);
  if (TSSound* streams = Streams()) streams->SaveState(stream);
}

bool TSound::LoadState(TStream* stream) {
  if (!stream) return false;
  std::vector<uint8_t> block(StateSize());
  if (stream->Read(block.data(), block.size()) != block.size()) return false;
  TMemoryStream saved(std::move(block));
  if (TDSound* statics = Statics()) statics->LoadState(&saved);
  if (TSSound* streams = Streams()) streams->LoadState(&saved);
  return true;
}

}  // namespace kiv
