// Reading data packs. ReadEntry of 64 KiB, 1 MiB and 8 MiB entries stored
// plain, compressed and scrambled (checksums checked, as the engine does by
// default), against the peer timed in the same loop doing the same kind of
// work on the same content with common tools: reading a file of its own and
// checking its Adler-32 (zlib), then for a compressed entry inflating the
// zlib-deflated bytes, for a scrambled one undoing a chained word XOR over
// them (ratio ours/peer). Then mounting 16 packs of 10 000 entries each
// with their ".hash" indexes, as a large game's start does, against reading
// the same index bytes with plain file reads and descrambling them with the
// same word XOR (ratio ours/peer). Times are the thread's processor time.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FilePackBuilder.h"
#include "PeerRatio.h"
#include "foundation/PackLib.h"
#include "foundation/uFilePack.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder for the packs, removed at exit.
struct TBenchDir {
  TBenchDir() {
    std::string pattern = (fs::temp_directory_path() / "kiv_bench_pack_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TBenchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::FILE* file = std::fopen((path_ / name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

 private:
  fs::path path_;
};

enum TKind { kPlain, kCompressed, kScrambled };
const char* const kKindNames[] = {"plain", "compressed", "scrambled"};
const size_t kSizes[] = {64 << 10, 1 << 20, 8 << 20};

// Text-like bytes: repetitive enough for byte-pair compression to matter.
std::string MakeBytes(size_t size) {
  static const char kWords[] = "the engine reads its data from numbered packs; ";
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = (state >> 28) == 0 ? static_cast<char>(state >> 8) : kWords[i % (sizeof kWords - 1)];
  }
  return bytes;
}

// One folder with a pack of every size and kind and a plain file of every
// size, made once.
struct TEntryFixture {
  TEntryFixture() {
    kiv::tools::TFilePackBuilder builder(kiv::kFilePackVersion30);
    builder.Begin(dir.Path() / "data0.pack");
    for (size_t size : kSizes) {
      std::string bytes = MakeBytes(size);
      for (int kind = kPlain; kind <= kScrambled; ++kind) {
        kiv::tools::TFilePackEntryFlags flags;
        flags.Compress = kind == kCompressed;
        flags.Scramble = kind == kScrambled;
        builder.Add(Name(size, kind), bytes.data(), bytes.size(), flags);
      }
      dir.Write(std::to_string(size) + ".bin", bytes);
      std::string deflated(compressBound(bytes.size()), '\0');
      uLongf deflatedSize = deflated.size();
      compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedSize,
                reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), Z_DEFAULT_COMPRESSION);
      deflated.resize(deflatedSize);
      dir.Write(std::to_string(size) + ".z", deflated);
    }
    builder.Finish(nullptr);
    pack = std::make_unique<kiv::TFilePack>((dir.Path() / "data0.pack").string(), true);
  }
  static std::string Name(size_t size, int kind) { return std::to_string(size) + kKindNames[kind]; }

  TBenchDir dir;
  std::unique_ptr<kiv::TFilePack> pack;
};

TEntryFixture& Entries() {
  static TEntryFixture fixture;
  return fixture;
}

// The peer's descrambler: every 8-byte word XORed with a key that a
// multiply-add step chains to the previous plain word. A tail of fewer than
// 8 bytes stays as it is.
void UnXorWords(void* buffer, size_t size) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  uint64_t key = 0x9E3779B97F4A7C15u ^ size;
  for (size_t i = 0; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    word ^= key;
    std::memcpy(bytes + i, &word, 8);
    key = (key + word) * 0x5851F42D4C957F2Du + 1;
  }
}

// Reads a whole file into Bytes (kept between reads, as a reader's buffer
// is) and checks its Adler-32 (zlib).
bool ReadChecked(const fs::path& path, void* bytes, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const bool ok = std::fread(bytes, 1, size, file) == size;
  std::fclose(file);
  benchmark::DoNotOptimize(adler32(1, static_cast<const Bytef*>(bytes), static_cast<uInt>(size)));
  return ok;
}

// The peer: the file of the entry's kind read and its Adler-32 computed,
// then the compressed bytes inflated, or the plain ones descrambled, into a
// memory stream of the entry's size.
std::unique_ptr<kiv::TMemoryStream> ReadPeer(const fs::path& folder, size_t size, int kind,
                                             std::vector<unsigned char>& deflated) {
  auto stream = std::make_unique<kiv::TMemoryStream>();
  stream->SetSize(static_cast<int64_t>(size));
  if (kind == kCompressed) {
    const fs::path path = folder / (std::to_string(size) + ".z");
    deflated.resize(static_cast<size_t>(fs::file_size(path)));
    if (!ReadChecked(path, deflated.data(), deflated.size())) return nullptr;
    uLongf got = size;
    if (uncompress(static_cast<Bytef*>(stream->Memory()), &got, deflated.data(), deflated.size()) != Z_OK ||
        got != size)
      return nullptr;
    return stream;
  }
  if (!ReadChecked(folder / (std::to_string(size) + ".bin"), stream->Memory(), size)) return nullptr;
  if (kind == kScrambled) UnXorWords(stream->Memory(), size);
  return stream;
}

