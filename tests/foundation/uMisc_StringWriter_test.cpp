/*
 * Checks the capacity rule and the appends of the string writer. Capacity is the next multiple of
 * 128 strictly above the size asked for, with negative sizes counted as 0, and it is never set
 * below the text it already holds.
 */
#include "foundation/uMisc_StringWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv {
namespace {

// 127 gives 128 but 128 gives 256, since the step is strictly above; 1000 fills 7 steps, so 8 ×
// 128 = 1024.
TEST(TStringWriter, SetCapacityRoundsUpToTheNextStep) {
  struct Case {
    int32_t wanted, capacity;
  };
  for (const Case& c :
       std::vector<Case>{{-5, 128}, {0, 128}, {127, 128}, {128, 256}, {255, 256}, {1000, 1024}}) {
    TStringWriter writer;
    writer.SetCapacity(c.wanted);
    EXPECT_EQ(writer.Capacity(), c.capacity) << c.wanted;
  }
  TStringWriter writer;
  writer.SetCapacity(1000);
  writer.SetCapacity(10);
  EXPECT_EQ(writer.Capacity(), 128);  // it may shrink
}

TEST(TStringWriter, GrowsInStepsAndKeepsTheText) {
  TStringWriter writer;
  EXPECT_EQ(writer.Capacity(), 128);
  EXPECT_EQ(writer.GetText(), "");
  writer.Append(std::string(127, 'a'));
  EXPECT_EQ(writer.Capacity(), 128);
  writer.AppendChars("b");
  // The 128th byte reaches 128, so the capacity moves to the next step.
  EXPECT_EQ(writer.Capacity(), 256);  // always above the length
  writer.AppendChars(nullptr);
  writer.Append("");
  EXPECT_EQ(writer.GetText(), std::string(127, 'a') + "b");

  // Asking for less than the text holds keeps the text whole.
  writer.Append(std::string(200, 'c'));
  writer.SetCapacity(0);
  // The text is 127 + 1 + 200 = 328 bytes, so the request is raised to it: 328 / 128 = 2 full
  // steps, giving 3 × 128 = 384.
  EXPECT_EQ(writer.Capacity(), 384);
  EXPECT_EQ(writer.GetText(), std::string(127, 'a') + "b" + std::string(200, 'c'));

  writer.Clear();
  EXPECT_EQ(writer.Length(), 0);
  // Clear drops the text and brings the capacity back to its starting step.
  EXPECT_EQ(writer.Capacity(), 128);
  writer.Append(std::string("x\0y", 3));  // any byte, zero included
  EXPECT_EQ(writer.GetText(), std::string("x\0y", 3));
}

}  // namespace
}  // namespace kiv
