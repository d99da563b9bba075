// The stored forms of the channel records and the type index shared by both
// kinds of channel.
#include "sound/uSoundLib.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/uMisc_FixedRecord.h"
#include "foundation/uMisc_Stream.h"

namespace kiv {

int32_t SoundTypeIndex(int32_t type) {
  // For example, -5 gives 0, 300 gives 255, and 16 stays 16.
  return std::clamp(type, 0, kTypeTableSize - 1);
}

namespace {

// The static channel's record.
namespace dsound {
constexpr TRecordText kFileName{0, kRecordNameField};
constexpr TRecordI32 kVolume{128};
constexpr TRecordU8 kState{132};
constexpr TRecordI32 kType{133};
constexpr TRecordI32 kValue{137};
constexpr TRecordU8 kFromStream{141};
constexpr TRecordI32 kExtra{142};
// Bytes 146..273 of the 274-byte record, 128 of them, after the 4-byte Extra at 142.
constexpr TRecordZero kReserved{146, TDSoundRecord::kSize - 146};
// The build stops when RecordLayoutTiles answers false for these fields and the record size.
static_assert(RecordLayoutTiles(TDSoundRecord::kSize,
                                {kFileName, kVolume, kState, kType, kValue, kFromStream, kExtra, kReserved}));
}  // namespace dsound

// The streamed channel's record.
namespace ssound {
constexpr TRecordText kFileName{0, kRecordNameField};
constexpr TRecordI32 kVolume{128};
constexpr TRecordI32 kFadeMs{132};
constexpr TRecordI32 kSilenceThreshold{136};
constexpr TRecordI32 kSeekMs{140};
constexpr TRecordU8 kState{144};
// 256 floats of 4 bytes fill bytes 145..1168, so Type starts at 1169.
constexpr TRecordArray<TRecordF32> kBandGains{TRecordF32{145}, TSSoundRecord::kBands};
constexpr TRecordI32 kType{1169};
constexpr TRecordI32 kValue{1173};
constexpr TRecordI32 kAGCCeiling{1177};
constexpr TRecordF32 kPosition{1181};
constexpr TRecordI32 kAGCRate{1185};
constexpr TRecordI32 kAGCGain{1189};
constexpr TRecordI32 kAGCThreshold{1193};
// Bytes 1197..1312, 116 of them, after the last 4-byte field at 1193.
constexpr TRecordZero kReserved{1197, TSSoundRecord::kSize - 1197};
static_assert(RecordLayoutTiles(TSSoundRecord::kSize,
                                {kFileName, kVolume, kFadeMs, kSilenceThreshold, kSeekMs, kState, kBandGains,
                                 kType, kValue, kAGCCeiling, kPosition, kAGCRate, kAGCGain, kAGCThreshold,
                                 kReserved}));
}  // namespace ssound

// A stored float; Fallback when it is not a finite number.
float Finite(float value, float fallback) {
  // NaN and both infinities give the fallback.
  return std::isfinite(value) ? value : fallback;
}

int32_t Byte(int32_t value) {
  return std::clamp(value, 0, 255);
}

uint8_t StateByte(uint8_t state) {
  // A stored state above 3 (the loop-playing state) is taken as no file: 7 reads as 0.
  return state <= kChannelLoopPlaying ? state : uint8_t{0};
}

uint8_t Flag(uint8_t value) {
  // Any non-zero byte reads as 1.
  return value != 0 ? 1 : 0;
}

// Band gains lie within 0..2 (the equaliser's range).
float BandGain(float gain) {
  // A stored NaN reads as 1.0, 3.5 as 2.0, -1 as 0.
  return std::clamp(Finite(gain, 1.0f), 0.0f, 2.0f);
}

// A position below 0 or beyond a day is no position of a file.
float PositionSeconds(float seconds) {
  // A NaN reads as 0 and 90000 as 86400.
  return std::clamp(Finite(seconds, 0.0f), 0.0f, 86400.0f);
}

int32_t AGCRateRange(int32_t rate) {
  return std::clamp(rate, 0, 1000);
}

// Each field with the member that holds its value and the range a value
// read is brought into. A length byte beyond the name's field is taken as
// the whole field.
namespace dsound {
using R = TDSoundRecord;
// Name, Value and Extra are bound without a range and are read as stored.
constexpr auto kFields = RecordFields(
    BindField(kFileName, &R::FileName), BindField(kVolume, &R::Volume, Byte),
    BindField(kState, &R::State, StateByte), BindField(kType, &R::Type, Byte), BindField(kValue, &R::Value),
    BindField(kFromStream, &R::FromStream, Flag), BindField(kExtra, &R::Extra));
}  // namespace dsound

namespace ssound {
using R = TSSoundRecord;
// FadeMs, SilenceThreshold, SeekMs and Value are bound without a range and are read as stored.
constexpr auto kFields = RecordFields(
    BindField(kFileName, &R::FileName), BindField(kVolume, &R::Volume, Byte), BindField(kFadeMs, &R::FadeMs),
    BindField(kSilenceThreshold, &R::SilenceThreshold), BindField(kSeekMs, &R::SeekMs),
    BindField(kState, &R::State, StateByte), BindField(kBandGains, &R::BandGains, BandGain),
    BindField(kType, &R::Type, Byte), BindField(kValue, &R::Value),
    BindField(kAGCCeiling, &R::AGCCeiling, Byte), BindField(kPosition, &R::Position, PositionSeconds),
    BindField(kAGCRate, &R::AGCRate, AGCRateRange), BindField(kAGCGain, &R::AGCGain, Byte),
    BindField(kAGCThreshold, &R::AGCThreshold, Byte));
}  // namespace ssound

}  // namespace

void TDSoundRecord::Write(uint8_t* bytes) const {
  // Bytes must point at kSize writable bytes.
  WriteRecordFields({bytes, kSize}, *this, dsound::kFields);
}

void TDSoundRecord::Read(const uint8_t* bytes) {
  GetFields(TRecordReader({bytes, kSize}), *this, dsound::kFields);
}

void TSSoundRecord::Write(uint8_t* bytes) const {
  WriteRecordFields({bytes, kSize}, *this, ssound::kFields);
}

void TSSoundRecord::Read(const uint8_t* bytes) {
  GetFields(TRecordReader({bytes, kSize}), *this, ssound::kFields);
}

TSound::TSound() = default;

// The static channels are made first; the streamed half gets the clamped length and 16 channels.
TSound::TSound(TDDSD7* component, int32_t streamLength)
    : statics_(std::make_unique<TDSound>(component)),
      streams_(std::make_unique<TSSound>(component, TSSound::ClampStreamLength(streamLength), 16)) {}

TSound::~TSound() {
  // Explicit resets tear the static channels down before the streamed ones; left to the members,
  // streams_ would go first, as it is declared later.
  statics_.reset();
  streams_.reset();
}

void TSound::SetEnabled(bool enabled) {
  Enabled = enabled;
  // The stream is switched before the static channels are stopped.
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
  // A missing half counts as holding the volume, so with neither half every type and volume answer
  // true.
  return (!statics || statics->TypeVolume(type) == volume) &&
         (!streams || streams->TypeVolume(type) == volume);
}

size_t TSound::StateSize() {
  const TDSound* statics = Statics();
  const TSSound* streams = Streams();
  // With 15 static and 16 streamed channels this is 15 × 274 + 16 × 1313 = 4110 + 21008 = 25118
  // bytes, kStateSize.
  return (statics ? size_t(statics->ChannelCount()) * TDSoundRecord::kSize : 0) +
         (streams ? size_t(streams->ChannelCount()) * TSSoundRecord::kSize : 0);
}

void TSound::SaveState(TStream* stream) {
  if (!stream) return;
  if (TDSound* statics = Statics()) statics->SaveState(stream);
  // Static records go first, the order LoadState reads them in.
  if (TSSound* streams = Streams()) streams->SaveState(stream);
}

bool TSound::LoadState(TStream* stream) {
  if (!stream) return false;
  // Sized from the channels present now; the block saved must have been made with the same counts.
  std::vector<uint8_t> block(StateSize());
  // A short read is refused before any channel changes.
  if (stream->Read(block.data(), block.size()) != block.size()) return false;
  TMemoryStream saved(std::move(block));
  if (TDSound* statics = Statics()) statics->LoadState(&saved);
  if (TSSound* streams = Streams()) streams->LoadState(&saved);
  // With no channels the block is empty, nothing is read, and the answer is still true.
  return true;
}

}  // namespace kiv
