#include "objects/widgets/MessageLib.h"

namespace kiv {

int32_t AutoPlayWaitCounter = 0;
int32_t AutoPlayWaitAllowance = 0;

}  // namespace kiv
