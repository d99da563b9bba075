// The message log: the pages the message windows have shown. It keeps no
// pages (no message window writes to it), so clearing it does nothing.
#pragma once

namespace kiv {

class TKivLogData {
 public:
  virtual ~TKivLogData() = default;
  virtual void Clear() {}
};

}  // namespace kiv
