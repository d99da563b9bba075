// The desktop opener's launcher and the addresses it takes.
#include "platform/shell_open.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/TempDir.h"

namespace kiv::platform {
namespace {

namespace fs = std::filesystem;

// Only http, https and mailto addresses with something after the scheme are taken, with the scheme
// compared without regard to case. Other schemes, bare schemes, plain paths, a leading space, a
// tab and a DEL byte are refused.
TEST(ShellOpen, WebAddressesAreTheOnlyAddressesTaken) {
  for (const char* text :
       {"http://a", "https://example.org/x?y", "HTTPS://EXAMPLE.ORG", "mailto:a@b", "MailTo:x"})
    EXPECT_TRUE(IsOpenableAddress(text)) << text;
  for (const char* text : {"", "http://", "https:", "ftp://a", "file:///etc/passwd", "javascript:x",
                           " https://a", "https://a\tb", "https://a\x7F", "readme.txt", "/usr/bin/xdg-open"})
    EXPECT_FALSE(IsOpenableAddress(text)) << text;
}

TEST(ShellOpen, TheLauncherStartsAProgramFromAnArgumentVector) {
  test::TTempDir folder;
  // Quotes, spaces and a semicolon reach the program as one argument: no
  // shell reads them.
  const fs::path made = folder.Path() / "a b;c'd";
  ASSERT_TRUE(LaunchDetached({"touch", made.string()}));
  // LaunchDetached does not wait for the program, so the file is polled for up to 30 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(made) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(fs::exists(made));
  EXPECT_FALSE(fs::exists(folder.Path() / "a"));

  // An empty vector, an empty program name and a program that cannot be found all give false.
  EXPECT_FALSE(LaunchDetached({}));
  EXPECT_FALSE(LaunchDetached({""}));
  EXPECT_FALSE(LaunchDetached({(folder.Path() / "no-such-program").string()}));
}

}  // namespace
}  // namespace kiv::platform
