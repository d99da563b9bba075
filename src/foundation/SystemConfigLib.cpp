#include "foundation/SystemConfigLib.h"

#include "foundation/FoundationTexts.h"

namespace kiv {

TSystemData SystemSettings;
TSystemData DefaultSettings;

void InitSystemSettings() {
  TSystemData start;
  start.ScreenWidth = 800;
  start.ScreenHeight = 600;
  start.GameTitle = "UnTitled";
  start.DefaultFont = config_texts::kDefaultFont;
  start.FullScreen = 0;
  start.FPSLimit = 40;
  start.Interlace = 0;
  start.StreamLength = 131072;
  start.CRCCheck = 1;
  start.ScriptFrameSkip = 1;
  SystemSettings = start;
  DefaultSettings = TSystemData();
}

}  // namespace kiv
