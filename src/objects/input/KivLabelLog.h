// A map from a text key to a 32-bit number, kept in the system-data file.
// The engine keeps two: the read-text log (script label to the highest line
// read, which drives the skip-read-text mode) and the file-use log (data
// file name to how often scripts used it). Keys are case-insensitive.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/uHashTable.h"

namespace kiv {

class TStream;

class TLabelLog {
 public:
  static constexpr int32_t kBuckets = 256;

  TLabelLog() : table_(kBuckets) { Renew(); }

  // Stores the value; unless forced, only one larger than the stored value
  // (-1 when none) is taken. True when stored.
  bool SetValue(std::string_view key, int32_t value, bool force);
  // The stored value, -1 when none.
  int32_t GetValue(std::string_view key);
  void Clear() {
    table_.Clear();
    Renew();
  }
  int32_t Count() const { return table_.Count(); }
  // Changes whenever a stored value may have gone down or away (a clear, a
  // load, a forced store); otherwise values only rise. Unique in the
  // process, so that a log made where another one was never answers the
  // other's serial.
  uint64_t Serial() const { return serial_; }

  // The hash-table file form. A file that is no table of this log (a wrong
  // version or bucket count), or one cut short, leaves the log empty and
  // answers false.
  bool LoadFromStream(TStream& stream);
  bool SaveToStream(TStream& stream) const;

 private:
  void Renew();

  THashTable table_;
  uint64_t serial_ = 0;
};

// The highest use count the file-use log keeps.
inline constexpr int32_t kMaxFileUseCount = 16777215;

// Counts one use of a data file in the file-use log. Files under "system\"
// and the engine's "$$$" pseudo-files are never counted; another file only
// when its path contains one of the prefixes (compared lower-cased; an empty
// prefix matches nothing). The count rises by one, up to kMaxFileUseCount.
// True when it rose.
bool CountFileUse(TLabelLog& log, std::string_view path, const std::vector<std::string>& prefixes);

}  // namespace kiv
