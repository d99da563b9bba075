// A "--kernels=NAME" option of the drawing benchmarks: runs them on one
// instruction set's kernels (avx512, avx2, sse2 or scalar) instead of the
// fastest this processor has, so that a machine with AVX-512 can measure the
// kernels an AVX2-only processor would run. The option is taken out of the
// command line before Google Benchmark sees it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "graphics/image/ARGB8888Blend.h"

namespace kiv::bench {

inline void ChooseKernels(int& argc, char** argv) {
  constexpr std::string_view option = "--kernels=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (!arg.starts_with(option)) {
      argv[kept++] = argv[i];
      continue;
    }
    const std::string_view name = arg.substr(option.size());
    bool ok = true;
    if (name == "avx512") {
      if (const TBlendKernelSet* wide = WideBlendKernels())
        UseBlendKernels(*wide);
      else
        ok = false;
    } else if (name == "avx2" || name == "sse2" || name == "scalar") {
      const TKernelIsa isa = name == "avx2"   ? TKernelIsa::AVX2
                             : name == "sse2" ? TKernelIsa::SSE2
                                              : TKernelIsa::Scalar;
      ok = KernelIsaSupported(isa);
      if (ok) UseBlendKernels(isa);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "%.*s: not a kernel set this processor runs (avx512, avx2, sse2, scalar)\n",
                   int(arg.size()), arg.data());
      std::exit(1);
    }
  }
  argc = kept;
  argv[argc] = nullptr;
}

}  // namespace kiv::bench
