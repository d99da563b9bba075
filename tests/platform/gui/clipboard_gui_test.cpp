// The system clipboard under Xvfb: Shift-JIS text through the main window's
// SDL (converted at the boundary), pictures through GTK.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clipboard.h"
#include "platform/window.h"

namespace kiv::platform {
namespace {

TEST(SystemClipboard, TextAndPictures) {
  std::string error;
  auto window = CreateMainWindow(&error);
  ASSERT_TRUE(window) << error;
  TClipboard& clipboard = Clipboard();

  // ソ表能 and ASCII: the trail bytes 0x5C survive the trip through UTF-8.
  const std::string text = "\x83\x5C\x95\x5C\x94\x5C abc\r\nx";
  ASSERT_TRUE(clipboard.SetText(text));
  EXPECT_TRUE(clipboard.HasText());
  EXPECT_EQ(clipboard.Text(), text);

  EXPECT_FALSE(clipboard.SetImage(0, 5, nullptr));
  const std::vector<uint32_t> pixels(6, 0xFF336699);
  ASSERT_TRUE(clipboard.SetImage(3, 2, pixels.data()));
  EXPECT_TRUE(clipboard.HasImage());
}

}  // namespace
}  // namespace kiv::platform
