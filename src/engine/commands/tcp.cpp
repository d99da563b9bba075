// Commands of the "tcp" object: a placeholder for network connections.
// Every command is taken and does nothing, so that scripts written for it
// run on without reports.
#include "engine/thread/KivObjectCommands.h"

namespace kiv {

namespace {

void TakeAndIgnore(TCommandContext&) {}

}  // namespace

extern constinit const TCommandTable kTcpCommands = TCommandTable(TakeAndIgnore);

}  // namespace kiv
