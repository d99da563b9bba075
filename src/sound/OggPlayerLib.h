// The software mixer of the streamed channels: one slot per channel, each
// empty or holding a stream decoder. On every fill request of the streaming
// buffer every assigned decoder decodes its next half, the halves are added
// sample by sample with clamping, and the result is left in one half of the
// mixer's own buffer for the streamed channels to copy out. The per-slot
// calls are forwarded to the decoders.
//
// Mixing runs on the sound device's notification thread (one mix at a
// time); slots are changed from the window's thread. A mix reads the slots
// from one table that no change alters: a change publishes a new table and
// then blocks until a mix that may still read the old one has ended, so a
// decoder that leaves its slot is no longer used once the change returns,
// and one mix never sees a half-made change. A mix takes no lock of the
// mixer and never waits for a slot change; it reads each decoder's half
// under that decoder's own lock. The per-slot forwards take no lock: they
// rely on the decoders' own locks.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kiv {

class TOggData;

class TOggPlayer {
 public:
  // The equaliser's bands per slot.
  static constexpr int32_t kBands = 256;
  // Answers the streaming buffer's play cursor and its size, both in bytes
  // (size 0 when there is no buffer).
  using TPositionQuery = std::function<void(uint32_t& playCursor, uint32_t& bufferSize)>;

  // Count empty slots and a silent mix buffer of BufferSize bytes.
  TOggPlayer(size_t bufferSize, int32_t count);
  ~TOggPlayer() = default;
  TOggPlayer(const TOggPlayer&) = delete;
  TOggPlayer& operator=(const TOggPlayer&) = delete;

  // Empties every slot and, once a running mix has ended, silences the mix
  // buffer (meant for before the stream mixes).
  void Clear();
  // Places Decoder into Slot after removing it from any slot that holds it;
  // nullptr empties the slot. Waits for a running mix to end. A slot outside
  // the slot count is ignored.
  void SetChannel(int32_t slot, TOggData* decoder);
  void ClearChannel(int32_t slot) { SetChannel(slot, nullptr); }
  // Exchanges two slots; waits for a running mix to end.
  void SwapChannels(int32_t a, int32_t b);

  // Mixes into the other half of the mix buffer; answers the bytes mixed.
  int32_t MixNextHalf();
  // The half mixed last.
  const uint8_t* GetMixBuffer() const { return mix_.data() + currentHalf_.load(std::memory_order_relaxed); }
  // Lets every assigned decoder decode its next half and writes the clamped
  // sum of those that produced sound as Count bytes (whole stereo frames;
  // a partial frame at the end is silence) into Buffer. Answers Count.
  int32_t Mix(uint8_t* buffer, size_t count);

  void SetPositionQuery(TPositionQuery query) { positionQuery_ = std::move(query); }
  // True while a mix runs.
  bool IsBusy() const { return busy_.load(std::memory_order_acquire); }
  // When the sound of the last mix starts to be heard (milliseconds of the
  // engine clock): the mix's start less the part of the current half that
  // has already played.
  int64_t MixStartTime() const { return mixStartTime_.load(std::memory_order_relaxed); }
  int32_t Count() const { return static_cast<int32_t>(slots_->size()); }
  size_t BufferSize() const { return mix_.size(); }
  // The decoder in Slot; nullptr for an empty slot or one outside the count.
  TOggData* Channel(int32_t slot) const;

  // Per-slot forwards to the decoder; an empty slot does nothing and
  // readers answer the value in brackets.
  void SetVolume(int32_t slot, double level, double fadeSeconds);
  void SeekTime(int32_t slot, double seconds);
  double GetDecodeTime(int32_t slot);           // [0]
  double GetPlayTime(int32_t slot);             // [0]
  int32_t GetState(int32_t slot);               // [0]
  int32_t GetMixState(int32_t slot);            // [0]
  double GetLevel(int32_t slot, int32_t side);  // [0]
  void Play(int32_t slot, bool loop);
  void Stop(int32_t slot);
  void Pause(int32_t slot);
  void SetTypeFactor(int32_t slot, double f);
  float GetBandGain(int32_t slot, int32_t band);  // [1.0]
  void SetBandGain(int32_t slot, int32_t band, float gain, float fadeSeconds);
  void SetBandGainNow(int32_t slot, int32_t band, float gain);
  // Every band at once ([1.0] each for an empty slot).
  void GetBandGains(int32_t slot, std::array<float, kBands>& gains);
  void SetBandGainsNow(int32_t slot, const std::array<float, kBands>& gains);
  void SetEqualizer4(int32_t slot, float fadeSeconds, float p0, float p1, float p2, float p3);
  void SetEqualizer8(int32_t slot, float fadeSeconds, const std::array<float, 8>& points);
  void SkipSilence(int32_t slot, double threshold);
  double GetTargetLevel(int32_t slot);  // [1.0]

 private:
  std::atomic<bool> busy_{false};
  std::atomic<int64_t> mixStartTime_{0};
  std::vector<uint8_t> mix_;
  std::atomic<size_t> currentHalf_{0};
  size_t previousHalf_ = 0;
  TPositionQuery positionQuery_;
  using TSlots = std::vector<TOggData*>;  // decoders not owned
  // Makes Next the table that mixes read, waits until no mix can still read
  // the one before and then frees that. Callers hold changeLock_.
  void Publish(std::unique_ptr<TSlots> next);

  // The window thread's table; the one published to the mixes.
  std::unique_ptr<TSlots> slots_;
  std::atomic<const TSlots*> published_{nullptr};
  // One change at a time.
  std::mutex changeLock_;
  // The running sums of one mix, kept between mixes so that a mix
  // allocates nothing.
  std::vector<int32_t> sums_;
};

}  // namespace kiv
