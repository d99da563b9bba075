// Commands of plug-in objects: every statement offered to one goes to its
// library, which answers it; the engine knows no command names of its own.
#pragma once
#include "engine/thread/KivCommandTable.h"

namespace kiv {

class TScriptObjectClass;

// Hands the statement to the library instance: arguments 1..8 that are
// written are evaluated once each, their integer sides into the block's
// integers 0..7 and their text sides (at most 255 bytes) into its text
// slots; the command is argument 0 as written. The answer: 0 leaves the
// statement untaken (the dispatcher reports it as undefined); 2 clears the
// results and writes each integer that is not 0 into ResultInt[k] and each
// text slot that is not empty into ResultStr[k], a slot without a zero read
// to its end only; any other answer takes the statement without results.
void OperatePlugin(TCommandContext& context, TScriptObjectClass& instance);

}  // namespace kiv
