// The index-bounds checker: every index-producing direction clamped (the scalar mass-to-index within
// the integer bounds too), the forward directions not; the width conversions; equality, copies and
// the description.

#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::CalibrationTransformatorIndexBoundsChecker;

namespace {

double const nan = std::numeric_limits<double>::quiet_NaN();

TEST(IndexBoundsChecker, ClampsMassAndRawToIndexButNotTheForwardDirections) {
  ModelPtr model = tofModel();
  CalibrationTransformatorIndexBoundsChecker checker(model, 100.0, 200.0);
  double const above = model->DIndexToMass(250.7);
  double const below = model->DIndexToMass(99.2);
  EXPECT_EQ(checker.MassToDIndex(above), 200.0);
  EXPECT_EQ(checker.MassToIndex(above), 200);
  EXPECT_EQ(checker.MassToDIndex(below), 100.0);
  EXPECT_EQ(checker.MassToIndex(below), 100);
  double const inside = model->DIndexToMass(150.3);
  EXPECT_EQ(checker.MassToDIndex(inside), model->MassToDIndex(inside));
  EXPECT_EQ(checker.MassToIndex(inside), 150);

  // Index to mass and raw, mass to raw and back: the model's answers, beyond the bounds too.
  EXPECT_EQ(checker.IndexToMass(250), model->IndexToMass(250));
  EXPECT_EQ(checker.DIndexToMass(-5.5), model->DIndexToMass(-5.5));
  EXPECT_EQ(checker.IndexToRaw(400), model->IndexToRaw(400));
  EXPECT_EQ(checker.DIndexToRaw(400.5), model->DIndexToRaw(400.5));
  EXPECT_EQ(checker.MassToRaw(above), model->MassToRaw(above));
  EXPECT_EQ(checker.RawToMass(9000.0), model->RawToMass(9000.0));
  std::vector<double> masses, expected;
  checker.IndexToMass(90, 210, masses);
  model->IndexToMass(90, 210, expected);
  EXPECT_EQ(masses, expected);
}

TEST(IndexBoundsChecker, EveryIndexFormAgreesWithTheClampedModel) {
  ModelPtr model = tofModel();
  double const lower = 100.6, upper = 200.6;
  CalibrationTransformatorIndexBoundsChecker checker(model, lower, upper);
  // Masses and raw values from far below to far above the bounds, and a NaN.
  std::vector<double> dIndices = spread(400, -100.0, 400.0);
  dIndices.push_back(200.1);  // rounds up to 201 unless the integer bounds hold
  dIndices.push_back(200.6);
  std::vector<double> masses, raws;
  for (double d : dIndices) {
    masses.push_back(model->DIndexToMass(d));
    raws.push_back(model->DIndexToRaw(d));
  }
  masses.push_back(nan);
  raws.push_back(nan);
  auto clampD = [&](double d) { return d < lower ? lower : (d > upper ? upper : d); };
  auto clampI = [&](int k) { return k < 100 ? 100 : (k > 200 ? 200 : k); };

  std::vector<double> dOut, inPlace;
  std::vector<int> iOut;
  checker.MassToDIndex(masses, dOut);
  inPlace = masses;
  checker.MassToDIndex(inPlace);
  checker.MassToIndex(masses, iOut);
  for (std::size_t i = 0; i < masses.size(); ++i) {
    double const d = model->MassToDIndex(masses[i]);
    double const expectedD = std::isnan(d) ? nan : clampD(d);
    EXPECT_EQ(bitsOf(checker.MassToDIndex(masses[i])), bitsOf(expectedD)) << i;
    EXPECT_EQ(bitsOf(dOut[i]), bitsOf(expectedD)) << i;
    EXPECT_EQ(bitsOf(inPlace[i]), bitsOf(expectedD)) << i;
    EXPECT_EQ(iOut[i], clampI(model->MassToIndex(masses[i]))) << i;
    // The scalar form rounds the clamped D-index; it stays within the integer bounds.
    int const scalar = checker.MassToIndex(masses[i]);
    EXPECT_GE(scalar, 100) << i;
    EXPECT_LE(scalar, 200) << i;
  }
  EXPECT_EQ(checker.MassToIndex(model->DIndexToMass(5000.0)), 200);

  checker.RawToDIndex(raws, dOut);
  inPlace = raws;
  checker.RawToDIndex(inPlace);
  checker.RawToIndex(raws, iOut);
  for (std::size_t i = 0; i < raws.size(); ++i) {
    double const d = model->RawToDIndex(raws[i]);
    double const expectedD = std::isnan(d) ? nan : clampD(d);
    EXPECT_EQ(bitsOf(checker.RawToDIndex(raws[i])), bitsOf(expectedD)) << i;
    EXPECT_EQ(bitsOf(dOut[i]), bitsOf(expectedD)) << i;
    EXPECT_EQ(bitsOf(inPlace[i]), bitsOf(expectedD)) << i;
    EXPECT_EQ(iOut[i], clampI(model->RawToIndex(raws[i]))) << i;
    EXPECT_EQ(checker.RawToIndex(raws[i]), iOut[i]) << i;
  }
}

TEST(IndexBoundsChecker, OddBounds) {
  ModelPtr model = tofModel();
  double const mass = model->DIndexToMass(150.0);
  struct Case {
    char const* name;
    double lower, upper;
    double dIndex;
    int index;
  };
  std::vector<Case> const cases{
      {"lower above upper: always upper", 300.0, 120.0, 120.0, 120},
      {"NaN bounds clamp nothing", nan, nan, model->MassToDIndex(mass), 150},
      {"bounds beyond the int range", -1e300, 1e300, model->MassToDIndex(mass), 150},
      {"negative fractional bounds truncate toward zero", -20.7, -10.2, -10.2, -10},
  };
  for (Case const& c : cases) {
    CalibrationTransformatorIndexBoundsChecker checker(model, c.lower, c.upper);
    EXPECT_EQ(checker.MassToDIndex(mass), c.dIndex) << c.name;
    EXPECT_EQ(checker.MassToIndex(mass), c.index) << c.name;
    std::vector<int> indices;
    checker.MassToIndex(std::vector<double>{mass}, indices);
    EXPECT_EQ(indices.at(0), c.index) << c.name;
    EXPECT_EQ(checker.RawToIndex(model->MassToRaw(mass)), c.index) << c.name;
  }
}

TEST(IndexBoundsChecker, WidthConversionsStayInsideTheBoundedRange) {
  // Mass = index on this model: widths are easy to follow.
  ModelPtr model = linearModel();
  CalibrationTransformatorIndexBoundsChecker checker(model, 100.0, 200.0);

  // Index width to mass width around the clamped D-index, the model's masses unclamped.
  EXPECT_EQ(checker.IndexWidthToMass(150.0, 10.0), 10.0);
  EXPECT_EQ(checker.IndexWidthToMass(1000.0, 10.0), 10.0);  // centred on 200, reads 195..205
  CalibrationTransformatorIndexBoundsChecker fromZero(model, -50.0, 50.0);
  EXPECT_EQ(fromZero.IndexWidthToMass(-40.0, 10.0), 10.0);  // window moved to start at 0

  struct Case {
    char const* name;
    double mass, width, expected;
  };
  std::vector<Case> const cases{
      {"inside", 150.0, 10.0, 10.0},
      {"past the lower end: slid to start there", 102.0, 10.0, 10.0},
      {"past the upper end: slid to end there", 199.0, 10.0, 10.0},
      {"wider than the range: in proportion", 150.0, 200.0, (200.0 - 100.0 - 1) * 200.0 / 100.0},
      {"zero width becomes 1", 150.0, 0.0, 1.0},
  };
  for (Case const& c : cases) EXPECT_EQ(checker.MassWidthToIndex(c.mass, c.width), c.expected) << c.name;

  // A window sliding past the upper end is measured on the clamped D-index axis: on a model that
  // is not linear the slid window differs from the unslid one.
  ModelPtr tof = tofModel();
  CalibrationTransformatorIndexBoundsChecker tofChecker(tof, 1000.0, 2000.0);
  double const mMax = tof->IndexToMass(2000);
  double const w = 0.01;
  EXPECT_DOUBLE_EQ(tofChecker.MassWidthToIndex(mMax, w), std::fabs(tof->MassToDIndex(mMax) - tof->MassToDIndex(mMax - w)));
}

TEST(IndexBoundsChecker, EqualityCopiesAndTheOwnedModel) {
  ModelPtr model = tofModel();
  CalibrationTransformatorIndexBoundsChecker checker(model, 100.0, 200.0);
  CalibrationTransformatorIndexBoundsChecker same(tofModel(), 100.0, 200.0);
  CalibrationTransformatorIndexBoundsChecker shifted(model, 100.0, 200.0 + 1e-12);
  CalibrationTransformatorIndexBoundsChecker otherModel(tofModel(151.0), 100.0, 200.0);
  CalibrationTransformatorIndexBoundsChecker nanBound(model, nan, 200.0);
  EXPECT_TRUE(checker.Equals(same));
  EXPECT_FALSE(checker.Equals(shifted));
  EXPECT_FALSE(checker.Equals(otherModel));
  EXPECT_FALSE(checker.Equals(*model));
  EXPECT_FALSE(nanBound.Equals(*clone<ICalibrationTransformator>(nanBound)));

  // The checker copied the model: changing the caller's model changes nothing here.
  double const before = checker.MassToDIndex(model->DIndexToMass(150.0));
  model->SetIndexOffset(3.0);
  EXPECT_EQ(checker.MassToDIndex(model->DIndexToMass(147.0)), before);

  // Setters reach the owned model; a clone made before keeps the old state.
  auto const copy = clone<ICalibrationTransformator>(checker);
  checker.SetCalibMode(6);
  checker.SetIndexOffset(2.0);
  checker.SetUpperIndexBound(300.0);
  EXPECT_EQ(checker.GetInternalTransformator().GetCalibMode(), 6);
  EXPECT_EQ(checker.GetIndexOffset(), 2.0);
  EXPECT_NE(copy->GetCalibMode(), 6);
  EXPECT_EQ(copy->GetIndexOffset(), 0.0);
  auto const& copyChecker = dynamic_cast<ICalibrationTransformatorIndexBoundsChecker const&>(*copy);
  EXPECT_EQ(copyChecker.GetUpperIndexBound(), 200.0);
  EXPECT_EQ(copyChecker.GetLowerIndexBound(), 100.0);
}

TEST(IndexBoundsChecker, Description) {
  ModelPtr model = linearModel();
  CalibrationTransformatorIndexBoundsChecker checker(model, 100.25, 2e7);
  EXPECT_EQ(checker.ToString(), "CalibrationTransformatorIndexBoundsChecker[ V9.9CLinearTestModel\n" + model->ToString() +
                                    "index bounds: [100.25,2e+07]\n] \n");
}

}  // namespace
