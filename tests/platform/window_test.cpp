// The window layer without a window system: the state kept from events, the
// frame placement, and the fake window other subsystems test against.
#include <gtest/gtest.h>

#include "platform/input_state.h"
#include "platform/sdl_keys.h"
#include "support/fakes/fake_window.h"

namespace kiv::platform {
namespace {

// Plain Shift is down while either side is held and goes up only when both are released.
TEST(InputState, SidedModifiersDriveThePlainCodes) {
  TInputState state;
  state.SetKey(kVkLShift, true);
  state.SetKey(kVkRShift, true);
  EXPECT_TRUE(state.IsDown(kVkShift));
  state.SetKey(kVkLShift, false);
  EXPECT_TRUE(state.IsDown(kVkShift)) << "the right Shift is still held";
  state.SetKey(kVkRShift, false);
  EXPECT_FALSE(state.IsDown(kVkShift));

  // A plain code stands for the left key.
  state.SetKey(kVkControl, true);
  // Setting a plain code marks the left-hand key as down.
  EXPECT_TRUE(state.IsDown(kVkLControl));
  uint8_t table[kKeyCount];
  state.SetKey('A', true);
  // Fill writes 0x80 for each key that is down and 0 for the others into a table of kKeyCount
  // entries.
  state.Fill(table);
  EXPECT_EQ(table['A'], 0x80);
  EXPECT_EQ(table[kVkControl], 0x80);
  EXPECT_EQ(table[kVkMenu], 0);
  // ReleaseAll clears letters and modifiers alike.
  state.ReleaseAll();
  EXPECT_FALSE(state.IsDown('A'));
  EXPECT_FALSE(state.IsDown(kVkControl));
  // Codes outside the table are ignored and never down.
  state.SetKey(300, true);
  state.SetKey(0, true);
  EXPECT_FALSE(state.IsDown(300));
  EXPECT_FALSE(state.IsDown(0));
}

// A key pressed and released between two reads is not down, but the next Fill reports it once and
// then clears the record. Right Shift reports plain Shift as well.
TEST(InputState, APressShorterThanAPollIsReadOnceAndTheLastWheelEventIsKept) {
  TInputState state;
  uint8_t table[kKeyCount];
  state.SetKey('A', true);
  state.SetKey('A', false);
  state.SetKey(kVkRShift, true);
  state.SetKey(kVkRShift, false);
  EXPECT_FALSE(state.IsDown('A'));
  state.Fill(table);
  EXPECT_EQ(table['A'], 0x80) << "pressed since the last read";
  EXPECT_EQ(table[kVkShift], 0x80);
  EXPECT_EQ(table[kVkRShift], 0x80);
  // The second read finds nothing pressed since the first, so both entries are 0.
  state.Fill(table);
  EXPECT_EQ(table['A'], 0);
  EXPECT_EQ(table[kVkShift], 0);

  EXPECT_EQ(state.TakeWheel(), 0);
  // Only the last non-zero event is kept, not a sum: kWheelDelta, then -2 * kWheelDelta, then 0
  // leaves -2 * kWheelDelta, and TakeWheel clears it.
  state.Wheel(kWheelDelta);
  state.Wheel(-2 * kWheelDelta);
  state.Wheel(0);
  EXPECT_EQ(state.TakeWheel(), -2 * kWheelDelta);
  EXPECT_EQ(state.TakeWheel(), 0);
}

// PostKey and PostWheel reach the state at once, while PushWheel waits in the queue until
// ProcessEvents, so the first take gives only 1.
TEST(FakeWindow, PostedInputReachesItsOwnState) {
  TFakeWindow window;
  window.PostKey('B', true);
  EXPECT_TRUE(window.IsKeyDown('B'));
  window.PostKey('B', false);
  EXPECT_FALSE(window.IsKeyDown('B'));
  window.PostWheel(1);
  window.PushWheel(-kWheelDelta);
  EXPECT_EQ(window.TakeWheelDelta(), 1);
  window.ProcessEvents();
  EXPECT_EQ(window.TakeWheelDelta(), -kWheelDelta);
}

// Unknown scancodes, 0 and 500 among them, give 0.
TEST(InputState, KeysMapToVirtualKeyCodes) {
  // Scancodes are USB usage numbers.
  struct {
    int scancode;
    int key;
  } cases[] = {{4, 'A'},         {29, 'Z'},       {30, '1'},   {39, '0'},  {40, 0x0D},
               {41, 0x1B},       {44, 0x20},      {58, 0x70},  {69, 0x7B}, {79, 0x27},
               {82, 0x26},       {88, 0x0D},      {98, 0x60},  {97, 0x69}, {224, kVkLControl},
               {229, kVkRShift}, {230, kVkRMenu}, {137, 0xDC}, {0, 0},     {500, 0}};
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromScancode(c.scancode), c.key) << c.scancode;
}

// The smaller of the two scale factors is used and the frame is centred on the other axis. 800x600
// in 1920x1080 scales by 1080/600 = 1.8 to 1440 wide at x = (1920 - 1440) / 2 = 240, and 1280x720
// in 1280x1024 stays 720 high at y = (1024 - 720) / 2 = 152. A larger frame is scaled down, and a
// zero size on either side gives an empty rectangle.
TEST(Display, FramesFitTheAreaCentredWithTheirShapeKept) {
  struct {
    int frameW, frameH, areaW, areaH;
    TRect expected;
  } cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},
      {800, 600, 1920, 1080, {240, 0, 1440, 1080}},
      {800, 600, 1280, 1024, {0, 32, 1280, 960}},
      {1280, 720, 1280, 1024, {0, 152, 1280, 720}},
      {640, 480, 320, 240, {0, 0, 320, 240}},
      {0, 600, 800, 600, {0, 0, 0, 0}},
      {800, 600, 0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TRect r = FitFrame(c.frameW, c.frameH, c.areaW, c.areaH);
    EXPECT_EQ(r.x, c.expected.x) << c.frameW << "x" << c.frameH << " in " << c.areaW << "x" << c.areaH;
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

// The hardware strings also name LLVM or Mesa, so neither word alone may count as software; an
// empty string is not software.
TEST(Display, SoftwareRasterisersAreKnownByTheirOpenGlRendererString) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSoftwareRasteriser(c.renderer), c.software) << c.renderer;
}

