// Byte-pair compression and expansion against zlib's deflate (level 1) and
// inflate on the same text-like and image-like data, in MB/s; and the
// compressor against the one it replaced.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BytePairBefore.h"
#include "PeerRatio.h"
#include "foundation/uMisc_BytePair.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kDataSize = 1 << 20;

// Script-like Shift-JIS text: commands, labels and message lines.
Bytes TextLike() {
  static const char* pieces[] = {"\\go,\"@@top\",\"StartUp.s\"\r\n",
                                 "msg.text,\"",
                                 "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd",
                                 "\x81\x41",
                                 "\",0\r\n",
                                 "\\wait,500\r\n",
                                 "img.l,\"bg01.png\",0,0\r\n",
                                 "@@label_",
                                 "\\if,$flag==1,\"@@next\"\r\n",
                                 "snd.play,\"bgm01.ogg\"\r\n"};
  std::mt19937 random(3);
  Bytes out;
  while (out.size() < kDataSize) {
    const std::string piece = pieces[random() % 10];
    out.insert(out.end(), piece.begin(), piece.end());
    if (random() % 4 == 0) out.push_back(static_cast<uint8_t>('0' + random() % 10));
  }
  out.resize(kDataSize);
  return out;
}

// 32-bit pixels: smooth gradients with a little noise and flat areas.
Bytes ImageLike() {
  std::mt19937 random(5);
  Bytes out;
  const int width = 512;
  for (size_t i = 0; out.size() < kDataSize; ++i) {
    const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
    const bool flat = (x / 64 + y / 64) % 3 == 0;
    const int noise = flat ? 0 : static_cast<int>(random() % 3);
    out.push_back(static_cast<uint8_t>(flat ? 0x20 : x / 2 + noise));
    out.push_back(static_cast<uint8_t>(flat ? 0x40 : y / 2 + noise));
    out.push_back(static_cast<uint8_t>(flat ? 0x60 : (x + y) / 4));
    out.push_back(0xFF);
  }
  out.resize(kDataSize);
  return out;
}

Bytes Data(int kind) {
  return kind == 0 ? TextLike() : ImageLike();
}

Bytes Deflate(const Bytes& data) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  compress2(out.data(), &size, data.data(), data.size(), 1);
  out.resize(size);
  return out;
}

Bytes BytePairCompress(const Bytes& data) {
  return kiv::BytePairPackStream(std::make_unique<kiv::TMemoryStream>(data), false)->Bytes();
}

void BM_BytePairCompress_vs_deflate1(benchmark::State& state) {
  const Bytes data = Data(static_cast<int>(state.range(0)));
  kiv::bench::TPeerRatio ratio;
  size_t ours = 0, peer = 0;
  for (auto _ : state) {
    // One thread each: deflate has no threads of its own.
    ratio.TimeOurs([&] {
      ours = static_cast<size_t>(kiv::BytePairCompressBytesOnOneThread(data.data(), data.size())->Size());
    });
    ratio.TimePeer([&] { peer = Deflate(data).size(); });
  }
  ratio.Report(state, static_cast<double>(data.size()), 1e6, "MBps", "zlib1");
  state.counters["ours_size%"] = 100.0 * static_cast<double>(ours) / static_cast<double>(data.size());
  state.counters["zlib1_size%"] = 100.0 * static_cast<double>(peer) / static_cast<double>(data.size());
  state.SetLabel(state.range(0) == 0 ? "text" : "image");
}

// Against the compressor that rewrote the whole block per replacement; both
// write the same bytes, so the sizes are reported to show it.
void BM_BytePairCompress_vs_before(benchmark::State& state) {
  const Bytes data = Data(static_cast<int>(state.range(0)));
  const auto sizes = kiv::bench::byte_pair_before::CompareWithBefore(state, data);
  state.counters["ours_size%"] = 100.0 * static_cast<double>(sizes.ours) / static_cast<double>(data.size());
  state.counters["before_size%"] =
      100.0 * static_cast<double>(sizes.before) / static_cast<double>(data.size());
  state.SetLabel(state.range(0) == 0 ? "text" : "image");
}

// The compressor sharing a source among threads against one thread, by the
// wall clock, the fastest run of each (the calling thread's processor time
// leaves the workers out, and on a loaded machine they wait for a
// processor); both write the same bytes.
void BM_BytePairCompressThreads_vs_oneThread(benchmark::State& state) {
  const Bytes data = Data(static_cast<int>(state.range(0)));
  double threads = 1e9, one = 1e9;
  for (auto _ : state) {
    threads = std::min(threads, kiv::bench::WallSecondsOf([&] {
                         benchmark::DoNotOptimize(kiv::BytePairCompressBytes(data.data(), data.size()));
                       }));
    one =
        std::min(one, kiv::bench::WallSecondsOf([&] {
                   benchmark::DoNotOptimize(kiv::BytePairCompressBytesOnOneThread(data.data(), data.size()));
                 }));
  }
  const double total = static_cast<double>(data.size());
  state.counters["threads_wall_MBps"] = total / threads / 1e6;
  state.counters["one_thread_wall_MBps"] = total / one / 1e6;
  state.counters["threads/one"] = one / threads;
  state.SetLabel(state.range(0) == 0 ? "text" : "image");
}

void BM_BytePairExpand_vs_inflate(benchmark::State& state) {
  const Bytes data = Data(static_cast<int>(state.range(0)));
  const Bytes packed = BytePairCompress(data);
  const Bytes deflated = Deflate(data);
  Bytes inflated(data.size());
  kiv::bench::TPeerRatio ratio;
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      auto out = kiv::BytePairPackStream(std::make_unique<kiv::TMemoryStream>(packed), true);
      benchmark::DoNotOptimize(out->Memory());
    });
    ratio.TimePeer([&] {
      uLongf size = inflated.size();
      uncompress(inflated.data(), &size, deflated.data(), deflated.size());
      benchmark::DoNotOptimize(inflated.data());
    });
  }
  // Rates are of expanded bytes, the work both sides deliver.
  ratio.Report(state, static_cast<double>(data.size()), 1e6, "MBps", "zlib");
  state.SetLabel(state.range(0) == 0 ? "text" : "image");
}

}  // namespace

BENCHMARK(BM_BytePairCompress_vs_deflate1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytePairCompress_vs_before)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytePairCompressThreads_vs_oneThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytePairExpand_vs_inflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
