// Fakes of the services the engine object drives: script threads that leave
// the requests a test gives them and count what they were asked, screens
// that answer from a queue, a main window that records its caption and
// status lines.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/KivSystemLib.h"
#include "graphics/animation/KivDirectShow.h"
#include "graphics/animation/KivFlashLib.h"
#include "graphics/compositor/ARGB8888CellDrawLib.h"
#include "graphics/display/DirectXPackLib.h"
#include "graphics/display/dddd7.h"
#include "objects/KivGraphicLib.h"
#include "objects/input/uInputDevice.h"
#include "objects/widgets/KivLogdataLib.h"
#include "platform/display.h"
#include "screens/KivConfigLib.h"
#include "screens/KivFileSelect.h"
#include "screens/KivLogLib.h"
#include "screens/KivMenuLib.h"
#include "screens/KivQuickLoad.h"
#include "sound/uSoundLib.h"

namespace kiv::test {

// A display that counts the frames shown.
struct TCountingDisplay : platform::TDisplay {
  int frames = 0;
  int width = 0, height = 0;
  // Records the mode it is asked for and always succeeds, so IsFullScreen, BufferWidth and
  // BufferHeight report back what the last SetMode set; before any SetMode they report windowed, 0
  // and 0.
  bool full = false;
  bool SetMode(bool fullScreen, int w, int h) override {
    full = fullScreen, width = w, height = h;
    return true;
  }
  bool IsFullScreen() const override { return full; }
  int BufferWidth() const override { return width; }
  int BufferHeight() const override { return height; }
  // The desktop size is fixed at 1280 by 1024 and the one mode listed matches it, so tests see the
  // same desktop and mode list on every machine.
  void GetDesktopSize(int& w, int& h) const override { w = 1280, h = 1024; }
  std::vector<platform::TDisplayMode> DisplayModes() const override { return {{1280, 1024, 32, 60}}; }
  // Counts the frame and reports success without reading the pixels: the comma expression
  // increments frames, then yields true.
  bool Present(const uint32_t*, int, int, int) override { return ++frames, true; }
};

// Counts invalidations and presents instead of drawing anything.
struct TFakeCompositor : TARGB8888CellDraw {
  int invalidated = 0;
  int presented = 0;
  void InvalidateAll() override { ++invalidated; }
  void PresentToDirectDraw(TDDDD7&, int32_t, int32_t, bool, bool) override { ++presented; }
};

// Hands out its own compositor member, so counts on the graphic and on its compositor can both be
// checked through one object; presented counts every Present, wholePresented only those whose last
// flag is set.
struct TFakeGraphic : TKivGraphic {
  TFakeCompositor compositor;
  int presented = 0;
  int wholePresented = 0;
  TARGB8888CellDraw* Compositor() override { return &compositor; }
  void Present(TDDDD7&, int32_t, int32_t, bool, bool whole) override {
    ++presented;
    if (whole) ++wholePresented;
  }
};

// A thread whose frame step leaves the next queued request (with its label).
struct TFakeScript : TKivScript {
  using TKivScript::TKivScript;
  // One request that a later frame step with statements on copies into Requests(), code and label
  // together.
  struct TStep {
    uint8_t request;
    std::string label;
  };
  std::deque<TStep> steps;
  TFakeGraphic graphic;
  int frameSteps = 0;       // every frame step
  int statementSteps = 0;   // steps with statements on
  int inputSteps = 0;       // steps with input on
  int resets = 0;
  int inputPauses = 0;
  int draws = 0;
  std::vector<std::string> executed;
  std::vector<std::string> events;
  // What SaveGame and LoadGame return; the file names asked for are recorded in saved and loaded
  // whether the result is success or failure.
  bool saveResult = true;
  bool loadResult = true;
  std::vector<std::string> saved, loaded;
  std::string position = "StartUp.s (12)";

