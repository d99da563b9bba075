// Whole WAVE files of arbitrary bytes through the WAVE loader, from a memory
// stream and from a stream that is not one: both read the same sound, and a
// sound is whole stereo 16-bit frames within the loader's cap.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "foundation/uMisc_Stream.h"
#include "sound/uWaveLoader.h"

namespace {

// A stream over the same bytes that is not a memory stream.
class PlainStream : public kiv::TStream {
 public:
  PlainStream(const uint8_t* data, size_t size) : inner_(data, size) {}
  size_t Read(void* buffer, size_t count) override { return inner_.Read(buffer, count); }
  size_t Write(const void* buffer, size_t count) override { return inner_.Write(buffer, count); }
  int64_t Seek(int64_t offset, kiv::TSeekOrigin origin) override { return inner_.Seek(offset, origin); }
  int64_t Position() const override { return inner_.Position(); }
  int64_t Size() const override { return inner_.Size(); }
  bool SetSize(int64_t size) override { return inner_.SetSize(size); }

 private:
  kiv::TMemoryStream inner_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kiv::fuzz::Check;
  kiv::TMemoryStream memory(data, size);
  PlainStream plain(data, size);
  const auto a = kiv::LoadWaveFile(&memory);
  const auto b = kiv::LoadWaveFile(&plain);
  Check(!a == !b);
  if (!a) return 0;
  Check(a->Size() > 0 && a->Size() % 4 == 0 && a->Size() <= kiv::kMaxWaveBytes);
  // Each source byte widens to at most 44.1 output bytes: 8-bit mono at
  // 4000 Hz, the lowest rate resampled, makes 11.025 stereo 16-bit frames a
  // byte (and the converter may round up by a frame).
  Check(a->Size() <= static_cast<int64_t>(size) * 441 / 10 + 8);
  Check(a->Size() == b->Size() && std::memcmp(a->Memory(), b->Memory(), static_cast<size_t>(a->Size())) == 0);
  return 0;
}
