/*
 * Supplies the Linux Flash control: TNullFlashControl keeps only its menu flag and its
 * shown-or-hidden state, ignores every other call, and answers 0 frames, frame 0, never playing
 * and empty variable text.
 */
#include "platform/flash.h"

namespace kiv::platform {
namespace {

class TNullFlashControl final : public TFlashControl {
 public:
  void SetMenu(bool Menu) override { menu_ = Menu; }
  bool Menu() const override { return menu_; }
  void SetLoop(bool) override {}
  void SetScale(const std::string&) override {}
  void SetQuality2(const std::string&) override {}
  int TotalFrames() const override { return 0; }
  void LoadMovie(int, const std::string&) override {}
  void Play() override {}
  void Stop() override {}
  void Rewind() override {}
  void GotoFrame(int) override {}
  int CurrentFrame() const override { return 0; }
  bool IsPlaying() const override { return false; }
  void SetVariable(const std::string&, const std::string&) override {}
  std::string GetVariable(const std::string&) const override { return std::string(); }
  void SetBounds(int, int, int, int) override {}
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool Visible() const override { return visible_; }
  void SetFocus() override {}
  void Update() override {}
  void Recreate() override {}

 private:
  // Starts true, so Menu() answers true until SetMenu changes it.
  bool menu_ = true;
  // Starts shown; only Show and Hide change it.
  bool visible_ = true;
};

}  // namespace

// Never answers nothing: each call makes a fresh control that the caller owns.
std::unique_ptr<TFlashControl> CreateFlashControl() {
  return std::make_unique<TNullFlashControl>();
}

}  // namespace kiv::platform
