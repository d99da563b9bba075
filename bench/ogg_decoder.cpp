// The Ogg stream decoder against libvorbisfile alone: three minutes of
// 44.1 kHz stereo decoded through TOggData block by block (plain, with the
// equaliser, with the gain control, with both), and libvorbisfile decoding
// the same file into a bare buffer, in the same run. Goals: plain decoding
// within 1.2x of libvorbisfile's time ("ours/vorbisfile" at least 0.83);
// the equaliser and the gain control together adding at most 40 % on top
// (effects:3's ratio at least 1/1.4 of effects:0's). Both sides are timed
// by the thread's processor time, alternating within an iteration.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "PeerRatio.h"
#include "foundation/uMisc_Stream.h"
#include "sound/OggData.h"

namespace {

std::vector<uint8_t> MusicFile() {
  std::ifstream file(std::string(KIV_BUILD_DIR) + "/fixtures/ogg/music_3min.ogg", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), {});
}

struct TMemory {
  const std::vector<uint8_t>* bytes;
  size_t position = 0;
};

size_t MemoryRead(void* buffer, size_t size, size_t count, void* source) {
  auto* m = static_cast<TMemory*>(source);
  const size_t n = std::min(size * count, m->bytes->size() - m->position);
  std::memcpy(buffer, m->bytes->data() + m->position, n);
  m->position += n;
  return size ? n / size : 0;
}

int MemorySeek(void* source, ogg_int64_t offset, int origin) {
  auto* m = static_cast<TMemory*>(source);
  const int64_t base = origin == SEEK_CUR   ? static_cast<int64_t>(m->position)
                       : origin == SEEK_END ? static_cast<int64_t>(m->bytes->size())
                                            : 0;
  const int64_t target = base + offset;
  if (target < 0 || target > static_cast<int64_t>(m->bytes->size())) return -1;
  m->position = static_cast<size_t>(target);
  return 0;
}

long MemoryTell(void* source) {
  return static_cast<long>(static_cast<TMemory*>(source)->position);
}

// libvorbisfile alone: the whole file into a bare buffer.
size_t DecodeWithVorbisfile(const std::vector<uint8_t>& bytes, std::vector<char>& out) {
  TMemory memory{&bytes};
  OggVorbis_File file;
  const ov_callbacks callbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
  if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) return 0;
  size_t total = 0;
  int link = 0;
  long got;
  while ((got = ov_read(&file, out.data(), 65536, 0, 2, 1, &link)) > 0) total += static_cast<size_t>(got);
  ov_clear(&file);
  return total;
}

enum TEffects { kPlain = 0, kEqualizer = 1, kAGC = 2 };

size_t DecodeWithOggData(const std::vector<uint8_t>& bytes, int effects, std::vector<uint8_t>& block) {
  kiv::TOggData ogg(131072);
  ogg.Open(std::make_unique<kiv::TMemoryStream>(bytes));
  if (effects & kEqualizer) ogg.SetEqualizer4(0, 1.0f, 0.6f, 0.8f, 1.0f);
  if (effects & kAGC) ogg.SetAGCLevel(1.0);
  ogg.Play(false);
  size_t total = 0;
  while (ogg.GetState() == 2) total += static_cast<size_t>(ogg.DecodeBlock(block.data(), block.size(), 0));
  return total;
}

void BM_OggDecode(benchmark::State& state) {
  if (!kiv::VorbisDllLoaded() && !kiv::LoadVorbisDll("DLL\\wuvorbis.dll")) {
    state.SkipWithError("no DLL/wuvorbis.so");
    return;
  }
  const auto bytes = MusicFile();
  if (bytes.empty()) {
    state.SkipWithError("no music_3min.ogg fixture");
    return;
  }
  std::vector<char> bare(65536);
  std::vector<uint8_t> block(65536);
  kiv::bench::TPeerRatio ratio;
  size_t decoded = 0;
  for (auto _ : state) {
    ratio.TimeOurs([&] { decoded = DecodeWithOggData(bytes, static_cast<int>(state.range(0)), block); });
    ratio.TimePeer([&] { benchmark::DoNotOptimize(DecodeWithVorbisfile(bytes, bare)); });
  }
  ratio.Report(state, static_cast<double>(decoded), 1e6, "MB/s", "vorbisfile");
}
BENCHMARK(BM_OggDecode)
    ->ArgName("effects")
    ->Arg(kPlain)
    ->Arg(kEqualizer)
    ->Arg(kAGC)
    ->Arg(kEqualizer | kAGC)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
