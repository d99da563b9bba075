// The jumps and calls: \jmp, \go, \sub, \ret, \brk and \cnt. The table
// stays empty until they arrive with the control statements: until then
// every statement goes on to the label lines and the general statements.
#include "engine/statements/KivStatements.h"

namespace kiv {

constinit const TCommandTable kJumpStatements{};

}  // namespace kiv
