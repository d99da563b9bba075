// The save and load screens (frame states 9 and 10), from
// "System\FileSelect\SaveLayout.dat" and "LoadLayout.dat".
#pragma once
#include <cstdint>
#include <string>

namespace kiv {

class TKivScreenHost;

class TKivFileselect {
 public:
  explicit TKivFileselect(TKivScreenHost* host) : Host(host) {}
  virtual ~TKivFileselect() = default;
  // Load flag 0 save, 1 load. Without a layout the engine runs the script
  // label "@@SAVE" or "@@LOAD" instead. Always false until the screens read
  // their layouts, so the engine always runs the labels; Open, Update, Draw
  // and Reset do nothing until then.
  virtual bool LayoutExists(int32_t /*load*/) { return false; }
  virtual void Open(int32_t /*load*/) {}
  // One frame: -1 cancelled, 0 still open, 1 a file chosen.
  virtual int32_t Update(int64_t /*elapsed*/) { return -1; }
  virtual void Draw() {}
  virtual void Close() {
    FileName.clear();
    EventLabel.clear();
  }
  virtual void Reset() {}

  TKivScreenHost* Host;  // not owned
  // The chosen file (without folder) and the event text that goes with it.
  std::string FileName;
  std::string EventLabel;
};

}  // namespace kiv
