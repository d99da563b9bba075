// The start-up settings form "起動設定", shown before the game starts when
// the game asks for it (`ConfigStartupSkip` 0): the display and sound
// choices that take effect only at start-up, a preview playing the game's
// start-up animation, the gamepad form and the system report. "起動"
// stores the choices in `SystemSettings`; "終了" or closing the window
// stores nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/image/ARGB8888Lib.h"
#include "platform/startup_forms.h"

namespace kiv {

class TAnimationBMP;
class TARGB8888CellDraw;
struct TSystemData;

// The start-up form's animation.
inline constexpr char kStartupAnimationFile[] = "System\\Startup\\Startup.b";

// The system report the information page shows (lines separated by CR LF):
// the settings form's report without the script's version line, unless
// replaced (tests). Empty: the page stays empty.
extern std::function<std::string()> StartupSystemReport;
// Puts the engine's own report back in StartupSystemReport.
void ResetStartupSystemReport();

class TStartupMenu : public platform::TStartupFormModel {
 public:
  // The size of the animation's frame; the preview shows it scaled to fit.
  static constexpr int32_t kFrameSize = 320;
  static constexpr int32_t kPreviewSize = 240;

  // FormCreate: pages, controls and choices from `SystemSettings`, the
  // compositor and the animation (loaded when its file exists).
  TStartupMenu();
  ~TStartupMenu() override;

  // Shows the form modally: whether the player started the game. A form
  // that cannot be shown (no desktop) starts the game with the settings as
  // they are.
  virtual bool ShowModal();

  // 1 after "起動".
  uint8_t Accepted = 0;
  // The time (ms) of the last preview step.
  uint32_t LastTick = 0;
  std::unique_ptr<TAnimationBMP> Animation;
  std::unique_ptr<TARGB8888CellDraw> CellDraw;

  // The choices shown for a settings record: the boxes of the graphic,
  // sound and option pages, and the interlace box.
  void ShowGraphicChoices(const TSystemData& Settings);
  void ShowSoundChoices(const TSystemData& Settings);
  void ShowOptionChoices(const TSystemData& Settings);

  void ComboChanged(int32_t Box) override;
  void Tick() override;
  void ResetClick(int32_t Page) override;
  void PadClick() override;
  void CopyClick() override;
  void StartClick() override;
  void ExitClick() override { CloseRequested = true; }

 private:
  void ScalePreview();
  void FramePreview();
  TARGB8888 picture_;
};

}  // namespace kiv