  // Runs the base reset first so the thread is in its real reset state, then counts it.
  void Reset() override {
    TKivScript::Reset();
    ++resets;
  }
  void FrameStep(int64_t, bool statements, bool input) override {
    // The code is cleared first so a step that hands out nothing leaves srNone rather than the
    // previous step's request.
    Requests().Code = srNone;
    ++frameSteps;
    if (statements) ++statementSteps;
    if (input) ++inputSteps;
    // The counters go up before this return, so a frame with statements off or an empty queue is
    // still counted. Example: with two steps queued, FrameStep(t, false, true) counts one frame
    // and one input step and leaves both queued; the next FrameStep(t, true, false) hands out the
    // first.
    if (!statements || steps.empty()) return;
    Requests().Code = steps.front().request;
    Requests().Label = steps.front().label;
    steps.pop_front();
  }
  void DrawScene(bool, bool, int32_t) override { ++draws; }
  void ExecuteText(const std::string& text) override { executed.push_back(text); }
  // Records the event's name (the label without "@@").
  void RaiseEvent(const std::string&, const std::string& second, const std::string&) override {
    // The second argument needs at least two characters; a shorter one makes substr throw
    // std::out_of_range.
    events.push_back(second.substr(2));
  }
  void InputPause() override { ++inputPauses; }
  bool SaveGame(const std::string& file, bool) override {
    saved.push_back(file);
    return saveResult;
  }
  bool LoadGame(const std::string& file) override {
    loaded.push_back(file);
    return loadResult;
  }
  std::string PositionText() override { return position; }
  // Returns the thread's own fake graphic, so presents made through the thread are counted on it.
  TKivGraphic* Graphic() override { return &graphic; }
};

// Counts updates and resets without reading any device.
struct TFakeInput : TInput {
  int updates = 0;
  int resets = 0;
  void Update() override { ++updates; }
  void Reset() override { ++resets; }
};

// LayoutExists answers from layout; Update hands out the queued results one per call.
struct TFakeMenu : TKivMenu {
  using TKivMenu::TKivMenu;
  bool layout = true;
  std::deque<int32_t> results;
  int opened = 0, closed = 0, drawn = 0;
  bool LayoutExists() override { return layout; }
  void Open() override { ++opened; }
  int32_t Update(int64_t) override {
    // Example: with results {3, 5}, Update returns 3, then 5, then 0 on every later call.
    if (results.empty()) return 0;
    const int32_t r = results.front();
    results.pop_front();
    return r;
  }
  void Draw() override { ++drawn; }
  void Close() override { ++closed; }
};

// Like the menu fake, and openedWith keeps each argument of Open in call order.
struct TFakeFileSelect : TKivFileselect {
  using TKivFileselect::TKivFileselect;
  bool layout = true;
  std::deque<int32_t> results;
  std::vector<int32_t> openedWith;
  bool LayoutExists(int32_t) override { return layout; }
  void Open(int32_t load) override { openedWith.push_back(load); }
  int32_t Update(int64_t) override {
    if (results.empty()) return 0;
    const int32_t r = results.front();
    results.pop_front();
    return r;
  }
};

// Counts ApplySettings and records each page ShowModal is asked for, without showing a window.
struct TFakeConfig : TKivConfig {
  int applied = 0;
  std::vector<int32_t> shownPages;
  void ApplySettings() override { ++applied; }
  void ShowModal(int32_t page) override { shownPages.push_back(page); }
};

// Builds the fakes and keeps a raw pointer to the last object of each kind it made, so tests can
// drive them; the returned unique_ptr owns the object, so a pointer is valid only while its owner
// keeps it.
struct TFakeFactory : TKivServiceFactory {
  TFakeScript* game = nullptr;
  TFakeScript* system = nullptr;
  TFakeInput* input = nullptr;
  TFakeMenu* menu = nullptr;
  TFakeFileSelect* fileSelect = nullptr;
  TFakeConfig* config = nullptr;
  std::unique_ptr<TKivScript> NewScriptThread(const std::string& name) override {
    auto thread = std::make_unique<TFakeScript>(name);
    (name == "GameThread" ? game : system) = thread.get();
    return thread;
  }
  std::unique_ptr<TInput> NewInput(platform::TWindow*) override {
    auto p = std::make_unique<TFakeInput>();
    input = p.get();
    return p;
  }
  std::unique_ptr<TKivConfig> NewConfigForm() override {
    auto p = std::make_unique<TFakeConfig>();
    config = p.get();
    return p;
  }
  std::unique_ptr<TKivMenu> NewMenu(TKivScreenHost* host) override {
    auto p = std::make_unique<TFakeMenu>(host);
    menu = p.get();
    return p;
  }
  std::unique_ptr<TKivFileselect> NewFileSelect(TKivScreenHost* host) override {
    auto p = std::make_unique<TFakeFileSelect>(host);
    fileSelect = p.get();
    return p;
  }
};

struct TFakeMainWindow : TKivMainWindow {
  std::vector<std::string> captions;
  std::vector<std::string> statusTexts;
  std::vector<int32_t> statusY;
  bool active = true;
  int minimized = 0;
  void SetCaption(const std::string& caption) override { captions.push_back(caption); }
  bool IsActiveWindow() override { return active; }
  void Minimize() override { ++minimized; }
  uint32_t Color() const override { return color; }
  void SetColor(uint32_t c) override { color = c; }
  uint32_t color = 0;
  // Appends each text and its y to parallel vectors, so statusTexts[i] was drawn at statusY[i];
  // lines from earlier calls are kept, not replaced.
  void DrawStatusTexts(const std::vector<TStatusText>& texts) override {
    for (const TStatusText& t : texts) {
      statusTexts.push_back(t.text);
      statusY.push_back(t.y);
    }
  }
};

// Real script threads and the real input device; the screens stay fakes.
struct TRealThreadFactory : TFakeFactory {
  // Overrides only the thread and input builders, so game, system and input stay null while menu,
  // fileSelect and config are still set by the inherited builders.
  std::unique_ptr<TKivScript> NewScriptThread(const std::string& name) override {
    return std::make_unique<TKivScript>(name);
  }
  std::unique_ptr<TInput> NewInput(platform::TWindow* window) override {
    // Names the base factory explicitly to skip TFakeFactory's override, so the base factory's own
    // input is made.
    return TKivServiceFactory::NewInput(window);
  }
};

}  // namespace kiv::test
