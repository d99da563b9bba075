#include "objects/MessageLib.h"

namespace kiv {

int32_t AutoPlayWaitCounter = 0;

}  // namespace kiv
