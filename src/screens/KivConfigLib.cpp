#include "screens/KivConfigLib.h"

#include "foundation/PackLib.h"

namespace kiv {

void ClearCaches() {
  // The data-file memory cache is the only one so far; the image and
  // decoded-sound caches are flushed here too once they exist.
  FlushDataFileCache();
}

}  // namespace kiv
