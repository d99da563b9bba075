/*
 * Tests the dialog layer: a fake that answers message boxes from a queue and keeps every box it
 * was shown, the turning of "&" key letters into GTK mnemonics, a scoped override that swaps which
 * dialogs CurrentDialogs returns, and the desktop dialogs refusing to answer without a display.
 */
#include "platform/forms.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/fakes/fake_dialogs.h"

namespace kiv::platform {
namespace {

TEST(Dialogs, FakeAnswersFromItsQueueAndKeepsWhatWasAsked) {
  TFakeDialogs fake;
  fake.QueueAnswer(2);
  fake.QueueAnswer(std::nullopt);
  TDialogsOverride use(fake);

  TMessageBox box;
  box.caption = "caption";
  box.text = "\x8A\x6D\x94\x46";  // 確認
  box.buttons = {{"Yes", 'Y'}, {"No", 'N'}, {"Cancel", 'C', true}};
  EXPECT_EQ(CurrentDialogs().ShowMessageBox(box, nullptr), 2);
  EXPECT_EQ(CurrentDialogs().ShowMessageBox(box, nullptr), std::nullopt);
  // With both queued answers used up, the fake answers kMessageBoxClosed, as if the box had been
  // closed.
  EXPECT_EQ(CurrentDialogs().ShowMessageBox(box, nullptr), kMessageBoxClosed);
  ASSERT_EQ(fake.Asked().size(), 3u);
  EXPECT_EQ(fake.Asked()[0].text, box.text);
  EXPECT_EQ(fake.Asked()[0].buttons.size(), 3u);
  EXPECT_TRUE(fake.Asked()[0].buttons[2].atLeft);
}

TEST(Dialogs, KeyLettersBecomeTheToolkitsMnemonics) {
  const struct {
    const char* caption;
    const char* shown;
  } cases[] = {
      {"\xE7\xB5\x82\xE4\xBA\x86(&X)", "\xE7\xB5\x82\xE4\xBA\x86(_X)"},  // 終了(&X)
      {"&Yes", "_Yes"},
      {"Save && Quit", "Save & Quit"},
      {"a&&&b", "a&_b"},
      {"snake_case", "snake__case"},
      {"__", "____"},
      {"&_x", "__x"},
      {"end&", "end&"},
      {"plain", "plain"},
      {"", ""},
  };
  // "&" before a character marks the key letter with "_", "&&" is a plain "&", a lone "_" is
  // doubled so GTK shows it, and a trailing "&" stays.
  for (const auto& c : cases) EXPECT_EQ(MnemonicCaption(c.caption), c.shown) << c.caption;
}

TEST(Dialogs, OverrideEndsWithItsScope) {
  TFakeDialogs fake;
  {
    TDialogsOverride use(fake);
    EXPECT_EQ(&CurrentDialogs(), &fake);
  }
  // Once the override is destroyed, the desktop dialogs are current again.
  EXPECT_EQ(&CurrentDialogs(), &DesktopDialogs());
}

TEST(Dialogs, WithoutADisplayTheDesktopDialogsSaySo) {
  // In a process of its own: GTK starts (or fails to) once per process.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    TMessageBox box;
    box.text = "text";
    box.buttons = {{"OK"}};
    auto answer = DesktopDialogs().ShowMessageBox(box, nullptr);
    // The child exits 0 only if no answer came back; _exit skips the parent's atexit handlers in
    // the child.
    _exit(answer.has_value() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a dialog claimed to be shown without a display";
}

}  // namespace
}  // namespace kiv::platform
