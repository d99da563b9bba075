#include "foundation/SystemConfigLib.h"

namespace kiv {

TSystemData SystemSettings;
TSystemData DefaultSettings;

void InitSystemSettings() {
  TSystemData start;
  start.ScreenWidth = 800;
  start.ScreenHeight = 600;
  start.GameTitle = "UnTitled";
  // "ＭＳ ゴシック"
  start.DefaultFont = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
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