// Records what the window told it, and ends after a number of idle calls.
class TRecorder : public TWindowHandler {
 public:
  explicit TRecorder(TWindow& window) : window_(window) {}
  bool OnIdle() override {
    ++idles;
    // Records whether 'A' is down at each idle call, to show which queued events were delivered
    // before it.
    keysAtIdle.push_back(window_.IsKeyDown('A'));
    return false;
  }
  void OnCloseRequest() override {
    ++closes;
    // The first close request is only counted and the second calls Terminate, so the window closes
    // only when the handler decides.
    if (closes == 2) window_.Terminate();  // the engine decides
  }
  void OnMouseWheel(int delta) override { wheel.push_back(delta); }
  void OnActiveChanged(bool active) override { activity.push_back(active); }

  TWindow& window_;
  int idles = 0, closes = 0;
  std::vector<bool> keysAtIdle, activity;
  std::vector<int> wheel;
};

// Each frame mark ends a batch: the events queued before it are delivered, then OnIdle runs. The
// key released in the second batch shows as up at the second idle, and after the third idle the
// second close terminates Run.
TEST(FakeWindow, PumpsQueuedEventsBetweenIdleCallsAndLeavesClosingToTheEngine) {
  TFakeWindow window;
  TRecorder recorder(window);
  window.SetHandler(&recorder);
  window.PushKey('A', true);
  window.PushFrameMark();
  window.PushKey('A', false);
  window.PushWheel(-kWheelDelta);
  window.PushClose();  // refused: the window stays
  window.PushFrameMark();
  window.PushActive(false);
  window.PushFrameMark();
  window.PushClose();  // accepted
  window.Run();
  EXPECT_TRUE(window.Terminated());
  EXPECT_EQ(recorder.closes, 2);
  EXPECT_EQ(recorder.idles, 3);
  EXPECT_EQ(recorder.keysAtIdle, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(recorder.wheel, std::vector<int>{-kWheelDelta});
  EXPECT_EQ(recorder.activity, std::vector<bool>{false});
  EXPECT_FALSE(window.IsActive());
}

// With nothing queued and no Terminate, Run returns after the number of idle calls set by
// SetIdleLimit, and the window is not terminated.
TEST(FakeWindow, RunStopsAtTheIdleLimit) {
  TFakeWindow window;
  TRecorder recorder(window);
  window.SetHandler(&recorder);
  window.SetIdleLimit(5);
  window.Run();
  EXPECT_EQ(recorder.idles, 5);
  EXPECT_FALSE(window.Terminated());
}

TEST(FakeWindow, RecordsPresentedFramesAndModes) {
  TFakeWindow window;
  ASSERT_TRUE(window.SetMode(false, 4, 2));
  int w = 0, h = 0;
  window.GetClientSize(w, h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  // A frame with a gap after each row.
  std::vector<uint32_t> pixels = {1, 2, 3, 4, 0xDEAD, 5, 6, 7, 8, 0xDEAD};
  // A stride of 5 * 4 bytes means each row of 4 pixels is followed by one gap pixel, and the
  // recorded frame drops the gaps.
  ASSERT_TRUE(window.Present(pixels.data(), 4, 2, 5 * 4));
  // A stride of 3 * 4 bytes is shorter than a row of 4 pixels, so it is refused and no frame is
  // recorded.
  EXPECT_FALSE(window.Present(pixels.data(), 4, 2, 3 * 4));
  ASSERT_EQ(window.Frames().size(), 1u);
  EXPECT_EQ(window.Frames()[0].pixels, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The second row's second pixel is 6 once the gap after the first row is dropped.
  EXPECT_EQ(window.Frames()[0].At(1, 1), 6u);

  ASSERT_TRUE(window.SetMode(true, 1280, 720));
  EXPECT_TRUE(window.IsFullScreen());
  window.GetClientSize(w, h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  window.Center();
  ASSERT_TRUE(window.SetMode(false, 800, 600));
  window.Center();
  int left = 0, top = 0;
  window.GetPosition(left, top);
  // The expected position implies that the fake window centres on a 1280x1024 screen: (1280 - 800)
  // / 2 = 240 and (1024 - 600) / 2 = 212.
  EXPECT_EQ(left, (1280 - 800) / 2);
  EXPECT_EQ(top, (1024 - 600) / 2);
}

}  // namespace
}  // namespace kiv::platform
