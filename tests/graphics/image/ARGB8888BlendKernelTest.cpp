// Every vector kernel against the scalar reference, byte for byte: all
// source/destination/alpha byte combinations of each blend stage, all
// source/multiply/add combinations of the colour stage, and short runs of
// every length that exercise the lone first pixel, the pair skip and the
// tails.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/image/ARGB8888Blend.h"
#include "graphics/support/KernelIsas.h"

namespace kiv {
namespace {

using test::VectorSets;

const TBlendKernelSet& Reference() {
  return BlendKernels(TKernelIsa::Scalar);
}

const char* const BlendNames[BlendKindCount] = {"Copy",    "Alpha",  "Screen", "Multiply", "Difference",
                                                "Lighten", "Darken", "Add",    "Subtract"};

// Each channel gets its own arrangement of the tested value, so that a lane
// swapped or mixed up with another shows.
uint32_t Spread(int A, int V) {
  return uint32_t(A) << 24 | uint32_t(V) << 16 | uint32_t(V ^ 0x5A) << 8 | uint32_t(255 - V);
}

testing::AssertionResult SameRow(const std::vector<uint32_t>& Got, const std::vector<uint32_t>& Want,
                                 const char* What) {
  for (size_t i = 0; i < Want.size(); ++i) {
    if (Got[i] != Want[i]) {
      return testing::AssertionFailure()
             << What << " pixel " << i << std::hex << " got " << Got[i] << " want " << Want[i];
    }
  }
  return testing::AssertionSuccess();
}

class BlendStage : public testing::TestWithParam<std::tuple<const TBlendKernelSet*, int>> {};

// Image rows without colour stage: for every source colour value and
// destination value, a row whose source alphas run 0..255 (so no pair is
// skipped and every pixel shows its blend). The destination alpha equals the
// destination colour value, so the alpha channel sees every pair too.
TEST_P(BlendStage, ImageRowsAllBytes) {
  const auto [set, blend] = GetParam();
  const TImageRowKernel kernel = set->Image[blend][int(TTintKind::None)];
  const TImageRowKernel reference = Reference().Image[blend][int(TTintKind::None)];
  std::vector<uint32_t> src(256), got(256), want(256);
  for (int s = 0; s < 256; ++s) {
    for (int a = 0; a < 256; ++a) src[a] = Spread(a, s);
    for (int d = 0; d < 256; ++d) {
      const uint32_t dest = Spread(d, d ^ 0xC3);
      got.assign(256, dest);
      want.assign(256, dest);
      kernel(got.data(), src.data(), 256, NoMultiply, 0);
      reference(want.data(), src.data(), 256, NoMultiply, 0);
      ASSERT_TRUE(SameRow(got, want, BlendNames[blend]));
    }
  }
}

// Colour rows: every colour value and alpha over destinations of every value.
TEST_P(BlendStage, ColorRowsAllBytes) {
  const auto [set, blend] = GetParam();
  const TColorRowKernel kernel = set->Color[blend];
  const TColorRowKernel reference = Reference().Color[blend];
  std::vector<uint32_t> dest(256), got, want;
  for (int d = 0; d < 256; ++d) dest[d] = Spread(d, d ^ 0xC3);
  for (int s = 0; s < 256; ++s) {
    for (int a = 0; a < 256; ++a) {
      got = dest;
      want = dest;
      kernel(got.data(), Spread(a, s), 256);
      reference(want.data(), Spread(a, s), 256);
      ASSERT_TRUE(SameRow(got, want, BlendNames[blend]));
    }
  }
}

// Short runs of every length from 0 to 40, with random pixels where about
// half the alphas are 0, through every colour stage.
TEST_P(BlendStage, ShortRunsAndSkips) {
  const auto [set, blend] = GetParam();
  std::mt19937 random(1234 + blend);
  std::vector<uint32_t> src(48), dest(48), got, want;
  for (int round = 0; round < 200; ++round) {
    for (size_t i = 0; i < src.size(); ++i) {
      src[i] = random();
      if (random() & 1) src[i] &= 0x00FFFFFF;
      dest[i] = random();
    }
    const uint32_t mul = random(), add = random() & 0xFFFFFF;
    for (int tint = 0; tint < TintKindCount; ++tint) {
      for (int n = 0; n <= 40; ++n) {
        got = dest;
        want = dest;
        set->Image[blend][tint](got.data() + 1, src.data() + 3, n, mul, add);
        Reference().Image[blend][tint](want.data() + 1, src.data() + 3, n, mul, add);
        ASSERT_TRUE(SameRow(got, want, BlendNames[blend]));
        got = dest;
        want = dest;
        set->Color[blend](got.data() + 1, src[n], n);
        Reference().Color[blend](want.data() + 1, src[n], n);
        ASSERT_TRUE(SameRow(got, want, BlendNames[blend]));
      }
    }
  }
}

// Long runs (those that stream their source) starting on every pixel of a
// cache line, odd and even lengths, with about half the alphas 0, so that a
// run that steps ahead to whole lines keeps its pairs.
TEST_P(BlendStage, LongRunsAtEveryLineOffset) {
  const auto [set, blend] = GetParam();
  std::mt19937 random(99 + blend);
  constexpr size_t Size = 400;
  std::vector<uint32_t> src(Size + 16), dest(Size + 32), got, want;
  for (size_t i = 0; i < src.size(); ++i) {
    src[i] = random();
    if (random() & 1) src[i] &= 0x00FFFFFF;
  }
  for (uint32_t& d : dest) d = random();
  // The first pixel of a 64-byte line in the destination.
  const size_t lineStart = (64 - reinterpret_cast<uintptr_t>(dest.data()) % 64) % 64 / sizeof(uint32_t);
  const uint32_t mul = random(), add = random() & 0xFFFFFF;
  for (int tint = 0; tint < TintKindCount; ++tint) {
    for (size_t offset = 0; offset < 16; ++offset) {
      for (int n : {256, 257, 300, 333}) {
        got = dest;
        want = dest;
        const size_t at = lineStart + offset;
        set->Image[blend][tint](got.data() + at, src.data() + offset / 3, n, mul, add);
        Reference().Image[blend][tint](want.data() + at, src.data() + offset / 3, n, mul, add);
        ASSERT_TRUE(SameRow(got, want, BlendNames[blend])) << "offset " << offset << " length " << n;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BlendStage,
                         testing::Combine(testing::ValuesIn(VectorSets()), testing::Range(0, BlendKindCount)),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param)->Name) + "_" +
                                  BlendNames[std::get<1>(Info.param)];
                         });

class ColourStage : public testing::TestWithParam<const TBlendKernelSet*> {};

// The colour stage through the copy kernel, whose result is the tinted source:
// every source byte against every multiply byte and every add byte.
TEST_P(ColourStage, AllBytes) {
  const TBlendKernelSet* set = GetParam();
  std::vector<uint32_t> src(256), got(256), want(256);
  // Source bytes run along the row (alpha too; only the pair 0-1 has a 0 and
  // it is not skipped since its partner's alpha is 1).
  for (int s = 0; s < 256; ++s) src[s] = Spread(s, s);
  for (int tint = 1; tint < TintKindCount; ++tint) {
    const TImageRowKernel kernel = set->Image[int(TBlendKind::Copy)][tint];
    const TImageRowKernel reference = Reference().Image[int(TBlendKind::Copy)][tint];
    for (int m = 0; m < 256; ++m) {
      for (int a = 0; a < 256; ++a) {
        if (tint == int(TTintKind::Multiply) && a > 0) break;
        if (tint == int(TTintKind::Add) && m > 0) break;
        const uint32_t mul = Spread(m, m ^ 0x33), add = Spread(a, a ^ 0x99);
        got.assign(256, 0x12345678);
        want.assign(256, 0x12345678);
        kernel(got.data(), src.data(), 256, mul, add);
        reference(want.data(), src.data(), 256, mul, add);
        ASSERT_TRUE(SameRow(got, want, "tint"));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ColourStage, testing::ValuesIn(VectorSets()),
                         [](const auto& Info) { return std::string(Info.param->Name); });

// Makes gtest accept an empty list when no vector kernels run here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BlendStage);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ColourStage);

}  // namespace
}  // namespace kiv
