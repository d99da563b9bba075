// A packed script that uses most general statements, run frame by frame
// through the engine's own tables, and the variables it leaves.
#include <gtest/gtest.h>

#include "engine/reader/KivReaderLib.h"
#include "engine/support/ControlThreadFixture.h"
#include "engine/thread/KivScriptStack.h"
#include "foundation/ErrorLogLib.h"
#include "foundation/ErrorPending.h"

namespace kiv::test {
namespace {

using GeneralScript = TControlThreadTest;

TEST_F(GeneralScript, RunsEndToEnd) {
  ASSERT_TRUE(thread->Parts().Reader->LoadScript("general\\statements.s", true));
  ASSERT_TRUE(thread->Parts().Reader->Seek("@@top", 0, 0));
  int frames = 0;
  for (; frames < 50 && !thread->Parts().Reader->AtEnd() && !ErrorPending; ++frames) Step();
  EXPECT_TRUE(TakeErrors().empty());
  EXPECT_EQ(Int("ok"), 1);
  // \wait,30 and \time,60 took frames of 10 ms.
  EXPECT_GE(frames, 6);
  EXPECT_EQ(Str("tr"), "Hello, World");
  EXPECT_EQ(Int("len"), 12);
  EXPECT_EQ(Int("pos"), 8);
  EXPECT_EQ(Int("hpos"), 8);
  EXPECT_EQ(Str("up"), "HELLO, WORLD");
  EXPECT_EQ(Str("low"), "hello, world");
  EXPECT_EQ(Str("rp"), "He11o, Wor1d");
  EXPECT_EQ(Str("cp"), "Hello");
  EXPECT_EQ(Str("hc"), "World");
  EXPECT_EQ(Int("cnt"), 4);
  EXPECT_EQ(Str("first"), "a");
  EXPECT_EQ(Str("last"), "d");
  EXPECT_EQ(Str("fm"), "007-Hello, World5  |");
  EXPECT_EQ(Int("vx"), 3);
  EXPECT_EQ(Int("lx"), 1);
  EXPECT_EQ(Int("swa"), 2);
  EXPECT_EQ(Int("swb"), 1);
  EXPECT_EQ(Str("sa"), "y");
  EXPECT_EQ(Str("sb"), "x");
  EXPECT_EQ(Str("obj"), "0_sys,0");
  EXPECT_EQ(Int("t0"), 1);
}

}  // namespace
}  // namespace kiv::test