void BM_ReadEntry_vs_Peer(benchmark::State& state) {
  const size_t size = kSizes[state.range(0)];
  const int kind = static_cast<int>(state.range(1));
  kiv::TFilePack& pack = *Entries().pack;
  const int32_t index = pack.IndexOf(TEntryFixture::Name(size, kind));
  std::vector<unsigned char> deflated;
  kiv::bench::TPeerRatio ratio;
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      std::unique_ptr<kiv::TMemoryStream> stream = pack.ReadEntry(index);
      if (!stream || static_cast<size_t>(stream->Size()) != size) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(stream->Memory());
    });
    ratio.TimePeer([&] {
      std::unique_ptr<kiv::TMemoryStream> stream = ReadPeer(Entries().dir.Path(), size, kind, deflated);
      if (!stream) state.SkipWithError("the peer's read failed");
      benchmark::DoNotOptimize(stream->Memory());
    });
  }
  ratio.Report(state, static_cast<double>(size), 1e6, "MBps", "peer");
  state.SetLabel(std::to_string(size >> 10) + " KiB " + kKindNames[kind]);
}
BENCHMARK(BM_ReadEntry_vs_Peer)
    ->ArgsProduct({{0, 1, 2}, {kPlain, kCompressed, kScrambled}})
    ->Unit(benchmark::kMicrosecond);

// 16 packs of 10 000 small entries, each with its ".hash" index.
struct TMountFixture {
  TMountFixture() {
    for (int slot = 0; slot < 16; ++slot) {
      const std::string stem = "data" + std::to_string(slot);
      kiv::tools::TFilePackBuilder builder(kiv::kFilePackVersion30);
      builder.Begin(dir.Path() / (stem + ".pack"));
      std::string bytes(200, 'x');
      for (int i = 0; i < 10000; ++i) {
        std::string name = "image\\chapter" + std::to_string(i / 100) + "\\cg" + std::to_string(i) + ".png";
        builder.Add(name, bytes.data(), bytes.size(), {});
      }
      fs::path hash = dir.Path() / (stem + ".hash");
      builder.Finish(&hash);
      // The index bytes a mount reads: the whole ".hash" file, and the
      // pack from the end of its last entry's data (index, name table and
      // footer).
      kiv::TFilePack pack((dir.Path() / (stem + ".pack")).string(), false);
      const kiv::TFilePackEntry& last = pack.Entry(pack.Count() - 1);
      const int64_t indexStart = static_cast<int64_t>(last.DataOffset + last.StoredSize);
      const int64_t packSize = static_cast<int64_t>(fs::file_size(dir.Path() / (stem + ".pack")));
      reads.push_back({hash, 0, static_cast<int64_t>(fs::file_size(hash))});
      reads.push_back({dir.Path() / (stem + ".pack"), indexStart, packSize - indexStart});
    }
    for (const auto& read : reads) indexBytes += read.size;
  }
  struct TRead {
    fs::path file;
    int64_t offset;
    int64_t size;
  };
  TBenchDir dir;
  std::vector<TRead> reads;
  int64_t indexBytes = 0;
};

TMountFixture& MountFixture() {
  static TMountFixture fixture;
  return fixture;
}

// The peer: the same index bytes read into memory with plain file reads and
// descrambled.
bool ReadIndexBytes(const TMountFixture& fixture, std::vector<char>& buffer) {
  for (const auto& read : fixture.reads) {
    std::FILE* file = std::fopen(read.file.c_str(), "rb");
    if (!file) return false;
    buffer.resize(static_cast<size_t>(read.size));
    const bool ok = std::fseek(file, read.offset, SEEK_SET) == 0 &&
                    std::fread(buffer.data(), 1, buffer.size(), file) == buffer.size();
    std::fclose(file);
    if (!ok) return false;
    UnXorWords(buffer.data(), buffer.size());
  }
  return true;
}

// Mounting the data folder as the engine does at start-up (the previous
// mount is freed first, as a remount does), against reading its index
// bytes and descrambling them. Goal: mount_ms under 50, ours/peer within 3x.
void BM_MountSixteenPacks_vs_PeerIndexReads(benchmark::State& state) {
  TMountFixture& fixture = MountFixture();
  const std::string folder = fixture.dir.Path().string() + "/";
  std::vector<char> buffer;
  kiv::bench::TPeerRatio ratio;
  for (auto _ : state) {
    ratio.TimeOurs([&] {
      if (!kiv::MountDataPacks(folder)) state.SkipWithError("mount failed");
    });
    ratio.TimePeer([&] {
      if (!ReadIndexBytes(fixture, buffer)) state.SkipWithError("the peer's read failed");
      benchmark::DoNotOptimize(buffer.data());
    });
  }
  // The start-up's second mount, after the game's settings, when neither
  // the files nor the lowering rule changed.
  bool remounted = false;
  state.counters["remount_ms"] =
      kiv::bench::ThreadSecondsOf([&] { remounted = kiv::RemountDataPacks(folder); }) * 1e3;
  if (!remounted) state.SkipWithError("remount failed");
  kiv::UnmountDataPacks();
  ratio.Report(state, static_cast<double>(fixture.indexBytes), 1e6, "MBps", "peer");
  // One mount, in milliseconds.
  const double rate = state.counters["ours_MBps"].value;
  state.counters["mount_ms"] = rate > 0 ? static_cast<double>(fixture.indexBytes) / (rate * 1e6) * 1e3 : 0;
  state.counters["entries"] = 160000;
  state.counters["index_MB"] = static_cast<double>(fixture.indexBytes) / 1e6;
}
BENCHMARK(BM_MountSixteenPacks_vs_PeerIndexReads)->Unit(benchmark::kMillisecond);

}  // namespace
