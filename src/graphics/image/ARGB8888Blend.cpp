/*
 * Turns mode codes and tint words into kernel kinds, reports which instruction sets this processor
 * runs, and keeps one process-wide pointer to the active kernel set. On first use that pointer is
 * set to the fastest set available, tried in the order wide AVX-512, AVX2, SSE2, then scalar.
 * UseBlendKernels overwrites it.
 */
#include "graphics/image/ARGB8888Blend.h"

#include "graphics/image/ARGB8888BlendKernels.h"

namespace kiv {

TBlendKind SelectBlendKernel(uint8_t Mode) {
  // Bit 7 is ignored, and codes outside 2..9 copy. For example, 0x83 gives 3, which is Screen,
  // while 1 and 10 both give Copy.
  const int code = Mode & 0x7F;
  if (code < bmAlpha || code > bmSubtract) return TBlendKind::Copy;
  // The TBlendKind order follows the mode codes shifted down by bmCopy, so 2 maps to Alpha.
  return TBlendKind(code - bmCopy);
}

TTintKind SelectTintKernel(uint32_t Mul, uint32_t Add) {
  const bool multiply = Mul != NoMultiply;
  const bool add = Add != 0;
  if (multiply && add) return TTintKind::MultiplyAdd;
  if (multiply) return TTintKind::Multiply;
  if (add) return TTintKind::Add;
  return TTintKind::None;
}

uint8_t SubstituteImageMode(uint8_t Mode, bool SourceHasAlpha, uint8_t Opacity) {
  return (Mode == bmAlpha && !SourceHasAlpha && Opacity == 255) ? uint8_t(bmCopy) : Mode;
}

uint8_t SubstituteFillMode(uint8_t Mode, uint32_t Color) {
  return (Mode == bmAlpha && (Color >> 24) == 255) ? uint8_t(bmCopy) : Mode;
}

bool KernelIsaSupported(TKernelIsa Isa) {
  switch (Isa) {
    case TKernelIsa::Scalar:
      return true;
#if defined(__x86_64__)
    case TKernelIsa::SSE2:
      return true;  // part of every x86-64 processor
    case TKernelIsa::AVX2:
      // The feature data may be asked for before static constructors ran.
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#else
    // On builds other than x86-64 only Scalar is reported as supported.
    default:
      return false;
#endif
  }
  return false;
}

const TBlendKernelSet& BlendKernels(TKernelIsa Isa) {
#if defined(__x86_64__)
  if (KernelIsaSupported(Isa)) {
    if (Isa == TKernelIsa::AVX2) return AVX2BlendKernelSet();
    if (Isa == TKernelIsa::SSE2) return SSE2BlendKernelSet();
  }
#endif
  (void)Isa;
  return ScalarBlendKernelSet();
}

const TBlendKernelSet* WideBlendKernels() {
#if defined(__x86_64__)
  if (WideBlendKernelsSupported()) return &AVX512BlendKernelSet();
#endif
  return nullptr;
}

namespace {

const TBlendKernelSet* FastestKernels() {
  if (const TBlendKernelSet* wide = WideBlendKernels()) return wide;
  for (TKernelIsa isa : {TKernelIsa::AVX2, TKernelIsa::SSE2}) {
    if (KernelIsaSupported(isa)) return &BlendKernels(isa);
  }
  return &ScalarBlendKernelSet();
}

const TBlendKernelSet*& ActiveSet() {
  // Initialised once, on the first call. The reference lets UseBlendKernels replace the choice.
  static const TBlendKernelSet* active = FastestKernels();
  return active;
}

}  // namespace

const TBlendKernelSet& ActiveBlendKernels() {
  return *ActiveSet();
}

void UseBlendKernels(TKernelIsa Isa) {
  ActiveSet() = &BlendKernels(Isa);
}

void UseBlendKernels(const TBlendKernelSet& Set) {
  ActiveSet() = &Set;
}

}  // namespace kiv
