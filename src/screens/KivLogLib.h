// The message-log screen (frame state 8), from "System\Log\Layout.dat".
#pragma once
#include <cstdint>

namespace kiv {

class TKivScreenHost;

class TKivLog {
 public:
  explicit TKivLog(TKivScreenHost* host) : Host(host) {}
  virtual ~TKivLog() = default;
  // Without a layout the engine runs the script label "@@LOG" instead.
  // Always false until the log screen reads its layout, so the engine always
  // runs the label; the operations below do nothing until then.
  virtual bool LayoutExists() { return false; }
  virtual void Open() {}
  // One frame: true when the log is to close.
  virtual bool Update(int64_t /*elapsed*/) { return true; }
  virtual void Draw() {}
  virtual void Close() {}
  virtual void Reset() {}

  TKivScreenHost* Host;  // not owned
};

}  // namespace kiv
