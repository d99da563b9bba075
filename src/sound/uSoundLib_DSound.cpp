// The static effect channels: one whole decoded sound per channel, in a
// static buffer attached to the device channel of the same number.
#include <algorithm>
#include <cmath>

#include "foundation/PackLib.h"
#include "foundation/SystemConfigLib.h"
#include "foundation/uMisc_Sjis.h"
#include "foundation/uMisc_Stream.h"
#include "platform/clock.h"
#include "sound/OggData.h"
#include "sound/ddsd7.h"
#include "sound/uSoundLib.h"
#include "sound/uWaveDataManager.h"

namespace kiv {

// Without a device no channels are set up; only the type volume table is filled, with every type
// at full volume 255.
TDSound::TDSound() {
  typeVolumes_.fill(255);
}

TDSound::TDSound(TDDSD7* component) : component_(component) {
  // The device's last channel is left out of the count: with ChannelCount 8 the static channels
  // are 0 to 6, and channel 7 is the one TSSound takes for its stream; a null device or no
  // channels gives 0.
  count_ = component && component->ChannelCount > 0 ? static_cast<int32_t>(component->ChannelCount) - 1 : 0;
  const auto n = size_t(count_);
  // Every per-channel vector gets count_ entries, so one channel number indexes all of them alike.
  appliedTypeVolume_.assign(n, 255);
  lastStart_.assign(n, 0);
  started_.assign(n, 0);
  records_.resize(n);
  waves_.resize(n);
  typeVolumes_.fill(255);
  ClearAllChannels();
}

TDSound::~TDSound() {
  // ClearChannel detaches each wave from its device channel before destroying it, so no device
  // channel is left pointing at a freed wave.
  for (int32_t c = 0; c < count_; ++c) ClearChannel(c);
}

TDDSDChannel* TDSound::DeviceChannel(int32_t channel) const {
  // Null while the device is not initialized, so callers then skip device output but still keep
  // their own records.
  if (!Valid(channel) || !component_ || !component_->Initialized()) return nullptr;
  return component_->GetChannel(channel);
}

void TDSound::SetTypeVolume(int32_t type, int32_t volume) {
  // A type outside the table is ignored; the volume is clamped, so 300 is stored as 255.
  if (type >= 0 && type < kTypeTableSize) typeVolumes_[size_t(type)] = std::clamp(volume, 0, 255);
}

int32_t TDSound::TypeVolume(int32_t type) const {
  return typeVolumes_[size_t(SoundTypeIndex(type))];
}

int32_t TDSound::DecibelVolume(int32_t volume, int32_t typeVolume) {
  // The two volumes are multiplied and divided by 255 in integers first: volume 1 with type volume
  // 128 gives 128/255 = 0, and so silence, -10000.
  const double v =
      static_cast<double>(std::clamp(volume, 0, 255) * std::clamp(typeVolume, 0, 255) / 255) / 255.0;
  // Only a zero product reaches this, since the smallest nonzero v is 1/255, about 0.0039.
  if (v <= 0.0001) return -10000;
  // Volume 128 at type volume 255 gives v = 128/255 and log10 about -0.299, so -299; volume 1
  // gives -2407.
  return std::clamp(static_cast<int32_t>(std::nearbyint(1000.0 * std::log10(v))), -10000, 0);
}

std::unique_ptr<TDDSDWaveData> TDSound::LoadWave(const std::string& fileName) {
  if (!WaveDataManager) return nullptr;
  auto stream = OpenDataFileStream(fileName);
  if (!stream) return nullptr;
  TMemoryStream* pcm = nullptr;
  try {
    // The size handed to the manager is capped at INT32_MAX bytes.
    pcm = WaveDataManager->GetWave(
        stream.get(), static_cast<int32_t>(std::min<int64_t>(stream->Size(), INT32_MAX)), fileName);
  } catch (const EOggError&) {
    return nullptr;  // a file the Vorbis library refuses: no sound
  }
  if (!pcm) return nullptr;
  std::unique_ptr<TDDSDWaveData> wave;
  // The sound is cut to whole 4-byte frames of 16-bit stereo, so 10 decoded bytes keep 8; an empty
  // or oversized result makes no wave.
  const int64_t size = pcm->Size() / 4 * 4;
  if (size > 0 && size <= UINT32_MAX) {
    wave = TDDSDWaveData::CreateStatic(component_, 44100, 16, true, static_cast<uint32_t>(size));
    if (!wave->Buffer() || !wave->Write(pcm->Memory(), 0, static_cast<uint32_t>(size))) wave.reset();
  }
  // The decoded data goes back to the manager whether or not a buffer was made.
  WaveDataManager->Release(pcm);
  return wave;
}

bool TDSound::Load(int32_t channel, const std::string& fileName, int32_t type, bool force, int32_t value) {
  if (!Valid(channel)) return false;
  const std::string resolved = ResolveDataFileName(fileName);
  if (resolved.empty()) return false;
  auto& record = records_[size_t(channel)];
  SetType(channel, type);
  record.Value = value;
  // The same file, not forced, keeps its loaded sound and only takes the new type and value; names
  // starting with "$$$" are always reloaded.
  if (!force && SjisCompareText(record.FileName, resolved) == 0 && !resolved.starts_with("$$$")) return true;
  // ClearChannel empties the record, so the type and value are set a second time below.
  ClearChannel(channel);
  SetType(channel, type);
  record.Value = value;
  // When ForceDirectSoundMode is set no sound is loaded and the file name stays empty, yet the
  // call still succeeds.
  if (SystemSettings.ForceDirectSoundMode == 0) {
    auto wave = LoadWave(resolved);
    if (!wave) return false;
    waves_[size_t(channel)] = std::move(wave);
    if (TDDSDChannel* device = DeviceChannel(channel)) device->SetWaveData(waves_[size_t(channel)].get());
    record.FileName = resolved.substr(0, kRecordNameMax);
  }
  lastStart_[size_t(channel)] = 0;
  started_[size_t(channel)] = 0;
  return true;
}

bool TDSound::LoadFromStream(int32_t channel, TStream* stream, const std::string& name, int32_t type,
                             bool force) {
  if (!stream || !Valid(channel)) return false;
  auto& record = records_[size_t(channel)];
  SetType(channel, type);
  record.Value = 0;
  // Unlike Load, the name is compared exactly, after the same cut to kRecordNameMax, and the value
  // is always reset to 0.
  if (!force && record.FileName == name.substr(0, kRecordNameMax)) return true;
  ClearChannel(channel);
  SetType(channel, type);
  if (SystemSettings.ForceDirectSoundMode == 0) {
    TMemoryStream pcm;
    // The stream is copied as it is, with no decoding: its bytes are taken as 44100 Hz 16-bit
    // stereo frames.
    if (!pcm.LoadFromStream(*stream)) return false;
    const int64_t size = pcm.Size() / 4 * 4;
    if (size <= 0 || size > UINT32_MAX) return false;
    auto wave = TDDSDWaveData::CreateStatic(component_, 44100, 16, true, static_cast<uint32_t>(size));
    if (!wave->Buffer() || !wave->Write(pcm.Memory(), 0, static_cast<uint32_t>(size))) return false;
    waves_[size_t(channel)] = std::move(wave);
    if (TDDSDChannel* device = DeviceChannel(channel)) device->SetWaveData(waves_[size_t(channel)].get());
  }
  record.FileName = name.substr(0, kRecordNameMax);
  // The mark makes LoadState skip this channel.
  record.FromStream = 1;
  return true;
}

void TDSound::Play(int32_t channel, bool loop, int32_t startMs) {
  if (!Valid(channel)) return;
  const TDDSDWaveData* wave = waves_[size_t(channel)].get();
  TDDSDChannel* device = DeviceChannel(channel);
  // Nothing plays when the device channel holds a different wave from this channel's.
  if (!wave || !device || device->WaveData() != wave) return;
  const uint32_t now = platform::TimeGetTime();
  // Within the guard time of its last start the channel does not start again.
  if (started_[size_t(channel)] && now - lastStart_[size_t(channel)] < kReplayGuardMs) return;
  const auto& record = records_[size_t(channel)];
  // The type volume is taken at each start, so a changed type volume reaches a channel at its next
  // Play.
  appliedTypeVolume_[size_t(channel)] = TypeVolume(record.Type);
  device->SetVolume(DecibelVolume(record.Volume, appliedTypeVolume_[size_t(channel)]));
  device->SetPan(0);
  // The start offset is a whole frame within the sound.
  const double bytes = std::nearbyint(static_cast<double>(startMs) / 1000.0 * 44100.0 * 4.0);
  const double last = static_cast<double>(wave->Size()) - 4.0;
  const auto offset = static_cast<uint32_t>(std::clamp(bytes, 0.0, std::max(last, 0.0))) / 4 * 4;
  if (loop)
    device->PlayLoopFrom(offset);
  else
    device->PlayFrom(offset);
  lastStart_[size_t(channel)] = now;
  started_[size_t(channel)] = 1;
}

void TDSound::Stop(int32_t channel) {
  // DeviceChannel checks the number first, so waves_ is only indexed for a valid channel.
  if (TDDSDChannel* device = DeviceChannel(channel); device && waves_[size_t(channel)]) device->Stop();
}

void TDSound::SetVolume(int32_t channel, int32_t volume) {
  if (!Valid(channel)) return;
  // Only stored: a sound already playing keeps its device volume until it is started again.
  records_[size_t(channel)].Volume = std::clamp(volume, 0, 255);
  appliedTypeVolume_[size_t(channel)] = TypeVolume(records_[size_t(channel)].Type);
}

int32_t TDSound::GetVolume(int32_t channel) const {
  return Valid(channel) ? records_[size_t(channel)].Volume : 255;
}

int32_t TDSound::GetState(int32_t channel) const {
  if (!Valid(channel) || !waves_[size_t(channel)]) return kChannelNoFile;
  TDDSDChannel* device = DeviceChannel(channel);
  const uint32_t status =
      device && device->WaveData() == waves_[size_t(channel)].get() ? device->GetStatus() : 0;
  // Looping is tested first, since a looping buffer also reports the playing bit 1; a wave no
  // longer on its device channel counts as stopped.
  if (status & 4) return kChannelLoopPlaying;
  if (status & 1) return kChannelPlaying;
  return kChannelStopped;
}

void TDSound::SetType(int32_t channel, int32_t type) {
  if (Valid(channel)) records_[size_t(channel)].Type = std::clamp(type, 0, kTypeTableSize - 1);
}

void TDSound::SetExtra(int32_t channel, int32_t value) {
  if (Valid(channel)) records_[size_t(channel)].Extra = value;
}

void TDSound::ClearChannel(int32_t channel) {
  if (!Valid(channel)) return;
  if (TDDSDChannel* device = DeviceChannel(channel); device && waves_[size_t(channel)]) {
    device->Stop();
    // A device channel holding a different wave keeps it.
    if (device->WaveData() == waves_[size_t(channel)].get()) device->SetWaveData(nullptr);
  }
  waves_[size_t(channel)].reset();
  records_[size_t(channel)] = TDSoundRecord{};
  lastStart_[size_t(channel)] = 0;
  started_[size_t(channel)] = 0;
}

void TDSound::ClearAllChannels() {
  for (int32_t c = 0; c < count_; ++c) {
    ClearChannel(c);
    appliedTypeVolume_[size_t(c)] = 255;
  }
}

void TDSound::SwapChannels(int32_t a, int32_t b) {
  if (!Valid(a) || !Valid(b) || a == b) return;
  // What each device channel plays, so that it plays on under the other
  // number: the waves move with their records, and each device channel
  // takes the wave of its new number.
  struct TPlaying {
    // The status bits as GetStatus reports them, and the play cursor in bytes.
    uint32_t status = 0;
    uint32_t position = 0;
  };
  TDDSDChannel* devices[2] = {DeviceChannel(a), DeviceChannel(b)};
  TPlaying playing[2];
  for (int i = 0; i < 2; ++i) {
    TDDSDChannel* device = devices[i];
    if (!device || !device->Buffer()) continue;
    playing[i].status = device->GetStatus();
    uint32_t write = 0;
    device->Buffer()->GetCurrentPosition(&playing[i].position, &write);
  }
  // Both device channels are emptied before the swap so neither holds a wave while it moves.
  for (TDDSDChannel* device : devices)
    if (device) device->SetWaveData(nullptr);
  std::swap(waves_[size_t(a)], waves_[size_t(b)]);
  std::swap(records_[size_t(a)], records_[size_t(b)]);
  std::swap(appliedTypeVolume_[size_t(a)], appliedTypeVolume_[size_t(b)]);
  std::swap(lastStart_[size_t(a)], lastStart_[size_t(b)]);
  std::swap(started_[size_t(a)], started_[size_t(b)]);
  const int32_t numbers[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    TDDSDChannel* device = devices[i];
    TDDSDWaveData* wave = waves_[size_t(numbers[i])].get();
    if (!device || !wave) continue;
    device->SetWaveData(wave);
    // The wave that moved here was playing on the other device channel;
    // its buffer keeps its volume, so it goes on from where it was.
    const TPlaying& was = playing[1 - i];
    if (was.status & 1) {
      if (was.status & 4)
        device->PlayLoopFrom(was.position);
      else
        device->PlayFrom(was.position);
    }
  }
}

void TDSound::RefreshTypeVolumes() {
  // Only the stored values change; device volumes follow at each channel's next Play.
  for (int32_t c = 0; c < count_; ++c) appliedTypeVolume_[size_t(c)] = TypeVolume(records_[size_t(c)].Type);
}

void TDSound::StopAllIfDisabled(bool enabled) {
  if (enabled) return;
  for (int32_t c = 0; c < count_; ++c) Stop(c);
}

void TDSound::SaveState(TStream* stream) {
  if (!stream) return;
  uint8_t bytes[TDSoundRecord::kSize];
  for (int32_t c = 0; c < count_; ++c) {
    auto& record = records_[size_t(c)];
    // Volume and state are refreshed from the live channel before the record is written, one
    // fixed-size record per channel.
    record.Volume = GetVolume(c);
    record.State = static_cast<uint8_t>(GetState(c));
    record.Write(bytes);
    stream->WriteBuffer(bytes, sizeof bytes);
  }
}

void TDSound::LoadState(TStream* stream) {
  if (!stream) return;
  // The stream is read as count_ records of kSize bytes, the layout SaveState writes.
  ClearAllChannels();
  uint8_t bytes[TDSoundRecord::kSize];
  for (int32_t c = 0; c < count_; ++c) {
    // A state that ends early restores the channels read so far.
    if (stream->Read(bytes, sizeof bytes) != sizeof bytes) return;
    TDSoundRecord saved;
    saved.Read(bytes);
    if (saved.FromStream) continue;  // sounds of animations are not restored
    if (saved.FileName.empty()) continue;
    // The channel is reloaded from the saved record, which the load itself
    // does not overwrite.
    if (!Load(c, saved.FileName, saved.Type, true, 0)) continue;
    // Load was given value 0; the saved volume, extra value and type are then set on the reloaded
    // channel.
    SetVolume(c, saved.Volume);
    SetExtra(c, saved.Extra);
    SetType(c, saved.Type);
    if (saved.State == kChannelPlaying) {
      // A one-shot sound resumes only when it is longer than kLongWaveBytes, and, like a looped
      // sound, from its start rather than where it was.
      if (IsLongWave(waves_[size_t(c)].get())) Play(c, false, 0);
    } else if (saved.State == kChannelLoopPlaying) {
      Play(c, true, 0);
    }
  }
}

bool TDSound::IsLongWave(const TDDSDWaveData* wave) {
  // A null wave counts as short.
  return wave && wave->Size() > kLongWaveBytes;
}

}  // namespace kiv
