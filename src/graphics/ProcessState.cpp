#include "graphics/ProcessState.h"

#include "foundation/FoundationTexts.h"
#include "graphics/animation/AnimationBmpLib.h"
#include "graphics/animation/uARGB8888Manager.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "graphics/fonts/ARGB8888FontLib.h"
#include "graphics/fonts/BitmapFontLib.h"
#include "graphics/image/ARGB8888Lib.h"

namespace kiv {

void ResetGraphicsState() {
  // The font slots first: their glyphs may come from the caches below.
  FreeFontSlots();
  DefaultFontFace = config_texts::kDefaultFont;
  CreateARGB8888Manager();
  CreateMotionDataManager();
  ChangeCounter = 0;
  FrameParity = 0;
  InterlaceDrawing = 0;
  FontChangeSerial = 0;
  MessageLayerAlpha = 255;
  ResetDDDDProcessState();
  // A size no desktop has: the 800 x 600 assumed until one is recorded.
  TDirectXPack::RecordDesktopSize(0, 0);
}

}  // namespace kiv
