/*
 * Pins the text and integer forms of the tolerance units: three texts map to fixed values and
 * back, near misses raise an error quoting the text, and values outside the enumeration print as a
 * placeholder.
 */
#include <lcms-calibration/mass_tolerance_unit.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qarn::algorithm {
namespace {

TEST(MassToleranceUnit, TextsAndValuesMapBothWays) {
  struct Case {
    char const* text;
    MassToleranceUnit::Type unit;
    int number;
  };
  for (Case c : {Case{"ppm", MassToleranceUnit::ppm, 0}, Case{"Da", MassToleranceUnit::Da, 1},
                 Case{"points", MassToleranceUnit::points, 2}}) {
    EXPECT_EQ(MassToleranceUnit::fromString(c.text), c.unit) << c.text;
    // The numbers are pinned as well, because reordering the enumerators would leave the text
    // round trip intact.
    EXPECT_EQ(static_cast<int>(c.unit), c.number) << c.text;
    EXPECT_EQ(MassToleranceUnit::toString(c.unit), c.text);
  }
}

TEST(MassToleranceUnit, OtherTextsAreRefusedNamingTheText) {
  // Matching is exact: different case, a blank at either end, a missing letter and the empty text
  // are all refused.
  for (std::string text : {"PPM", "da", " Da", "Da ", "point", "Points", "mDa", ""}) {
    try {
      MassToleranceUnit::fromString(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(std::string(e.what()), "ToleranceUnit::fromString: There is no tolerance unit " + text);
    }
  }
}

TEST(MassToleranceUnit, ValuesOutsideTheEnumerationPrintAsQuestionMarks) {
  EXPECT_EQ(MassToleranceUnit::toString(static_cast<MassToleranceUnit::Type>(3)), "??");
  EXPECT_EQ(MassToleranceUnit::toString(static_cast<MassToleranceUnit::Type>(-1)), "??");
}

}  // namespace
}  // namespace qarn::algorithm
