// The blend-kernel instruction sets a test runs through, and a guard that
// makes the drawing routines use one of them for the length of a test.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "graphics/image/ARGB8888Blend.h"

namespace kiv {

inline void PrintTo(TKernelIsa Isa, std::ostream* Out) {
  *Out << BlendKernels(Isa).Name;
}

namespace test {

// The vector instruction sets built in and supported here (not the scalar
// reference).
inline std::vector<TKernelIsa> VectorIsas() {
  std::vector<TKernelIsa> isas;
  for (TKernelIsa isa : {TKernelIsa::SSE2, TKernelIsa::AVX2}) {
    if (KernelIsaSupported(isa) && &BlendKernels(isa) != &BlendKernels(TKernelIsa::Scalar))
      isas.push_back(isa);
  }
  return isas;
}

// Every set the drawing routines can run with here, the reference first.
inline std::vector<TKernelIsa> AllIsas() {
  std::vector<TKernelIsa> isas{TKernelIsa::Scalar};
  for (TKernelIsa isa : VectorIsas()) isas.push_back(isa);
  return isas;
}

inline std::string IsaName(TKernelIsa Isa) {
  return BlendKernels(Isa).Name;
}

class TUseKernels {
 public:
  explicit TUseKernels(TKernelIsa Isa) : previous_(&ActiveBlendKernels()) { UseBlendKernels(Isa); }
  ~TUseKernels() {
    for (TKernelIsa isa : {TKernelIsa::Scalar, TKernelIsa::SSE2, TKernelIsa::AVX2}) {
      if (&BlendKernels(isa) == previous_) UseBlendKernels(isa);
    }
  }

 private:
  const TBlendKernelSet* previous_;
};

}  // namespace test
}  // namespace kiv
