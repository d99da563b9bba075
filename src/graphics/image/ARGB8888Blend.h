// Blend modes and the kernels that combine a source pixel with a destination
// pixel: a colour stage (multiply word, add colour) and a blend stage chosen
// by the mode. Kernels work on whole row runs and keep the rules of the pixel
// loops: an odd first pixel alone, then pairs, and the transparent-pair skip
// for image sources. Every instruction-set path gives the same bytes as the
// scalar reference.
#pragma once
#include <cstdint>

namespace kiv {

// Mode codes. The kernel is chosen by (mode AND 0x7F); every value outside
// 2..9 after that masking copies.
enum TBlendMode : uint8_t {
  bmCopy = 1,
  bmAlpha = 2,
  bmScreen = 3,
  bmMultiply = 4,
  bmDifference = 5,
  bmLighten = 6,
  bmDarken = 7,
  bmAdd = 8,
  bmSubtract = 9,
};

// The blend stage a mode selects.
enum class TBlendKind : uint8_t { Copy, Alpha, Screen, Multiply, Difference, Lighten, Darken, Add, Subtract };
constexpr int BlendKindCount = 9;

// The colour stage a draw selects: multiply, add colour, both or nothing.
enum class TTintKind : uint8_t { None, Multiply, Add, MultiplyAdd };
constexpr int TintKindCount = 4;

// The multiply word that changes nothing.
constexpr uint32_t NoMultiply = 0xFFFFFFFFu;

TBlendKind SelectBlendKernel(uint8_t Mode);
TTintKind SelectTintKernel(uint32_t Mul, uint32_t Add);

// Mode substitutions made by the drawing routines before choosing a kernel.
// Image sources: exactly mode 2 becomes 1 for an opaque image drawn at full
// opacity. Fills: exactly mode 2 becomes 1 for an opaque colour.
uint8_t SubstituteImageMode(uint8_t Mode, bool SourceHasAlpha, uint8_t Opacity);
uint8_t SubstituteFillMode(uint8_t Mode, uint32_t Color);

// A run of Count image pixels drawn into Dst: the colour stage with Mul and
// Add (Add is used as given: drawing routines clear its alpha byte first),
// then the blend stage. When Count is odd the first pixel is handled alone
// and skipped when its source alpha is 0; the rest go in pairs, a pair being
// skipped only when both raw source alphas are 0. Src and Dst must not
// overlap unless they are the same address.
using TImageRowKernel = void (*)(uint32_t* Dst, const uint32_t* Src, int Count, uint32_t Mul, uint32_t Add);
// A run of Count pixels of Dst blended with one colour as the source of every
// pixel: no colour stage and no skip.
using TColorRowKernel = void (*)(uint32_t* Dst, uint32_t Color, int Count);

struct TDrawKernelSet;

// One instruction set's kernels, indexed by blend kind and tint kind, and the
// same instruction set's kernels of the transitions and of source sampling
// (ARGB8888DrawKernels.h), so that one choice switches both.
struct TBlendKernelSet {
  const char* Name;
  TImageRowKernel Image[BlendKindCount][TintKindCount];
  TColorRowKernel Color[BlendKindCount];
  const TDrawKernelSet* Draw = nullptr;
};

enum class TKernelIsa : uint8_t { Scalar, SSE2, AVX2 };

// Whether this processor runs the instruction set's kernels.
bool KernelIsaSupported(TKernelIsa Isa);
// The kernels of one instruction set (the scalar ones when it is not built in).
const TBlendKernelSet& BlendKernels(TKernelIsa Isa);
// The set the drawing routines use: the fastest one this processor runs,
// unless UseBlendKernels chose another (tests and benchmarks compare them).
const TBlendKernelSet& ActiveBlendKernels();
void UseBlendKernels(TKernelIsa Isa);
void UseBlendKernels(const TBlendKernelSet& Set);
// The AVX2 set with image rows of AVX-512 width, or null where the processor
// lacks AVX-512. It is the fastest set where it runs: the default there.
const TBlendKernelSet* WideBlendKernels();

inline TImageRowKernel SelectImageRowKernel(TBlendKind Blend, TTintKind Tint) {
  return ActiveBlendKernels().Image[int(Blend)][int(Tint)];
}
inline TColorRowKernel SelectColorRowKernel(TBlendKind Blend) {
  return ActiveBlendKernels().Color[int(Blend)];
}

// Single-pixel forms of the two stages, straight from the formulas; the
// scalar kernels are built on them.
uint32_t TintPixel(uint32_t Source, uint32_t Mul, uint32_t Add, TTintKind Tint);
uint32_t BlendPixel(uint32_t Source, uint32_t Dest, TBlendKind Blend);

}  // namespace kiv
