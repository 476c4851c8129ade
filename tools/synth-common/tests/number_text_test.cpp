#include <synthcommon/number_text.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(SynthCommonNumberText, ReadsBackToTheSameDouble) {
  for (double v : {0.0, -0.0, 1.0, 0.1, 1.0 / 3.0, 1.007276466812, 622.02896, 1.0e12, -3.5e-9,
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::min()}) {
    const std::string text = synthcommon::numberText(v);
    EXPECT_EQ(std::stod(text), v) << text;
    EXPECT_EQ(std::signbit(std::stod(text)), std::signbit(v)) << text;
  }
  EXPECT_EQ(synthcommon::numberText(1.5), "1.5");
  EXPECT_EQ(synthcommon::numberText(1.0e12), "1000000000000");
}

}  // namespace
