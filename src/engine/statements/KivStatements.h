// The tables of the statement groups, in the order the dispatcher offers a
// statement to them; each group's statements are in a file of their own.
#pragma once
#include "engine/thread/KivCommandTable.h"

namespace kiv {

extern const TCommandTable kBlockStatements;    // BlockStatements.cpp
extern const TCommandTable kJumpStatements;     // JumpStatements.cpp
extern const TCommandTable kLabelLines;         // LabelLines.cpp
extern const TCommandTable kGeneralStatements;  // GeneralStatements.cpp

}  // namespace kiv
