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

// The vector kernel sets that run here: those of VectorIsas, then the wide
// one where the processor has AVX-512.
inline std::vector<const TBlendKernelSet*> VectorSets() {
  std::vector<const TBlendKernelSet*> sets;
  for (TKernelIsa isa : VectorIsas()) sets.push_back(&BlendKernels(isa));
  if (const TBlendKernelSet* wide = WideBlendKernels()) sets.push_back(wide);
  return sets;
}

// Every kernel set the drawing routines can run with here, the reference
// first.
inline std::vector<const TBlendKernelSet*> AllSets() {
  std::vector<const TBlendKernelSet*> sets{&BlendKernels(TKernelIsa::Scalar)};
  for (const TBlendKernelSet* set : VectorSets()) sets.push_back(set);
  return sets;
}

inline std::string IsaName(TKernelIsa Isa) {
  return BlendKernels(Isa).Name;
}

class TUseKernels {
 public:
  explicit TUseKernels(TKernelIsa Isa) : previous_(&ActiveBlendKernels()) { UseBlendKernels(Isa); }
  explicit TUseKernels(const TBlendKernelSet& Set) : previous_(&ActiveBlendKernels()) {
    UseBlendKernels(Set);
  }
  ~TUseKernels() { UseBlendKernels(*previous_); }

 private:
  const TBlendKernelSet* previous_;
};

}  // namespace test
}  // namespace kiv
