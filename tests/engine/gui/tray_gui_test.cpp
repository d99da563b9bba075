// The desktop's notification-area icon under Xvfb, which has no notification
// area: the icon says it is not available and the tray logic still runs.
#include <gtest/gtest.h>

#include "engine/app/TaskTray.h"
#include "platform/clock.h"
#include "platform/tray.h"
#include "support/fakes/fake_window.h"
#include "support/fakes/test_clock.h"

namespace kiv {
namespace {

TEST(DesktopTray, WithoutNotificationAreaTheIconIsNotAvailable) {
  auto icon = platform::CreateTrayIcon();
  icon->Add("kiv");
  for (int i = 0; i < 10; ++i) icon->ProcessEvents();
  EXPECT_FALSE(icon->Available());
  icon->Remove();

  platform::TTestClock clock(0);
  platform::TClockOverride clockOverride(clock);
  platform::TFakeWindow window;
  window.Show();
  TTaskTray tray(window);
  tray.SetMode(2);
  EXPECT_TRUE(tray.IconShown());
  clock.Advance(500);
  tray.TimerTick();
  window.Minimize();
  clock.Advance(500);
  tray.TimerTick();
  EXPECT_FALSE(window.IsVisible());
  window.Restore();
  clock.Advance(500);
  tray.TimerTick();
  EXPECT_TRUE(window.IsVisible());
}

}  // namespace
}  // namespace kiv
