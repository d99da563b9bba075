/*
 * Freezes the current game picture as a background image for system screens. The host's graphic
 * layer redraws the scene into its screen image. That image is copied, or replaced by black when
 * it is empty, then made fully opaque, and finally tinted with the blend colour.
 */
#include "screens/KivSceneCapture.h"

#include "graphics/image/ARGB8888Lib.h"
#include "objects/KivGraphicLib.h"
#include "screens/KivScreenHost.h"

namespace kiv {

namespace {

constexpr int32_t kAllDepths = 65535;
constexpr int32_t kBlendMode = 2;  // alpha blend: the colour's alpha byte sets its strength

}  // namespace

void CaptureScene(TKivScreenHost* host, TARGB8888& background, uint32_t blendColor) {
  background.Clear();
  TKivGraphic* graphic = host ? host->Graphic() : nullptr;
  if (!graphic) return;
  // The scene is drawn first so the screen image holds the current frame before it is copied.
  host->DrawScene(false, kAllDepths);
  TARGB8888* screen = graphic->GetScreenImage();
  if (screen && !screen->Empty()) {
    background.Assign(screen);
  } else if (graphic->Width() > 0 && graphic->Height() > 0) {
    background.SetSize(graphic->Width(), graphic->Height());
    background.FillRect(0, 0, graphic->Width(), graphic->Height(), 0xFF000000);
  }
  if (background.Empty()) return;
  const int32_t width = background.Width(), height = background.Height();
  // The alpha channel is forced to 255 so the tint is blended over an opaque picture.
  background.SetAlphaRect(0, 0, width, height, 255);
  if (blendColor != 0)
    background.FillRectEx(blendColor, kBlendMode, 0, 0, static_cast<float>(width), static_cast<float>(height), 0,
                          height);
  background.Changed();
}

}  // namespace kiv
