// Commands of the extend object ("ext"), which owns no widget: "s" gives
// the thread a label for the next request it leaves and holds its
// statements for two frames; "i" only holds them.
#include <string>

#include "engine/thread/KivObjectCommands.h"
#include "engine/thread/KivScriptTypes.h"

namespace kiv {

namespace ext_commands {
namespace {

// The label is held by the thread until it leaves a request: the request
// goes to it unless it brings a label of its own (TKivScriptRequests::
// HeldLabel). A pending label alone would be gone at the start of the
// next frame, before any request could read it.
void SetLabel(TCommandContext& context) {
  TKivScriptRequests& requests = RequestsOf(context.Thread);
  requests.HeldLabel = TextArgument(context, 1);
  requests.Label = requests.HeldLabel;
  SetFrameHold(context.Thread, 0);
}

void Hold(TCommandContext& context) {
  SetFrameHold(context.Thread, 0);
}

constexpr TCommandRow kRows[] = {
    {"s", SetLabel},
    {"i", Hold},
};

}  // namespace
}  // namespace ext_commands

extern constinit const TCommandTable kExtendCommands = CommandTable<ext_commands::kRows>();

}  // namespace kiv
