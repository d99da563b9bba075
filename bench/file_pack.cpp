// Reading data packs. ReadEntry of 64 KiB, 1 MiB and 8 MiB entries stored
// plain, compressed and scrambled (checksums checked, as the engine does by
// default), against the peer timed in the same loop doing the same kind of
// work on the same content with common tools: reading the bytes from one
// file of its own, opened once as the pack is, then for a compressed entry
// inflating the zlib-deflated bytes (without zlib's own checksum), for a
// scrambled one undoing a chained word XOR over them (ratio ours/peer). Then mounting 16 packs of 10 000 entries each
// with their ".hash" indexes, as a large game's start does, against reading
// the same index bytes with plain file reads and descrambling them with the
// same word XOR (ratio ours/peer). Times are the thread's processor time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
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

// Where the peer's file holds one size's bytes, plain and deflated.
struct TPeerPlace {
  size_t PlainOffset;
  size_t DeflatedOffset;
  size_t DeflatedSize;
};

// One folder with a pack of every size and kind, and the peer's file with
// the same bytes plain and deflated, made once; the peer's file stays open
// as the pack does.
struct TEntryFixture {
  TEntryFixture() {
    kiv::tools::TFilePackBuilder builder(kiv::kFilePackVersion30);
    builder.Begin(dir.Path() / "data0.pack");
    std::string peerBytes;
    for (size_t size : kSizes) {
      std::string bytes = MakeBytes(size);
      for (int kind = kPlain; kind <= kScrambled; ++kind) {
        kiv::tools::TFilePackEntryFlags flags;
        flags.Compress = kind == kCompressed;
        flags.Scramble = kind == kScrambled;
        builder.Add(Name(size, kind), bytes.data(), bytes.size(), flags);
      }
      std::string deflated(compressBound(bytes.size()), '\0');
      uLongf deflatedSize = deflated.size();
      compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedSize,
                reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), Z_DEFAULT_COMPRESSION);
      deflated.resize(deflatedSize);
      places.push_back({peerBytes.size(), peerBytes.size() + bytes.size(), deflated.size()});
      peerBytes += bytes;
      peerBytes += deflated;
    }
    builder.Finish(nullptr);
    dir.Write("peer.bin", peerBytes);
    pack = std::make_unique<kiv::TFilePack>((dir.Path() / "data0.pack").string(), true);
    peerFile = open((dir.Path() / "peer.bin").c_str(), O_RDONLY);
  }
  ~TEntryFixture() {
    if (peerFile >= 0) close(peerFile);
  }
  static std::string Name(size_t size, int kind) { return std::to_string(size) + kKindNames[kind]; }

  TBenchDir dir;
  std::unique_ptr<kiv::TFilePack> pack;
  std::vector<TPeerPlace> places;  // one per size, in kSizes' order
  int peerFile = -1;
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

// Reads Size bytes at Offset of the open file.
bool ReadAt(int File, size_t Offset, void* Bytes, size_t Size) {
  size_t done = 0;
  while (done < Size) {
    const ssize_t got = pread(File, static_cast<char*>(Bytes) + done, Size - done, off_t(Offset + done));
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

// The peer: the entry's bytes read from its open file, then the compressed
// bytes inflated, or the plain ones descrambled, into a memory stream of
// the entry's size.
std::unique_ptr<kiv::TMemoryStream> ReadPeer(const TEntryFixture& fixture, size_t sizeIndex, int kind,
                                             std::vector<unsigned char>& deflated) {
  const size_t size = kSizes[sizeIndex];
  const TPeerPlace& place = fixture.places[sizeIndex];
  auto stream = std::make_unique<kiv::TMemoryStream>();
  stream->SetSize(static_cast<int64_t>(size));
  if (kind == kCompressed) {
    deflated.resize(place.DeflatedSize);
    if (!ReadAt(fixture.peerFile, place.DeflatedOffset, deflated.data(), deflated.size())) return nullptr;
    // A raw inflate of the stream's body: zlib's Adler-32 is left out, as
    // a reader that trusts its container would.
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return nullptr;
    z.next_in = deflated.data() + 2;  // past the zlib header
    z.avail_in = static_cast<uInt>(deflated.size() - 2);
    z.next_out = static_cast<Bytef*>(stream->Memory());
    z.avail_out = static_cast<uInt>(size);
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (status != Z_STREAM_END || z.total_out != size) return nullptr;
    return stream;
  }
  if (!ReadAt(fixture.peerFile, place.PlainOffset, stream->Memory(), size)) return nullptr;
  if (kind == kScrambled) UnXorWords(stream->Memory(), size);
  return stream;
}

void BM_ReadEntry_vs_Peer(benchmark::State& state) {
  const size_t sizeIndex = static_cast<size_t>(state.range(0));
  const size_t size = kSizes[sizeIndex];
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
      std::unique_ptr<kiv::TMemoryStream> stream = ReadPeer(Entries(), sizeIndex, kind, deflated);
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
