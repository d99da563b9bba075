// Flash movies (the platform's Flash control): one movie shown in an area of
// the main window, with the control's properties, methods and its FSCommand
// event. No Flash player exists for Linux, so the control made here is a
// null one: it takes every call, shows nothing, and answers as a movie of
// 0 frames that never plays (CreateFlashControl). Tests hand the engine
// controls of their own through a TFlashControlFactory.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace kiv::platform {

class TFlashControl {
 public:
  virtual ~TFlashControl() = default;
  // Properties.
  virtual void SetMenu(bool Menu) = 0;
  virtual bool Menu() const = 0;
  virtual void SetLoop(bool Loop) = 0;
  virtual void SetScale(const std::string& Scale) = 0;
  virtual void SetQuality2(const std::string& Quality) = 0;
  virtual int TotalFrames() const = 0;
  // Methods.
  virtual void LoadMovie(int Layer, const std::string& Path) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void Rewind() = 0;
  virtual void GotoFrame(int Frame) = 0;
  virtual int CurrentFrame() const = 0;
  virtual bool IsPlaying() const = 0;
  virtual void SetVariable(const std::string& Name, const std::string& Value) = 0;
  virtual std::string GetVariable(const std::string& Name) const = 0;
  // The area it shows in: bounds in the window's client pixels, shown or
  // hidden, keyboard focus, drawing at once, and making the area anew at its
  // size.
  virtual void SetBounds(int Left, int Top, int Width, int Height) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  virtual void SetFocus() = 0;
  virtual void Update() = 0;
  virtual void Recreate() = 0;
  // The movie's FSCommand calls (command, arguments), when assigned.
  std::function<void(const std::string&, const std::string&)> OnFSCommand;
};

// Makes a control; nothing when it cannot be made.
using TFlashControlFactory = std::function<std::unique_ptr<TFlashControl>()>;

// The null control: keeps what it is given (menu flag, bounds, shown or
// hidden) and answers 0 total frames, frame 0, never playing, and empty
// text for every variable; no FSCommand is ever raised.
std::unique_ptr<TFlashControl> CreateFlashControl();

}  // namespace kiv::platform
