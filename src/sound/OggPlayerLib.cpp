/*
 * Mixes the decoders assigned to slots into alternating halves of one byte buffer, and forwards
 * per-slot calls to those decoders. Each slot change copies the current table, edits the copy and
 * hands it to Publish. Publish swaps the atomic pointer that Mix reads and then waits on busy_,
 * which Mix sets before loading that pointer and clears, with a notify, when it ends. MixNextHalf
 * flips between the two halves, and GetMixBuffer then points at the half just mixed.
 */
#include "sound/OggPlayerLib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "sound/OggData.h"

namespace kiv {

namespace {

// Milliseconds of 44100 Hz 16-bit stereo sound per byte.
constexpr double kMsPerByte = 0.005668934;
// The clamp is symmetric, so the mix never writes -32768.
constexpr int32_t kSampleMax = 32767;

}  // namespace

// A negative count gives zero slots. The sums hold bufferSize / 4 samples, which is one half in
// whole frames: 8192 bytes make a 4096-byte half, which is 1024 frames or 2048 samples.
TOggPlayer::TOggPlayer(size_t bufferSize, int32_t count)
    : mix_(bufferSize, 0),
      slots_(std::make_unique<TSlots>(static_cast<size_t>(std::max(count, 0)), nullptr)) {
  // Publish needs a published table to replace, so the first table is published before Clear runs.
  published_.store(slots_.get());
  sums_.resize(bufferSize / 4);
  Clear();
}

void TOggPlayer::Publish(std::unique_ptr<TSlots> next) {
  published_.store(next.get(), std::memory_order_seq_cst);
  // A mix that set its busy flag before the table changed may hold the old
  // one; a mix that sets it later reads the new one.
  while (busy_.load(std::memory_order_seq_cst)) busy_.wait(true, std::memory_order_seq_cst);
  // The old table is freed only after the wait, when no mix can still hold a reference to it.
  slots_ = std::move(next);
}

void TOggPlayer::Clear() {
  std::lock_guard lock(changeLock_);
  // The new table keeps the old size, since no change alters the slot count after construction.
  Publish(std::make_unique<TSlots>(slots_->size(), nullptr));
  // The buffer is zeroed after Publish's wait, so a mix that began before the change is no longer
  // writing it.
  std::fill(mix_.begin(), mix_.end(), 0);
}

TOggData* TOggPlayer::Channel(int32_t slot) const {
  if (slot < 0 || slot >= Count()) return nullptr;
  // Reads the window thread's table, not the one published to mixes.
  return (*slots_)[static_cast<size_t>(slot)];
}

void TOggPlayer::SetChannel(int32_t slot, TOggData* decoder) {
  if (slot < 0 || slot >= Count()) return;
  std::lock_guard lock(changeLock_);
  auto next = std::make_unique<TSlots>(*slots_);
  // Stops one decoder from sitting in two slots and being decoded twice per mix. For example, with
  // decoder d in slot 1, SetChannel(3, d) empties slot 1 and fills slot 3.
  if (decoder) std::replace(next->begin(), next->end(), decoder, static_cast<TOggData*>(nullptr));
  (*next)[static_cast<size_t>(slot)] = decoder;
  Publish(std::move(next));
}

void TOggPlayer::SwapChannels(int32_t a, int32_t b) {
  if (a < 0 || a >= Count() || b < 0 || b >= Count()) return;
  std::lock_guard lock(changeLock_);
  auto next = std::make_unique<TSlots>(*slots_);
  std::swap((*next)[static_cast<size_t>(a)], (*next)[static_cast<size_t>(b)]);
  Publish(std::move(next));
}

int32_t TOggPlayer::MixNextHalf() {
  const size_t half = mix_.size() / 2;
  const size_t current = currentHalf_.load(std::memory_order_relaxed);
  previousHalf_ = current;
  // With an 8192-byte buffer, a current half at 0 makes the next one 4096, and 4096 makes it 0.
  const size_t next = current != 0 ? 0 : half;
  currentHalf_.store(next, std::memory_order_relaxed);
  return Mix(mix_.data() + next, half);
}

int32_t TOggPlayer::Mix(uint8_t* buffer, size_t count) {
  // How much of the half now playing has been heard already: the sound of
  // this mix starts to be heard that much earlier than a full half from now.
  uint32_t latency = 0;
  if (positionQuery_) {
    uint32_t cursor = 0;
    uint32_t size = 0;
    positionQuery_(cursor, size);
    // For a size of 8192 and a cursor of 6144, the cursor is 2048 bytes into its half, which gives
    // about 11.6 ms, rounded to 12. A size below 2 leaves the latency at 0 and avoids a modulo by
    // zero.
    if (size / 2 > 0) latency = static_cast<uint32_t>(std::lrint((cursor % (size / 2)) * kMsPerByte));
  }
  mixStartTime_.store(static_cast<int64_t>(platform::TimeGetTime()) - latency, std::memory_order_relaxed);

  // Setting busy_ before loading the table pairs with Publish's store-then-wait: either this mix
  // sees the new table, or Publish sees busy_ and waits.
  busy_.store(true, std::memory_order_seq_cst);
  const TSlots& slots = *published_.load(std::memory_order_seq_cst);

  // Only whole stereo frames are mixed. A count of 4095 gives 1023 frames, or 2046 samples, and
  // the 3 bytes left over are zeroed below.
  const size_t samples = count / 4 * 2;
  // The sums grow only when a count is larger than the constructor's half.
  if (sums_.size() < samples) sums_.resize(samples);
  int32_t* sums = sums_.data();
  std::fill(sums, sums + samples, 0);
  bool sounding = false;
  for (TOggData* decoder : slots) {
    // A decoder that produces nothing this half does not make the mix sound.
    if (!decoder || decoder->DecodeNextHalf(latency) <= 0) continue;
    // A decoder whose half is shorter than the mix adds silence after it.
    const size_t available = std::min(samples, (decoder->BufferSize() / 2) / 4 * 2);
    // The half is read under the decoder's lock: the window's thread may
    // stop, reset or reopen the decoder meanwhile, which clears its ring.
    decoder->Lock();
    const int16_t* in = decoder->GetHalfBuffer();
    for (size_t s = 0; s < available; ++s) sums[s] += in[s];
    decoder->Unlock();
    sounding = true;
  }

  auto* out = reinterpret_cast<int16_t*>(buffer);
  if (!sounding) {
    // With no decoder sounding, the whole buffer is silence.
    std::memset(buffer, 0, count);
  } else {
    for (size_t s = 0; s < samples; ++s) {
      out[s] = static_cast<int16_t>(std::clamp(sums[s], -kSampleMax, kSampleMax));
    }
    std::memset(buffer + samples * 2, 0, count - samples * 2);
  }

  busy_.store(false, std::memory_order_seq_cst);
  // Wakes a Publish that is waiting for this mix to end.
  busy_.notify_all();
  return static_cast<int32_t>(count);
}

void TOggPlayer::SetVolume(int32_t slot, double level, double fadeSeconds) {
  if (TOggData* d = Channel(slot)) d->SetVolume(level, fadeSeconds);
}

void TOggPlayer::SeekTime(int32_t slot, double seconds) {
  if (TOggData* d = Channel(slot)) d->SeekTime(seconds);
}

double TOggPlayer::GetDecodeTime(int32_t slot) {
  TOggData* d = Channel(slot);
  return d ? d->GetDecodeTime() : 0.0;
}

double TOggPlayer::GetPlayTime(int32_t slot) {
  TOggData* d = Channel(slot);
  return d ? d->GetPlayTime() : 0.0;
}

int32_t TOggPlayer::GetState(int32_t slot) {
  TOggData* d = Channel(slot);
  return d ? d->GetState() : 0;
}

int32_t TOggPlayer::GetMixState(int32_t slot) {
  TOggData* d = Channel(slot);
  return d ? d->GetMixState() : 0;
}

double TOggPlayer::GetLevel(int32_t slot, int32_t side) {
  TOggData* d = Channel(slot);
  return d ? d->GetLevel(side) : 0.0;
}

void TOggPlayer::Play(int32_t slot, bool loop) {
  if (TOggData* d = Channel(slot)) d->Play(loop);
}

void TOggPlayer::Stop(int32_t slot) {
  if (TOggData* d = Channel(slot)) d->Stop();
}

void TOggPlayer::Pause(int32_t slot) {
  if (TOggData* d = Channel(slot)) d->Pause();
}

void TOggPlayer::SetTypeFactor(int32_t slot, double f) {
  if (TOggData* d = Channel(slot)) d->SetTypeFactor(f);
}

float TOggPlayer::GetBandGain(int32_t slot, int32_t band) {
  TOggData* d = Channel(slot);
  return d ? d->GetBandGain(band) : 1.0f;
}

void TOggPlayer::SetBandGain(int32_t slot, int32_t band, float gain, float fadeSeconds) {
  if (TOggData* d = Channel(slot)) d->SetBandGain(band, gain, fadeSeconds);
}

void TOggPlayer::SetBandGainNow(int32_t slot, int32_t band, float gain) {
  if (TOggData* d = Channel(slot)) d->SetBandGainNow(band, gain);
}

// The band arrays pass straight through to the decoder, so both counts must match.
static_assert(TOggPlayer::kBands == TEqualizer::kBands);

void TOggPlayer::GetBandGains(int32_t slot, std::array<float, kBands>& gains) {
  if (TOggData* d = Channel(slot))
    d->GetBandGains(gains);
  else
    gains.fill(1.0f);
}

void TOggPlayer::SetBandGainsNow(int32_t slot, const std::array<float, kBands>& gains) {
  if (TOggData* d = Channel(slot)) d->SetBandGainsNow(gains);
}

void TOggPlayer::SetEqualizer4(int32_t slot, float fadeSeconds, float p0, float p1, float p2, float p3) {
  if (TOggData* d = Channel(slot)) d->SetEqualizer4(fadeSeconds, p0, p1, p2, p3);
}

void TOggPlayer::SetEqualizer8(int32_t slot, float fadeSeconds, const std::array<float, 8>& points) {
  if (TOggData* d = Channel(slot)) d->SetEqualizer8(fadeSeconds, points);
}

void TOggPlayer::SkipSilence(int32_t slot, double threshold) {
  if (TOggData* d = Channel(slot)) d->SkipSilence(threshold);
}

double TOggPlayer::GetTargetLevel(int32_t slot) {
  TOggData* d = Channel(slot);
  return d ? d->GetTargetLevel() : 1.0;
}

}  // namespace kiv
