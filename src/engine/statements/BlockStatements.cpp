// The block statements: \if, \then, \else, \fi, \for, \next, \case, \ans and
// \end, which open, switch and close the blocks of the current routine, and
// the skipping of the branches that do not run. The table stays empty until
// they arrive with the control statements: until then every statement goes
// on to the jumps.
#include "engine/statements/KivStatements.h"

namespace kiv {

constinit const TCommandTable kBlockStatements{};

}  // namespace kiv
