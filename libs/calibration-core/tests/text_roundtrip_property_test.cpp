// Every record's text form reads back to bit-identical doubles, whatever the values: negatives,
// subnormals, both zeros, the extremes. Records are written and read back in a chain on one line,
// as the transformation text form holds them.

#include "calibration_test_support.hpp"

#include "constants/tof/calibration_constants_functional_tof1.hpp"
#include "constants/tof/calibration_constants_functional_tof1_temperature_compensation.hpp"
#include "constants/tof/calibration_constants_physical_tof.hpp"
#include "constants/tof2/calibration_constants_functional_tof2.hpp"
#include "constants/tof2/calibration_constants_functional_tof2_temperature_compensation.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace qarn::calibration;
using namespace qarn::calibration::Constants;
using qarn::calibration::test::bitsOf;
using V = std::vector<double>;

namespace {

// Compares bit patterns because == treats 0.0 and -0.0 as equal, and a lost sign of zero would go
// unnoticed.
void expectSameBits(V const& a, V const& b) {
  // A size mismatch leaves only this helper, before the loop can index past the shorter vector.
  // The calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(bitsOf(a[i]), bitsOf(b[i])) << a[i] << " read back as " << b[i];
}

}  // namespace

TEST(ConstantsTextProperty, WriteThenReadGivesIdenticalBits) {
  V const pool = test::finiteDoubles(3000);
  // The fixed seed gives the same generator sequence on each run, so a failing round can be
  // repeated.
  std::mt19937_64 rng(7);
  // Both ends of the distribution are included, hence size - 1. An empty pool would wrap this to a
  // huge index.
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> mode(-1000, 1000);
  // Length 0 is included, so records with empty lists are written and read as well.
  std::uniform_int_distribution<std::size_t> length(0, 3);
  auto any = [&] { return pool[pick(rng)]; };
  auto anyVector = [&] {
    V v(length(rng));
    for (double& x : v) x = any();
    return v;
  };

  for (int round = 0; round < 500; ++round) {
    CalibrationConstantsPhysicalTOF const physical(any(), any());
    CalibrationConstantsFunctionalTOF1 const tof1(any(), any(), any(), mode(rng));
    CalibrationConstantsFunctionalTOF2 const tof2(any(), any(), any(), any(), any(), mode(rng));
    V const t1 = anyVector();
    // The two lists get their lengths independently, for example 3 temperatures and 0 factors, so
    // a reader cannot use one count for both.
    CalibrationConstantsFunctionalTOF1TemperatureCompensation const tc1(any(), any(), any(), t1, anyVector(), mode(rng));
    V const t2 = anyVector();
    CalibrationConstantsFunctionalTOF2TemperatureCompensation tc2(any(), any(), any(), any(), any(), t2, anyVector(),
                                                                  mode(rng));
    // Set apart from the mode given to the constructor, as this record has a compensation mode and
    // a calibration mode, both compared below.
    tc2.SetCalibMode(mode(rng));

    // Each call appends to the same line, and the records carry no names to search for here, so
    // they must be read in exactly this order.
    std::string line;
    physical.SerializeToString(line);
    tof1.SerializeToString(line);
    tof2.SerializeToString(line);
    tc2.SerializeToString(line);
    tc1.SerializeToString(line);

    CalibrationConstantsPhysicalTOF physicalBack;
    CalibrationConstantsFunctionalTOF1 tof1Back;
    CalibrationConstantsFunctionalTOF2 tof2Back;
    CalibrationConstantsFunctionalTOF1TemperatureCompensation tc1Back;
    CalibrationConstantsFunctionalTOF2TemperatureCompensation tc2Back;
    // Each read returns the unread rest of the line, which is the input of the next one. An
    // incomplete read ends the test, because the following records would start at the wrong place.
    ConstantsReadResult r = physicalBack.DeserializeFromStringChecked(line);
    ASSERT_TRUE(r.complete) << line;
    r = tof1Back.DeserializeFromStringChecked(r.rest);
    ASSERT_TRUE(r.complete) << line;
    r = tof2Back.DeserializeFromStringChecked(r.rest);
    ASSERT_TRUE(r.complete) << line;
    r = tc2Back.DeserializeFromStringChecked(r.rest);
    ASSERT_TRUE(r.complete) << line;
    // The compensated record leaves its A0, A1, A2 and flag fields: four words to pass over.
    std::istringstream skip(r.rest);
    std::string word;
    // Extraction skips leading blanks and takes one word at a time, so exactly the four fields of
    // tc2 are consumed and getline then yields the whole of tc1's record.
    for (int i = 0; i < 4; ++i) skip >> word;
    std::string rest;
    std::getline(skip, rest);
    r = tc1Back.DeserializeFromStringChecked(rest);
    ASSERT_TRUE(r.complete) << line;

    // Compared with the getters of the written objects and not with the drawn values, so the order
    // in which the arguments were drawn does not matter.
    expectSameBits({physical.GetTimeDelay(), physical.GetTimeBase()}, {physicalBack.GetTimeDelay(), physicalBack.GetTimeBase()});
    expectSameBits({tof1.GetC0(), tof1.GetC1(), tof1.GetC2()}, {tof1Back.GetC0(), tof1Back.GetC1(), tof1Back.GetC2()});
    EXPECT_EQ(tof1Back.GetCalibMode(), tof1.GetCalibMode());
    expectSameBits({tof2.GetC0(), tof2.GetC1(), tof2.GetC2(), tof2.GetC3(), tof2.GetDM()},
                   {tof2Back.GetC0(), tof2Back.GetC1(), tof2Back.GetC2(), tof2Back.GetC3(), tof2Back.GetDM()});
    EXPECT_EQ(tof2Back.GetCalibMode(), tof2.GetCalibMode());
    expectSameBits({tc2.GetC0(), tc2.GetC1(), tc2.GetC2(), tc2.GetC3(), tc2.GetDM()},
                   {tc2Back.GetC0(), tc2Back.GetC1(), tc2Back.GetC2(), tc2Back.GetC3(), tc2Back.GetDM()});
    expectSameBits(tc2.GetTemperatures(), tc2Back.GetTemperatures());
    expectSameBits(tc2.GetCorrectionFactors(), tc2Back.GetCorrectionFactors());
    EXPECT_EQ(tc2Back.GetCompensationMode(), tc2.GetCompensationMode());
    EXPECT_EQ(tc2Back.GetCalibMode(), tc2.GetCalibMode());
    expectSameBits({tc1.GetC0(), tc1.GetC1(), tc1.GetC2()}, {tc1Back.GetC0(), tc1Back.GetC1(), tc1Back.GetC2()});
    expectSameBits(tc1.GetTemperatures(), tc1Back.GetTemperatures());
    expectSameBits(tc1.GetCorrectionFactors(), tc1Back.GetCorrectionFactors());
    EXPECT_EQ(tc1Back.GetCompensationMode(), tc1.GetCompensationMode());
    // Ends after the first bad round instead of repeating similar failures up to 500 times. It
    // also catches failures inside expectSameBits, which do not end the test themselves.
    if (HasFailure()) break;
  }
}
