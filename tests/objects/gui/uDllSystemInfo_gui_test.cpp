// Our system-information library on a real display: the display questions
// answer the screen the X server shows.
#include <gtest/gtest.h>

#include <sstream>

#include "objects/uDllSystemInfo.h"
#include "support/XTools.h"

namespace kiv {
namespace {

TEST(StandInDisplay, AnswersTheScreensSizeAndDepth) {
  ASSERT_TRUE(LoadSystemInfoDLL("DLL\\SystemInfo.dll"));
  TDllSystemInfo& info = *SystemInfoDLL();
  int width = 0, height = 0;
  std::istringstream(test::RunCommand("xdotool getdisplaygeometry")) >> width >> height;
  ASSERT_GT(width, 0);
  EXPECT_EQ(info.GetInfo("DISPLAY,Width"), std::to_string(width));
  EXPECT_EQ(info.GetInfo("DISPLAY,Height"), std::to_string(height));
  // True colour is stored as 32 bits per pixel.
  EXPECT_EQ(info.GetInfo("DISPLAY,Color"), "32");
  EXPECT_FALSE(info.GetInfo("DISPLAY,Refresh").empty());
  EXPECT_FALSE(info.GetInfo("DISPLAY,Name,0").empty());
  EXPECT_EQ(info.GetInfo("DISPLAY,Name,9"), "");
  FreeSystemInfoDLL();
}

}  // namespace
}  // namespace kiv
