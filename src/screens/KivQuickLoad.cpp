#include "screens/KivQuickLoad.h"

#include <cstdio>

#include "foundation/SystemConfigLib.h"
#include "platform/files.h"

namespace kiv {

std::string SelectQuickSaveFile() {
  for (int32_t i = 0; i < SystemSettings.QuickSaveCount; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "QuickSaveData%d.svd", static_cast<int>(i));
    if (!platform::GameFileExists(std::string("SaveData\\") + name)) return name;
  }
  return std::string();
}

}  // namespace kiv
