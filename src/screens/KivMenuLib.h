// The built-in menu screen (frame state 7), drawn on `GameThread`'s
// compositor from the layout file "System\Menu\Layout.dat".
#pragma once
#include <cstdint>

namespace kiv {

class TKivScreenHost;

class TKivMenu {
 public:
  explicit TKivMenu(TKivScreenHost* host) : Host(host) {}
  virtual ~TKivMenu() = default;
  // Whether the menu's layout file is there; without it the engine runs the
  // script label "@@MENU" instead. Always false until the menu reads its
  // layout, so the engine always runs the label; the operations below do
  // nothing until then.
  virtual bool LayoutExists() { return false; }
  virtual void Open() {}
  // One frame: 0 while the menu runs, else its result code.
  virtual int32_t Update(int64_t /*elapsed*/) { return 0; }
  virtual void Draw() {}
  virtual void Close() {}
  virtual void Reset() {}

  TKivScreenHost* Host;  // not owned
};

}  // namespace kiv
