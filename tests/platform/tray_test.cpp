#include "platform/tray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::platform {
namespace {

// The icon behind the program's own: records what reaches it.
struct TRecordingIcon final : TTrayIcon {
  std::vector<std::string>* calls;
  bool available = true;
  explicit TRecordingIcon(std::vector<std::string>* log) : calls(log) {}
  bool Available() const override { return available; }
  void Add(std::string_view tip) override { calls->push_back("add " + std::string(tip)); }
  void Remove() override { calls->push_back("remove"); }
  void PopupMenu(std::string_view item, std::function<void()> chosen) override {
    calls->push_back("menu " + std::string(item));
    chosen();
  }
  void ProcessEvents() override { calls->push_back("events"); }
};

struct TrayIconOnFirstAdd : ::testing::Test {
  std::vector<std::string> calls;
  int made = 0;
  TRecordingIcon* real = nullptr;
  std::unique_ptr<TTrayIcon> icon = TrayIconMadeOnFirstAdd([this]() -> std::unique_ptr<TTrayIcon> {
    ++made;
    auto recording = std::make_unique<TRecordingIcon>(&calls);
    real = recording.get();
    return recording;
  });
};

TEST_F(TrayIconOnFirstAdd, NothingIsMadeBeforeTheFirstAdd) {
  bool chosen = false;
  EXPECT_FALSE(icon->Available());
  icon->Remove();
  icon->PopupMenu("item", [&] { chosen = true; });
  icon->ProcessEvents();
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(chosen);
}

TEST_F(TrayIconOnFirstAdd, TheFirstAddMakesTheIconOnceAndEveryCallReachesIt) {
  icon->Add("tip");
  ASSERT_EQ(made, 1);
  EXPECT_TRUE(icon->Available());
  real->available = false;
  EXPECT_FALSE(icon->Available());
  bool chosen = false;
  icon->PopupMenu("item", [&] { chosen = true; });
  icon->ProcessEvents();
  icon->Remove();
  icon->Add("again");
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(calls, (std::vector<std::string>{"add tip", "menu item", "events", "remove", "add again"}));
}

// Clicks reported by the icon made reach the handlers set on the program's
// icon, those set after the first Add too, and none once they are cleared.
TEST_F(TrayIconOnFirstAdd, ClicksReachTheHandlersSetNow) {
  std::vector<std::string> heard;
  icon->OnLeftClick = [&] { heard.push_back("left"); };
  icon->Add("tip");
  icon->OnRightClick = [&] { heard.push_back("right"); };
  icon->OnAreaRecreated = [&] { heard.push_back("area"); };
  real->OnLeftClick();
  real->OnRightClick();
  real->OnAreaRecreated();
  icon->OnLeftClick = nullptr;
  real->OnLeftClick();
  EXPECT_EQ(heard, (std::vector<std::string>{"left", "right", "area"}));
}

// A factory that gives no icon (the desktop cannot make one) is asked once,
// and the icon stays not available and quiet.
TEST_F(TrayIconOnFirstAdd, WithoutAnIconFromTheFactoryEveryCallDoesNothing) {
  int asked = 0;
  icon = TrayIconMadeOnFirstAdd([&]() -> std::unique_ptr<TTrayIcon> {
    ++asked;
    return nullptr;
  });
  icon->Add("tip");
  icon->Add("tip");
  icon->PopupMenu("item", [] { FAIL() << "no menu without an icon"; });
  icon->ProcessEvents();
  icon->Remove();
  EXPECT_FALSE(icon->Available());
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace kiv::platform
