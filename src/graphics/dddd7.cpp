#include "graphics/dddd7.h"

namespace kiv {

TDDDD7::TDDDD7() = default;
TDDDD7::~TDDDD7() = default;

}  // namespace kiv
