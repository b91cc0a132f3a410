// Tests of the decimal text of 16-bit numbers.
#include "console/number_text.hpp"

#include <gtest/gtest.h>

namespace mirelka::console {
namespace {

TEST(NumberText, BlankBeforeNonNegativeMinusBeforeNegative) {
  const struct {
    std::int16_t value;
    const char* text;
  } cases[] = {{0, " 0"},  {7, " 7"},    {19, " 19"},       {32767, " 32767"},
               {-1, "-1"}, {-12, "-12"}, {-32768, "-32768"}};
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace mirelka::console
