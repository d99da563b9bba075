// The reference converters, written straight from the pixel formulas.
#include "graphics/display/ARGB8888SurfaceCopyKernels.h"

namespace kiv {

const TSurfaceCopyKernelSet& ScalarSurfaceCopyKernelSet() {
  static constexpr TSurfaceCopyKernelSet set{"scalar", &ScalarRowTo32, &ScalarRowTo24, &ScalarRowTo565,
                                             &ScalarRowTo555};
  return set;
}

}  // namespace kiv
