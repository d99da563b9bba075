#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/support/BytePairReference.h"
#include "foundation/uMisc_BytePair.h"

namespace kiv::uMisc_BytePairTest {
namespace {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<TMemoryStream> StreamOf(const Bytes& bytes) {
  return std::make_unique<TMemoryStream>(bytes);
}
Bytes BytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes Compress(const Bytes& bytes) {
  auto out = BytePairPackStream(StreamOf(bytes), false);
  EXPECT_TRUE(out);
  EXPECT_EQ(out->Position(), 0);
  return out->Bytes();
}

// Expands a stream, and the same bytes into room kept from the expansions
// before, which must give the same bytes or fail alike. The kept room is
// then filled with other bytes, which must never show in a later result.
std::unique_ptr<TMemoryStream> Expand(const Bytes& bytes) {
  static TByteBuffer kept;
  const bool intoKept = BytePairExpandBytes(bytes.data(), bytes.size(), kept);
  auto out = BytePairPackStream(StreamOf(bytes), true);
  EXPECT_EQ(intoKept, out != nullptr);
  if (intoKept && out) {
    EXPECT_EQ(Bytes(kept.Data(), kept.Data() + kept.Size()), out->Bytes());
  }
  if (!intoKept) {
    EXPECT_EQ(kept.Size(), 0u);
  }
  if (kept.Capacity() > 0) std::memset(kept.Resize(kept.Capacity()), 0xA5, kept.Capacity());
  return out;
}

void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}
void AppendU16(Bytes& out, uint32_t v) {
  Append(out, {uint8_t(v), uint8_t(v >> 8)});
}
void AppendU32(Bytes& out, uint32_t v) {
  Append(out, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

Bytes Header(uint32_t expandedSize) {
  Bytes header = {0x31, 0x50, 0x43, 0xFF, 1, 0, 0, 0};
  AppendU32(header, expandedSize);
  return header;
}

// The pair table of a block in which every code stands for itself: 127
// literals, the entry of code 127, 127 literals, the entry of code 255.
const Bytes kAllLiteralTable = {254, 127, 254, 255};

// A static object whose destructor saves (a script thread writes its system
// data as it ends) compresses after the thread's kept compressor is gone:
// at exit the thread's own objects are destroyed before the static ones.
struct TCompressesAtExit {
  ~TCompressesAtExit() {
    const Bytes text = BytesOf(std::string(3000, 'a') + "bcbcbcbc");
    const Bytes packed = BytePairCompressBytes(text.data(), text.size())->Bytes();
    if (Expand(packed)->Bytes() != text) std::_Exit(3);
  }
};

// The same with a source large enough to be shared among threads, after
// the threads were put to work once.
struct TCompressesLargeAtExit {
  ~TCompressesLargeAtExit() {
    Bytes text;
    for (uint32_t i = 0; text.size() < 300000; ++i)
      Append(text, BytesOf("record " + std::to_string(i % 977) + "\r\n"));
    const Bytes packed = BytePairCompressBytes(text.data(), text.size())->Bytes();
    if (Expand(packed)->Bytes() != text) std::_Exit(3);
  }
};

TEST(BytePairDeathTest, AStaticObjectCompressesALargeSourceAtExit) {
  EXPECT_EXIT(
      {
        static TCompressesLargeAtExit saver;
        const Bytes text(200000, 'a');
        BytePairCompressBytes(text.data(), text.size());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BytePairDeathTest, AStaticObjectCompressesAtExit) {
  EXPECT_EXIT(
      {
        static TCompressesAtExit saver;
        const Bytes text = BytesOf("abababab");
        BytePairCompressBytes(text.data(), text.size());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BytePairTest, EmptyInputIsTheHeaderAlone) {
  EXPECT_EQ(Compress({}), Header(0));
  auto back = Expand(Header(0));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Size(), 0);
}

TEST(BytePairTest, ABlockWithoutAPairSeenThreeTimesIsStoredPlain) {
  const Bytes data = BytesOf("abab-cdcd");
  Bytes expected = Header(9);
  Append(expected, kAllLiteralTable);
  AppendU16(expected, 9);
  Append(expected, data);
  EXPECT_EQ(Compress(data), expected);
  auto back = Expand(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Bytes(), data);
}

// Worked by hand: "ab" and "cd" both occur three times; "ab" has the
// earlier pair slot (0xC21 before 0xCE3) and becomes code 255, then "cd"
// becomes 254. The neighbour counts after the two rounds leave no pair seen
// three times, so the block ends as FF FF FF FE FE FE. The table is a run of
// 127 literals, the entry of code 127, a run of 126 literals, the entry of
// code 254, then a run of one more pair code (255).
TEST(BytePairTest, EqualCountsTakeTheEarlierSlotAndNeighbourCountsFollow) {
  const Bytes data = BytesOf("abababcdcdcd");
  Bytes expected = Header(12);
  Append(expected, {254, 127, 253, 'c', 'd', 0, 'a', 'b'});
  AppendU16(expected, 6);
  Append(expected, {255, 255, 255, 254, 254, 254});
  EXPECT_EQ(Compress(data), expected);
  auto back = Expand(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Bytes(), data);
}

TEST(BytePairTest, ABlockEndsAtTheByteThatMakes200DistinctValues) {
  Bytes data;
  for (int i = 0; i < 250; ++i) data.push_back(static_cast<uint8_t>(i));
  Bytes expected = Header(250);
  Append(expected, kAllLiteralTable);
  AppendU16(expected, 200);
  Append(expected, Bytes(data.begin(), data.begin() + 200));
  Append(expected, kAllLiteralTable);
  AppendU16(expected, 50);
  Append(expected, Bytes(data.begin() + 200, data.end()));
  EXPECT_EQ(Compress(data), expected);
}

TEST(BytePairTest, EqualBytesCompressThroughNestedPairs) {
  const Bytes data(8192, 'x');
  const Bytes packed = Compress(data);
  EXPECT_LT(packed.size(), 48u);
  auto back = Expand(packed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Bytes(), data);
}

TEST(BytePairTest, OldFormWithoutHeaderAndWithWordLengths) {
  // Expanded size 5, then one block: code 255 stands for "ab"; block length
  // as u32; the block FF 'c' FF.
  Bytes old;
  AppendU32(old, 5);
  Append(old, {254, 127, 254, 'a', 'b'});
  AppendU32(old, 3);
  Append(old, {255, 'c', 255});
  auto back = Expand(old);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Bytes(), BytesOf("abcab"));
  EXPECT_EQ(back->Position(), 0);
}

// A block whose pairs are all different except one pair repeated between
// fresh neighbours: replacing it brings in more new pairs than the pair table
// has slots left.
Bytes PairTableFiller(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<bool> used(199 * 199, false);
  Bytes bytes = {5};
  uint8_t prev = 5;
  while (bytes.size() < size) {
    if (bytes.size() % 20 == 0 && !used[prev * 199] && bytes.size() + 2 <= size) {
      used[prev * 199] = true;
      Append(bytes, {0, 1});
      prev = 1;
      continue;
    }
    auto next = static_cast<uint8_t>(2 + random() % 197);
    while (used[prev * 199 + next]) next = static_cast<uint8_t>(next == 198 ? 2 : next + 1);
    used[prev * 199 + next] = true;
    bytes.push_back(next);
    prev = next;
  }
  return bytes;
}

// Shaped like a game's save stream: records of variables (32-bit numbers,
// mostly zero or small), names, and message-log lines of Shift-JIS text.
Bytes SaveLikeStream(size_t size) {
  std::mt19937 random(77);
  static const char* lines[] = {"\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41", "bg01.png", "@@scene_",
                                "\x81\x75\x82\xa0\x82\xe8\x82\xaa\x82\xc6\x81\x76", "obj"};
  Bytes out;
  for (uint32_t record = 0; out.size() < size; ++record) {
    AppendU32(out, record);
    Append(out, BytesOf(lines[random() % 5]));
    Append(out, BytesOf(std::to_string(record % 1000)));
    for (int i = 0; i < 24; ++i) AppendU32(out, random() % 5 == 0 ? random() % 1000 : 0);
  }
  out.resize(size);
  return out;
}

// Every input expands back to itself, and compresses to the same bytes each
// time (the compressor's tables start the same whatever memory it is given).
TEST(BytePairTest, RoundTripsVariedData) {
  std::mt19937 random(42);
  std::vector<std::pair<std::string, Bytes>> cases;
  cases.push_back({"empty", {}});
  for (size_t size : {1, 2, 3, 7, 100, 8191, 8192, 8193, 30000}) {
    Bytes noise(size), text, image;
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    static const char* words[] = {"the ", "engine ", "reads ", "scripts ", "\x82\xa0", "\r\n", "label "};
    while (text.size() < size) Append(text, BytesOf(words[random() % 7]));
    text.resize(size);
    for (size_t i = 0; i < size; ++i)
      image.push_back(static_cast<uint8_t>(i % 4 == 3 ? 255 : (i / 64) & 0xF0));
    cases.push_back({"noise " + std::to_string(size), noise});
    cases.push_back({"text " + std::to_string(size), text});
    cases.push_back({"image " + std::to_string(size), image});
  }
  cases.push_back({"pair table filler", PairTableFiller(2 * 8192, 1)});
  // Expansions far beyond the room first reserved for them (a 64 KiB
  // stretch at a time, the room growing as it fills).
  cases.push_back({"8 MiB of equal bytes", Bytes(8 << 20, 'x')});
  Bytes big;
  while (big.size() < (8u << 20)) Append(big, cases[1 + random() % 27].second);
  big.resize(8 << 20);
  cases.push_back({"8 MiB mixed", big});
  cases.push_back({"save-like stream", SaveLikeStream(1500000)});
  for (const auto& [name, data] : cases) {
    const Bytes packed = Compress(data);
    auto back = Expand(packed);
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(back->Bytes(), data) << name;
  }
  // Each compressed again after compressing another input in between.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Bytes first = Compress(cases[i].second);
    Compress(cases[(i + 1) % cases.size()].second);
    EXPECT_EQ(Compress(cases[i].second), first) << cases[i].first;
  }
}

// Inputs of every kind the engine compresses, and the shapes that reach the
// compressor's corners: block cuts at 8192 bytes and at 200 distinct values,
// counts that stop at 255, equal bytes, a pair table that fills up.
std::vector<std::pair<std::string, Bytes>> VariedInputs() {
  std::vector<std::pair<std::string, Bytes>> cases;
  std::mt19937 random(2024);
  auto add = [&](std::string name, Bytes bytes) { cases.push_back({std::move(name), std::move(bytes)}); };
  for (size_t size : {1, 2, 3, 5, 64, 1000, 8191, 8192, 8193, 16384, 40000}) {
    const std::string n = " " + std::to_string(size);
    Bytes noise(size), text, image, ints, sparse(size, 0), lowNoise(size);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    for (auto& b : lowNoise) b = static_cast<uint8_t>(random() % 12);
    static const char* words[] = {"msg.text,\"", "\x82\xb1\x82\xf1\x82\xc9",   "\",0\r\n", "\\wait,500\r\n",
                                  "@@label_",    "img.l,\"bg01.png\",0,0\r\n", "\x81\x41"};
    while (text.size() < size) Append(text, BytesOf(words[random() % 7]));
    text.resize(size);
    for (size_t i = 0; i < size; ++i)
      image.push_back(static_cast<uint8_t>(i % 4 == 3 ? 255 : ((i / 4) % 512) / 2 + random() % 3));
    // Variable tables: 32-bit numbers, most of them zero or small.
    for (uint32_t v = 0; ints.size() < size; ++v) AppendU32(ints, v % 3 == 0 ? v * 31 : v % 7 == 0 ? v : 0);
    ints.resize(size);
    for (size_t i = 0; i < size; i += 1 + random() % 50) sparse[i] = static_cast<uint8_t>(1 + random() % 254);
    add("noise" + n, noise);
    add("text" + n, text);
    add("image" + n, image);
    add("ints" + n, ints);
    add("sparse" + n, sparse);
    add("low noise" + n, lowNoise);
  }
  add("equal bytes", Bytes(20000, 'x'));
  Bytes pairs;
  while (pairs.size() < 9000) Append(pairs, BytesOf("ab"));
  add("one pair, counts at 255", pairs);
  Bytes ramp;
  for (int i = 0; i < 3000; ++i) ramp.push_back(static_cast<uint8_t>(i * 7 + i / 256));
  add("200 distinct values", ramp);
  Bytes mixed;
  for (int i = 0; i < 6; ++i) Append(mixed, cases[random() % cases.size()].second);
  add("mixed", mixed);
  add("pair table filler", PairTableFiller(3 * 8192, 1));
  add("pair table filler 2", PairTableFiller(8192 + 77, 9));
  return cases;
}

uint64_t Digest(const Bytes& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h ^ bytes.size();
}

// Digests of the first implementation's output for each of VariedInputs.
const std::map<std::string, uint64_t>& PinnedDigests() {
  static const std::map<std::string, uint64_t> digests = {
      {"noise 1", 0x9e72e9c084b16d28ull},
      {"text 1", 0x9e731dc084b1c584ull},
      {"image 1", 0x9e7363c084b23c9aull},
      {"ints 1", 0x9e7361c084b23930ull},
      {"sparse 1", 0x9e72ffc084b1928eull},
      {"low noise 1", 0x9e7363c084b23c9aull},
      {"noise 2", 0x4260c128e318437aull},
      {"text 2", 0x4263fb28e31adbc7ull},
      {"image 2", 0x4416ba28e48c01f4ull},
      {"ints 2", 0x441a2028e48ee51dull},
      {"sparse 2", 0x43519e28e3e48a82ull},
      {"low noise 2", 0x44245528e4979389ull},
      {"noise 3", 0xbec3b3bda32f9affull},
      {"text 3", 0x78a59bbbc911427full},
      {"image 3", 0x230accb954558d03ull},
      {"ints 3", 0x2bb445b9593d884eull},
      {"sparse 3", 0xcd7671bd1adc8352ull},
      {"low noise 3", 0x684245b97b8437e2ull},
      {"noise 5", 0x94dd1432f7ff9867ull},
      {"text 5", 0xbe814ffa7d9cb041ull},
      {"image 5", 0x684c1b3330f0464bull},
      {"ints 5", 0xee5a39eaa1addeacull},
      {"sparse 5", 0xfd1473eb3ba5555eull},
      {"low noise 5", 0xb9ba8ac348b69e6dull},
      {"noise 64", 0x903212cba3a91c99ull},
      {"text 64", 0xe64160df6a207f1dull},
      {"image 64", 0xa7f0f84871329fcfull},
      {"ints 64", 0xbc9b10952002cd46ull},
      {"sparse 64", 0x741a7cb3e7aa799bull},
      {"low noise 64", 0x9da60582fbe7be29ull},
      {"noise 1000", 0x78bbc004e72ce53eull},
      {"text 1000", 0x29c30114d1e224a2ull},
      {"image 1000", 0x40be77176b7b598dull},
      {"ints 1000", 0x7bebf1cbc5c779fdull},
      {"sparse 1000", 0x59c59c908d97e4e2ull},
      {"low noise 1000", 0xdf7ea15bedff089full},
      {"noise 8191", 0xa13c964df706ef10ull},
      {"text 8191", 0x73ba3a37b624fbb1ull},
      {"image 8191", 0x94f9a74c651ea07bull},
      {"ints 8191", 0x425c7e41d518d4b1ull},
      {"sparse 8191", 0xcefce81f8fd3cef6ull},
      {"low noise 8191", 0x2fdfee60fe6d0809ull},
      {"noise 8192", 0x1df657c56e039f7cull},
      {"text 8192", 0x13bf4431a09ecbb6ull},
      {"image 8192", 0xb97ad9c2ba56cf57ull},
      {"ints 8192", 0x096c65127728d906ull},
      {"sparse 8192", 0x8c21c2975630ed85ull},
      {"low noise 8192", 0x6c99976764baabb6ull},
      {"noise 8193", 0xd0ed0b1b1e763d6bull},
      {"text 8193", 0x4657746d5e392947ull},
      {"image 8193", 0xc614deaaad1ee27bull},
      {"ints 8193", 0x00309ef83a2aa99full},
      {"sparse 8193", 0xd1c98f2525779454ull},
      {"low noise 8193", 0x083bf8fc190926e6ull},
      {"noise 16384", 0x26e63ab1dc675597ull},
      {"text 16384", 0x98269efd78621c5cull},
      {"image 16384", 0xb7700ccb5b30f9d8ull},
      {"ints 16384", 0x567e2974b65720d8ull},
      {"sparse 16384", 0x638dd2356560c214ull},
      {"low noise 16384", 0x5588acbcc2916798ull},
      {"noise 40000", 0xe4155dd64ada4a58ull},
      {"text 40000", 0xe2fd38ecf9036ef0ull},
      {"image 40000", 0x836e14d077d48c38ull},
      {"ints 40000", 0x4bd9f99db1522ddeull},
      {"sparse 40000", 0x246488fb0bd3d3a4ull},
      {"low noise 40000", 0x6ae0921d3d3f91b9ull},
      {"equal bytes", 0x5347251c72f72dd9ull},
      {"one pair, counts at 255", 0x5aeef35883ebdc8aull},
      {"200 distinct values", 0x7e4239373d95f380ull},
      {"mixed", 0x03fd03b45224d672ull},
      {"pair table filler", 0x9d5a5b589390397bull},
      {"pair table filler 2", 0x9519f68e5f4c5f21ull},
  };
  return digests;
}

// The compressor's output is fixed byte for byte: a stream must compress to
// what earlier builds wrote. It is held to a plain model of the rules, and
// to digests of the output of the first implementation.
TEST(BytePairTest, OutputIsPinnedByteForByte) {
  const std::vector<std::pair<std::string, Bytes>> cases = VariedInputs();
  ASSERT_EQ(cases.size(), PinnedDigests().size());
  for (const auto& [name, data] : cases) {
    const Bytes packed = Compress(data);
    EXPECT_EQ(packed, test::BytePairReferenceCompress(data)) << name;
    EXPECT_EQ(Digest(packed), PinnedDigests().at(name)) << name;
    auto back = Expand(packed);
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(back->Bytes(), data) << name;
  }
}

// The compressor's tables are kept from one source to the next: a source
// compresses the same after any other (a large one that filled the pair
// table, a small one that left a partial block).
TEST(BytePairTest, EachSourceCompressesTheSameWhateverCameBefore) {
  const std::vector<std::pair<std::string, Bytes>> cases = VariedInputs();
  std::vector<Bytes> forward;
  for (const auto& c : cases) forward.push_back(Compress(c.second));
  for (size_t i = cases.size(); i-- > 0;) EXPECT_EQ(Compress(cases[i].second), forward[i]) << cases[i].first;
}

// Large sources are compressed on several threads, in stretches of whole
// blocks; the output must be what one thread writes, whatever the sizes and
// wherever the blocks end (at 8192 bytes, or early at the 200th distinct
// byte value).
std::vector<std::pair<std::string, Bytes>> ThreadedInputs() {
  std::vector<std::pair<std::string, Bytes>> cases;
  std::mt19937 random(99);
  auto noise = [&](size_t size) {
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
  };
  cases.push_back({"empty", {}});
  cases.push_back({"one byte", {7}});
  cases.push_back({"equal bytes 300000", Bytes(300000, 'q')});
  cases.push_back({"noise 200000", noise(200000)});
  cases.push_back({"save-like stream", SaveLikeStream(1500000)});
  // Text with bursts of noise: some blocks end early at the 200th distinct
  // value, so block ends fall anywhere, not on multiples of 8192.
  Bytes patchy = SaveLikeStream(400000);
  for (size_t at = 5000; at + 600 < patchy.size(); at += 17000 + random() % 9000)
    for (size_t i = 0; i < 600; ++i) patchy[at + i] = static_cast<uint8_t>(random());
  cases.push_back({"save-like with noise bursts", patchy});
  for (size_t size : {size_t{64 * 1024 - 1}, size_t{64 * 1024}, size_t{64 * 1024 + 1}, size_t{9 * 8192 - 1},
                      size_t{9 * 8192}, size_t{9 * 8192 + 1}, size_t{128 * 1024 + 8192 + 5}})
    cases.push_back({"save-like " + std::to_string(size), SaveLikeStream(size)});
  Bytes big;
  while (big.size() < (8u << 20)) {
    Append(big, SaveLikeStream(20000 + random() % 50000));
    Append(big, noise(random() % 3000));
  }
  big.resize(8 << 20);
  cases.push_back({"8 MiB mixed", big});
  return cases;
}

TEST(BytePairTest, ThreadedOutputIsTheOneThreadOutput) {
  for (const auto& [name, data] : ThreadedInputs()) {
    const Bytes threaded = BytePairCompressBytes(data.data(), data.size())->Bytes();
    EXPECT_EQ(threaded, BytePairCompressBytesOnOneThread(data.data(), data.size())->Bytes()) << name;
    if (data.size() <= 400000) {
      EXPECT_EQ(threaded, test::BytePairReferenceCompress(data)) << name;
    }
    auto back = Expand(threaded);
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(back->Bytes(), data) << name;
  }
}

// Several threads compress at once (a script thread saving its system data
// while the window's thread saves a game): each gets its own output.
TEST(BytePairTest, CompressesFromSeveralThreadsAtOnce) {
  std::vector<std::pair<std::string, Bytes>> cases = ThreadedInputs();
  cases.pop_back();  // the 8 MiB source: the others give enough overlap
  std::vector<Bytes> expected;
  for (const auto& c : cases)
    expected.push_back(BytePairCompressBytesOnOneThread(c.second.data(), c.second.size())->Bytes());
  std::vector<std::vector<Bytes>> got(6);
  {
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
      threads.emplace_back([&, t] {
        for (size_t i = 0; i < cases.size(); ++i) {
          const Bytes& data = cases[(i + t) % cases.size()].second;
          got[t].push_back(BytePairCompressBytes(data.data(), data.size())->Bytes());
        }
      });
    for (auto& thread : threads) thread.join();
  }
  for (size_t t = 0; t < got.size(); ++t)
    for (size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(got[t][i], expected[(i + t) % cases.size()])
          << "thread " << t << ", " << cases[(i + t) % cases.size()].first;
}

TEST(BytePairTest, SourceIsReadFromItsFirstByte) {
  auto source = StreamOf(BytesOf("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
  source->Seek(0, TSeekOrigin::End);
  auto packed = BytePairPackStream(std::move(source), false);
  ASSERT_TRUE(packed);
  packed->Seek(0, TSeekOrigin::End);
  auto back = BytePairPackStream(std::move(packed), true);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Size(), 32);
  EXPECT_FALSE(BytePairPackStream(nullptr, true));
  EXPECT_FALSE(BytePairPackStream(nullptr, false));
}

// Blocks that end short of the stated size give a stream of that size
// whose missing tail is zeros.
TEST(BytePairTest, ShortStreamsAreFilledWithZeros) {
  struct Case {
    const char* name;
    Bytes bytes;
    Bytes expected;
  };
  std::vector<Case> cases;
  {
    Bytes b = Header(6);
    Append(b, kAllLiteralTable);
    AppendU16(b, 3);
    Append(b, {'a', 'b', 'c'});
    cases.push_back({"one short block", b, {'a', 'b', 'c', 0, 0, 0}});
  }
  cases.push_back({"header alone", Header(5), Bytes(5, 0)});
  {
    Bytes b = {4, 0, 0, 0};  // the old form: u32 block lengths
    Append(b, kAllLiteralTable);
    Append(b, {1, 0, 0, 0, 'z'});
    cases.push_back({"old form", b, {'z', 0, 0, 0}});
  }
  const Bytes good = Compress(BytesOf("abcabcabcabcabcabc-xyzxyzxyzxyz"));
  cases.push_back({"cut after the header", Bytes(good.begin(), good.begin() + 12), Bytes(31, 0)});
  for (const Case& c : cases) {
    auto back = Expand(c.bytes);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(back->Bytes(), c.expected) << c.name;
  }
  // The stated size stays bounded by the cap.
  EXPECT_FALSE(Expand(Header(0x4000001)));
}

// Room that is big enough is used again, not allocated anew.
TEST(BytePairTest, KeptRoomIsUsedAgain) {
  TByteBuffer kept;
  const Bytes big = Compress(Bytes(300000, 'x'));
  ASSERT_TRUE(BytePairExpandBytes(big.data(), big.size(), kept));
  EXPECT_EQ(kept.Size(), 300000u);
  const uint8_t* room = kept.Data();
  const Bytes small = Compress(BytesOf("abcabcabcabcabcabc-xyzxyzxyzxyz"));
  ASSERT_TRUE(BytePairExpandBytes(small.data(), small.size(), kept));
  EXPECT_EQ(Bytes(kept.Data(), kept.Data() + kept.Size()), BytesOf("abcabcabcabcabcabc-xyzxyzxyzxyz"));
  EXPECT_EQ(kept.Data(), room);
}

TEST(BytePairTest, MalformedStreamsExpandToNothing) {
  const Bytes good = Compress(BytesOf("abcabcabcabcabcabc-xyzxyzxyzxyz"));
  auto tableOnly = Header(3);
  Append(tableOnly, kAllLiteralTable);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"shorter than a size", {1, 0}},     {"header cut short", Bytes(good.begin(), good.begin() + 8)},
      {"above 64 MiB", Header(0x4000001)}, {"table cut short", Bytes(good.begin(), good.begin() + 14)},
      {"no block length", tableOnly},
  };
  // Each cut of the good stream inside its block is a failure too.
  for (size_t cut = 13; cut < good.size(); ++cut)
    cases.push_back({"cut", Bytes(good.begin(), good.begin() + cut)});
  {
    Bytes b = Header(3);
    Append(b, {200, 200});  // literal runs past code 255
    cases.push_back({"table past code 255", b});
  }
  {
    Bytes b = Header(3);
    Append(b, {254, 127, 254, 255});
    AppendU16(b, 10);  // block longer than the source
    Append(b, {'a', 'b', 'c'});
    cases.push_back({"block past the source", b});
  }
  {
    Bytes b = Header(2);
    Append(b, kAllLiteralTable);
    AppendU16(b, 3);  // writes more than the expanded size
    Append(b, {'a', 'b', 'c'});
    cases.push_back({"write past the expanded size", b});
  }
  // Codes 254 and 255 stand for each other: an endless descent that only
  // the stack bound stops.
  const Bytes cycleTable = {253, 126, 254, 255, 'x', 0, 254, 'y'};
  // Code 255 is "a" followed by itself: endless output.
  const Bytes selfTable = {253, 126, 254, 254, 0, 'a', 255};
  for (const Bytes* table : {&cycleTable, &selfTable}) {
    Bytes b = Header(1000);
    Append(b, *table);
    AppendU16(b, 1);
    b.push_back(255);
    cases.push_back({"endless pair code", b});
    // The same table with a plain block byte is well-formed.
    Bytes control = Header(1);
    Append(control, *table);
    AppendU16(control, 1);
    control.push_back('q');
    auto back = Expand(control);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Bytes(), BytesOf("q"));
  }
  for (const auto& c : cases) EXPECT_FALSE(Expand(c.bytes)) << c.name << " " << c.bytes.size();
}

}  // namespace
}  // namespace kiv::uMisc_BytePairTest
