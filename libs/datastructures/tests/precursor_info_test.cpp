/*
 * Checks the text form of a precursor record, with and without its optional last part. Both tests
 * start from the same record and compare the whole string, so any change in order, units or number
 * format shows up.
 */
#include <datastructures/precursor_info.hpp>

#include <gtest/gtest.h>

namespace qarn::algorithm {
namespace {

PrecursorInfo record() {
  PrecursorInfo p;
  p.number = 42;
  p.rt = 0.0;
  p.collisionEnergy = 35.5;
  p.charge = -2;
  p.monoisotopicMz = 1.0;  // not part of the text
  p.isolationMz = 500.25;
  // This value does not appear in the expected text either.
  p.isolationIndex = 77.0;
  p.isolationWindowLower = 499.25;
  p.isolationWindowUpper = 501.25;
  p.fragmentationMode = 255;
  return p;
}

TEST(PrecursorInfo, TextWithoutQuelfPart) {
  EXPECT_EQ(record().toString(),
            "PrecursorInfo { Spectrum/Precursor #42, RT = 0.000000, Collision Energy = 35.500000 [eV], charge = -2, "
            "isolation mz = 500.250000, isolation window = [499.250000,501.250000], fragmentation mode = 255}");
}

TEST(PrecursorInfo, TextWithQuelfPart) {
  PrecursorInfo p = record();
  p.charge = 2;
  p.fragmentationMode = 1;
  // The order is frame id, peak mobility, then the window's lower and upper end; the final list is
  // not printed.
  p.quelfInfo = QuelfInfo{7, 0.9, 0.85, 0.95, {1, 2}};
  EXPECT_EQ(p.toString(),
            "PrecursorInfo { Spectrum/Precursor #42, RT = 0.000000, Collision Energy = 35.500000 [eV], charge = 2, "
            "isolation mz = 500.250000, isolation window = [499.250000,501.250000], fragmentation mode = 1, "
            "QuelfInfo { parent frame id = 7, peak mobility = 0.900000, mobility window = [0.850000,0.950000]}}");
  PrecursorInfo const& base = p;
  EXPECT_EQ(base.toString(), p.toString());
}

}  // namespace
}  // namespace qarn::algorithm
