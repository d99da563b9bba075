// The general statements: the statements that are neither block
// statements, jumps nor label lines and that name no object (waits, text
// and pattern functions, variable declarations, thread requests and a few
// switches). The table stays empty until they arrive: until then every
// statement goes on to the scope objects.
#include "engine/statements/KivStatements.h"

namespace kiv {

constinit const TCommandTable kGeneralStatements{};

}  // namespace kiv
