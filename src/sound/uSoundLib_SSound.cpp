// The streamed channels: sixteen stream decoders mixed in software into one
// looping streaming buffer on the device's last channel. The buffer's fill
// event runs on its notification thread and only mixes; everything else
// runs on the window's thread.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/PackLib.h"
#include "foundation/uMisc_Stream.h"
#include "sound/OggData.h"
#include "sound/OggPlayerLib.h"
#include "sound/SoundFormat.h"
#include "sound/ddsd7.h"
#include "sound/uSoundLib.h"

namespace kiv {

namespace {

// Rounds seconds to whole milliseconds and clamps before the cast so it cannot overflow: 1.2346 s
// gives 1235.
int32_t RoundMs(double seconds) {
  const double ms = std::nearbyint(seconds * 1000.0);
  return static_cast<int32_t>(std::clamp(ms, double{INT32_MIN}, double{INT32_MAX}));
}

}  // namespace

int32_t TSSound::ClampStreamLength(int64_t length) {
  // Clamped to the limits, then cut down to a multiple of 1024: 70000 within the limits becomes
  // 69632.
  return static_cast<int32_t>(std::clamp<int64_t>(length, kMinStreamLength, kMaxStreamLength) / 1024 * 1024);
}

TSSound::TSSound() {
  typeVolumes_.fill(255);
}

TSSound::TSSound(TDDSD7* component, int32_t bufferSize, int32_t count)
    : component_(component), count_(std::max(count, 0)), bufferSize_(ClampStreamLength(bufferSize)) {
  const auto n = size_t(count_);
  records_.resize(n);
  // The stream plays on the device's last channel, the one TDSound leaves out of its own count; -1
  // when there is none.
  streamChannel_ =
      component && component->ChannelCount > 0 ? static_cast<int32_t>(component->ChannelCount) - 1 : -1;
  player_ = std::make_unique<TOggPlayer>(size_t(bufferSize_), count_);
  // The mixer learns how far output has played by asking for the buffer's play cursor through
  // GetStreamPosition.
  player_->SetPositionQuery([this](uint32_t& play, uint32_t& size) { GetStreamPosition(play, size); });
  // The primary format gets the same 44100 Hz, 16-bit arguments as the stream buffer below.
  if (component_) component_->SetPrimaryFormat(44100, 16, true);
  if (component_ && component_->Initialized()) {
    wave_ = TDDSDWaveData::CreateStream(component_, 44100, 16, true, uint32_t(bufferSize_));
    const std::vector<uint8_t> silence(size_t(bufferSize_), 0);
    // The buffer starts as silence, so the first pass round the loop plays nothing until fills
    // replace it.
    wave_->Write(silence.data(), 0, uint32_t(bufferSize_));
    wave_->SetFillEvent([this](TDDSDGenWave* sender, TDDSDChannel* channel, uint32_t offset, uint32_t count) {
      FillStreamBuffer(sender, channel, offset, count);
    });
  }
  decoders_.resize(n);
  for (int32_t c = 0; c < count_; ++c) {
    // Each decoder gets its own buffer of bufferSize_ bytes and is registered with the mixer under
    // its channel number.
    decoders_[size_t(c)] = std::make_unique<TOggData>(size_t(bufferSize_));
    player_->SetChannel(c, decoders_[size_t(c)].get());
  }
  typeVolumes_.fill(255);
  // Every channel starts at full type factor and full volume with no fade before output starts;
  // ClearAllChannels then pauses and resets each decoder.
  SetTypeFactorAll(255);
  for (int32_t c = 0; c < count_; ++c) SetVolume(c, 255, 0);
  SetStreamEnabled(true);
  ClearAllChannels();
}

TSSound::~TSSound() {
  // The stream channel is stopped, and detached only if it still holds this buffer.
  if (component_ && wave_ && streamChannel_ >= 0 && component_->Initialized()) {
    if (TDDSDChannel* channel = component_->GetChannel(streamChannel_)) {
      channel->Stop();
      if (channel->WaveData() == wave_.get()) channel->SetWaveData(nullptr);
    }
  }
  // The notification thread ends with the wave, before the mixer and the
  // decoders it mixes go.
  wave_.reset();
  player_.reset();
  decoders_.clear();
}

void TSSound::SetStreamEnabled(bool on) {
  // The flag changes even when the device part below returns early, so FillStreamBuffer follows it
  // either way.
  enabled_.store(on, std::memory_order_release);
  if (!component_ || !wave_ || !component_->Initialized()) return;
  TDDSDChannel* channel = component_->GetChannel(streamChannel_);
  if (!channel) return;
  // The channel is stopped before its wave is changed or restarted.
  if (channel->GetStatus() != 0) channel->Stop();
  if (!on) {
    channel->SetWaveData(nullptr);
    return;
  }
  // Only a buffer that is not attached is cleared; re-enabling while attached keeps the buffer's
  // data.
  if (channel->WaveData() != wave_.get()) {
    // Whatever the buffer held when output stopped is old: it starts again
    // from silence, and the fills bring the channels' sound.
    const std::vector<uint8_t> silence(size_t(bufferSize_), 0);
    wave_->Write(silence.data(), 0, uint32_t(bufferSize_));
    channel->SetWaveData(wave_.get());
  }
  // Restarted as a loop only when stopped.
  if (channel->GetStatus() == 0) channel->PlayLoop();
}

void TSSound::FillStreamBuffer(TDDSDGenWave* wave, TDDSDChannel* channel, uint32_t offset, uint32_t count) {
  if (!channel || !wave || !player_) return;
  if (StreamEnabled()) {
    // The mixer produces its next half; a negative result counts as nothing mixed, and no more
    // than count bytes are written.
    const uint32_t mixed = static_cast<uint32_t>(std::max(player_->MixNextHalf(), 0));
    wave->Write(player_->GetMixBuffer(), offset, std::min(count, mixed));
  } else {
    // With output disabled the region gets silence instead of a mix.
    const std::vector<uint8_t> silence(count, 0);
    wave->Write(silence.data(), offset, count);
  }
}

void TSSound::GetStreamPosition(uint32_t& playCursor, uint32_t& bufferSize) const {
  // Both values are zero when there is no buffer.
  playCursor = 0;
  bufferSize = 0;
  if (!wave_ || !wave_->Buffer()) return;
  uint32_t write = 0;
  wave_->Buffer()->GetCurrentPosition(&playCursor, &write);
  bufferSize = wave_->Size();
}

bool TSSound::Open(int32_t channel, const std::string& fileName, int32_t type, bool force, int32_t value) {
  if (!Valid(channel)) return false;
  auto& record = records_[size_t(channel)];
  const std::string resolved = ResolveDataFileName(fileName);
  if (resolved.empty()) {
    // An unresolvable name empties the channel and keeps the name as given; it fails below unless,
    // unforced, that kept name equals the empty resolved one.
    ClearChannel(channel);
    record.FileName = fileName.substr(0, kRecordNameMax);
  }
  // Unlike TDSound::Load, an already open file also keeps its old type and value.
  if (!force && record.FileName == resolved.substr(0, kRecordNameMax)) return true;
  if (resolved.empty()) return false;
  auto stream = OpenDataFileStream(resolved);
  if (!stream) return false;
  // A failed open leaves the record as it was.
  if (!decoders_[size_t(channel)]->Open(std::move(stream))) return false;
  // The channel holds the file all the same; it stays silent.
  if (!decoders_[size_t(channel)]->Playable()) ReportUnplayableSound(resolved);
  record.FileName = resolved.substr(0, kRecordNameMax);
  // Type and value keep only their low 8 bits, so 0x105 becomes 5; the type is not clamped to the
  // table here.
  record.Type = type & 0xFF;
  record.Value = value & 0xFF;
  return true;
}

void TSSound::Play(int32_t channel, bool loop) {
  if (!Valid(channel)) return;
  // The type volume is applied at each start.
  SetTypeVolumeApplied(channel, TypeVolume(records_[size_t(channel)].Type));
  player_->Play(channel, loop);
}

void TSSound::Stop(int32_t channel) {
  if (Valid(channel)) player_->Stop(channel);
}

void TSSound::Pause(int32_t channel) {
  if (Valid(channel)) player_->Pause(channel);
}

void TSSound::SetVolume(int32_t channel, int32_t volume, int32_t fadeMs) {
  if (!Valid(channel)) return;
  auto& record = records_[size_t(channel)];
  SetTypeVolumeApplied(channel, TypeVolume(record.Type));
  record.Volume = std::clamp(volume, 0, 255);
  record.FadeMs = std::max(fadeMs, 0);
  // Volume and fade go to the player as a fraction and as seconds: 128 with 500 ms gives about
  // 0.502 over 0.5 s.
  player_->SetVolume(channel, record.Volume / 255.0, record.FadeMs / 1000.0);
}

int32_t TSSound::GetVolume(int32_t channel) const {
  if (!Valid(channel)) return 255;
  // The player's target level goes back to 0..255: 0.5 gives 127.5, rounded to 128.
  return static_cast<int32_t>(std::nearbyint(player_->GetTargetLevel(channel) * 255.0));
}

void TSSound::Seek(int32_t channel, int32_t ms) {
  if (!Valid(channel)) return;
  records_[size_t(channel)].SeekMs = ms;
  // The record keeps the milliseconds as given; a negative time seeks to 0.
  player_->SeekTime(channel, std::max(ms, 0) / 1000.0);
}

void TSSound::SetSilenceSkip(int32_t channel, int32_t threshold) {
  if (!Valid(channel)) return;
  records_[size_t(channel)].SilenceThreshold = threshold;
  // A threshold below 1 is recorded but not sent to the player.
  if (threshold >= 1) player_->SkipSilence(channel, threshold);
}

void TSSound::SetType(int32_t channel, int32_t type) {
  if (Valid(channel)) records_[size_t(channel)].Type = std::clamp(type, 0, kTypeTableSize - 1);
}

int32_t TSSound::GetType(int32_t channel) const {
  // An invalid channel reports the BGM type.
  return Valid(channel) ? records_[size_t(channel)].Type : kSoundTypeBGM;
}

void TSSound::SetAGC(int32_t channel, int32_t gain, int32_t rate, int32_t ceiling, int32_t threshold) {
  if (!Valid(channel)) return;
  auto& record = records_[size_t(channel)];
  TOggData* decoder = decoders_[size_t(channel)].get();
  // Any zero parameter turns AGC off and zeroes all four stored values, so a restored record also
  // stays off.
  if (gain == 0 || rate == 0 || ceiling == 0 || threshold == 0) {
    decoder->SetAGCLevel(0);
    record.AGCGain = record.AGCRate = record.AGCCeiling = record.AGCThreshold = 0;
    return;
  }
  // Ceiling and threshold go from 0..255 to 0..30000 (128 gives 15059), the gain to a fraction of
  // 1, and the rate is divided by 1000.
  decoder->SetAGC(static_cast<int32_t>(std::nearbyint(ceiling / 255.0 * 30000.0)),
                  static_cast<int32_t>(std::nearbyint(threshold / 255.0 * 30000.0)),
                  static_cast<float>(gain / 255.0), static_cast<float>(rate / 1000.0));
  record.AGCGain = gain;
  record.AGCRate = rate;
  record.AGCCeiling = ceiling;
  record.AGCThreshold = threshold;
}

void TSSound::ApplyAGC(int32_t channel, const TSSoundRecord& record) {
  SetAGC(channel, record.AGCGain, record.AGCRate, record.AGCCeiling, record.AGCThreshold);
}

void TSSound::SetEqualizer4(int32_t channel, int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t fadeMs) {
  if (!Valid(channel)) return;
  // Points go as fractions of 255 and the fade in seconds; the record keeps no equalizer.
  player_->SetEqualizer4(channel, static_cast<float>(fadeMs / 1000.0), p0 / 255.0f, p1 / 255.0f, p2 / 255.0f,
                         p3 / 255.0f);
}

void TSSound::SetEqualizer8(int32_t channel, const std::array<int32_t, 8>& points, int32_t fadeMs) {
  if (!Valid(channel)) return;
  std::array<float, 8> p;
  // Same scaling as SetEqualizer4, for eight points.
  for (size_t i = 0; i < 8; ++i) p[i] = points[i] / 255.0f;
  player_->SetEqualizer8(channel, static_cast<float>(fadeMs / 1000.0), p);
}

int32_t TSSound::GetState(int32_t channel) const {
  return Valid(channel) ? player_->GetState(channel) : kChannelNoFile;
}

int32_t TSSound::GetMixState(int32_t channel) const {
  return Valid(channel) ? player_->GetMixState(channel) : kChannelNoFile;
}

double TSSound::GetLevel(int32_t channel, int32_t side) const {
  return Valid(channel) ? player_->GetLevel(channel, side) : 0.0;
}

int32_t TSSound::GetPositionMs(int32_t channel) const {
  return Valid(channel) ? RoundMs(player_->GetPlayTime(channel)) : 0;
}

int32_t TSSound::GetDecodeTimeMs(int32_t channel) const {
  return Valid(channel) ? RoundMs(player_->GetDecodeTime(channel)) : 0;
}

int32_t TSSound::GetLengthMs(int32_t channel) const {
  return Valid(channel) ? RoundMs(decoders_[size_t(channel)]->TotalTime()) : 0;
}

std::string TSSound::GetFileName(int32_t channel) const {
  return Valid(channel) ? records_[size_t(channel)].FileName : std::string();
}

void TSSound::SetTypeVolumeApplied(int32_t channel, int32_t volume) {
  // The factor is the clamped volume over 255.
  if (Valid(channel)) player_->SetTypeFactor(channel, std::clamp(volume, 0, 255) / 255.0);
}

void TSSound::SetTypeFactorAll(int32_t volume) {
  for (int32_t c = 0; c < count_; ++c) SetTypeVolumeApplied(c, volume);
}

void TSSound::RefreshTypeVolumes() {
  for (int32_t c = 0; c < count_; ++c) SetTypeVolumeApplied(c, TypeVolume(records_[size_t(c)].Type));
}

void TSSound::SetTypeVolume(int32_t type, int32_t volume) {
  if (type >= 0 && type < kTypeTableSize) typeVolumes_[size_t(type)] = std::clamp(volume, 0, 255);
}

int32_t TSSound::TypeVolume(int32_t type) const {
  return typeVolumes_[size_t(SoundTypeIndex(type))];
}

void TSSound::ClearChannel(int32_t channel) {
  if (!Valid(channel)) return;
  // The channel is paused, its decoder reset, and its volume, equalizer and AGC set back to
  // neutral; its type and value stay.
  Pause(channel);
  decoders_[size_t(channel)]->Reset();
  SetVolume(channel, 255, 0);
  SetEqualizer4(channel, 255, 255, 255, 255, 0);
  SetAGC(channel, 0, 0, 0, 0);
  auto& record = records_[size_t(channel)];
  record.FileName.clear();
  record.State = kChannelNoFile;
  // Band gains of 1 leave every band unchanged.
  record.BandGains.fill(1.0f);
}

void TSSound::ClearAllChannels() {
  for (int32_t c = 0; c < count_; ++c) ClearChannel(c);
}

void TSSound::SwapChannels(int32_t a, int32_t b) {
  if (!Valid(a) || !Valid(b) || a == b) return;
  // Record, decoder and player state move together so each stays under the same number.
  std::swap(records_[size_t(a)], records_[size_t(b)]);
  std::swap(decoders_[size_t(a)], decoders_[size_t(b)]);
  player_->SwapChannels(a, b);
}

// SaveState and RestoreChannel copy whole band gain arrays between record and player.
static_assert(TSSoundRecord::kBands == TOggPlayer::kBands);

void TSSound::SaveState(TStream* stream) {
  if (!stream) return;
  uint8_t bytes[TSSoundRecord::kSize];
  for (int32_t c = 0; c < count_; ++c) {
    auto& record = records_[size_t(c)];
    record.Volume = GetVolume(c);
    record.State = static_cast<uint8_t>(GetState(c));
    // The saved position is the decode time, not the play time.
    record.Position = static_cast<float>(player_->GetDecodeTime(c));
    player_->GetBandGains(c, record.BandGains);
    record.Write(bytes);
    stream->WriteBuffer(bytes, sizeof bytes);
  }
}

void TSSound::RestoreChannel(int32_t channel, const TSSoundRecord& saved) {
  auto& record = records_[size_t(channel)];
  // Open's result is not checked: the calls below run even when the file did not open.
  Open(channel, saved.FileName, saved.Type, true, 0);
  record.Value = 0;
  // Seconds back to milliseconds: 12.3456 s seeks to 12346 ms.
  Seek(channel, static_cast<int32_t>(std::nearbyint(saved.Position * 1000.0)));
  // Volume drops to 0 at once, then fades up to the saved level over two seconds.
  SetVolume(channel, 0, 0);
  SetVolume(channel, saved.Volume, 2000);
  ApplyAGC(channel, saved);
  // Band gains take their saved values at once, without a fade.
  player_->SetBandGainsNow(channel, saved.BandGains);
  if (saved.State == kChannelPlaying)
    Play(channel, false);
  else if (saved.State == kChannelLoopPlaying)
    Play(channel, true);
}

void TSSound::LoadState(TStream* stream) {
  if (!stream) return;
  ClearAllChannels();
  uint8_t bytes[TSSoundRecord::kSize];
  for (int32_t c = 0; c < count_; ++c) {
    // A state that ends early restores the channels read so far.
    if (stream->Read(bytes, sizeof bytes) != sizeof bytes) return;
    TSSoundRecord saved;
    saved.Read(bytes);
    auto& record = records_[size_t(c)];
    // The whole record is kept even for an empty channel, then volume and AGC are applied with no
    // fade.
    record = saved;
    SetVolume(c, saved.Volume, 0);
    ApplyAGC(c, saved);
    // Channels saved with no file stop here.
    if (saved.State == kChannelNoFile) continue;
    try {
      RestoreChannel(c, saved);
    } catch (const EOggError&) {
      // A file the decoder library refuses leaves this channel silent; the
      // channels after it are still restored.
    }
  }
}

}  // namespace kiv
