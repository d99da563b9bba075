#include "engine/eval/KivNumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace kiv {
namespace {

// The digits at every length and the sign, including both ends of the
// range, written over texts longer and shorter than the result.
TEST(IntToDecimal, WritesEveryLengthAndSign) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {105, "105"},
      {12345, "12345"},
      {1000000, "1000000"},
      {-1, "-1"},
      {-10, "-10"},
      {-909, "-909"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntToDecimal(c.value), c.text) << c.value;
    std::string longer = "a text longer than any number";
    IntToDecimal(c.value, longer);
    EXPECT_EQ(longer, c.text) << c.value;
    std::string shorter = "x";
    IntToDecimal(c.value, shorter);
    EXPECT_EQ(shorter, c.text) << c.value;
  }
}

}  // namespace
}  // namespace kiv
