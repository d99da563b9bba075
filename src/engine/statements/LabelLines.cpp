// Label lines: statements whose word is "@@" followed by a name. Reading
// such a line has already made it the reader's current label; the group
// takes every label line, whatever its code, so that none reaches the
// general statements or an object.
#include "engine/statements/KivStatements.h"

namespace kiv {

namespace {

// Takes the line and does nothing more until the control statements arrive
// (the check that no block is open, the file variables).
void TakeLabelLine(TCommandContext&) {}

}  // namespace

constinit const TCommandTable kLabelLines(TakeLabelLine);

}  // namespace kiv
