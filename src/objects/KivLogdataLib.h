// The message log: the pages the message windows have shown.
#pragma once

namespace kiv {

class TKivLogData {
 public:
  virtual ~TKivLogData() = default;
  virtual void Clear() {}
};

}  // namespace kiv
