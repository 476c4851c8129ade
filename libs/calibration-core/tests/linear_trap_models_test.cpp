// The plain linear model and the two ion-trap models: m = c0 + c1 r (+ c2 r^2) turned around by
// RMInverse, the raw axis of their physical records, the quadratic root on both sides of c0 and its
// error serially and in parallel, the index-offset operations, and the data strings and legacy
// blocks they write.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/interfaces/constants/physical_halvery.hpp>

#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;

namespace {

double const kInf = std::numeric_limits<double>::infinity();
char const* const kComplex = "complex valued solution in computation due to invalid calibration constants/value range";
char const* const kFailed = "Transformation failed, most likely due to bad calibration constants.";
std::string const kTrapPrefix = "V3.0CHalveryCalibrationConstants";

double rawOrigin(ICalibrationTransformator const& t) {
  return boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalLinear>(t.GetPhysicalConstants())->GetA0();
}

}  // namespace

TEST(LinearModel, ConvertsWithTheInvertedLinearPolicy) {
  CalibrationTransformatorLinear const t = linearModel(100, 0.5, 2, 0.25);
  EXPECT_EQ(t.RawToMass(10), 105.0);
  EXPECT_EQ(t.MassToRaw(105), 10.0);
  EXPECT_EQ(t.IndexToRaw(8), 4.0);
  EXPECT_EQ(t.IndexToMass(8), 102.0);
  EXPECT_EQ(t.MassToDIndex(102), 8.0);
  EXPECT_EQ(t.MassToIndex(102), 8);
  EXPECT_EQ(t.DIndexToMass(8.5), 100 + 0.5 * (2 + 8.5 * 0.25));
  EXPECT_EQ(t.GetStrategyID(), 4);
  EXPECT_EQ(t.GetCalibMode(), -1);

  // A negative slope: the mass falls as the raw value grows, and every conversion still inverts.
  CalibrationTransformatorLinear const falling = linearModel(100, -0.5, 2, 0.25);
  EXPECT_LT(falling.IndexToMass(10), falling.IndexToMass(9));
  for (int i : {-5, 0, 7, 1000}) {
    EXPECT_DOUBLE_EQ(falling.MassToDIndex(falling.IndexToMass(i)), i) << i;
    EXPECT_DOUBLE_EQ(falling.MassToRaw(falling.RawToMass(i * 1.5)), i * 1.5) << i;
  }

  // No conversion fails: a zero slope gives infinities and NaN, also in a parallel vector call.
  CalibrationTransformatorLinear const flat = linearModel(100, 0.0);
  EXPECT_EQ(flat.MassToRaw(101), kInf);
  EXPECT_TRUE(std::isnan(flat.MassToRaw(100)));
  ScopedOmpThreads threads(4);
  std::vector<double> masses(500, 101.0);
  std::vector<double> raws;
  EXPECT_NO_THROW(flat.MassToRaw(masses, raws));
  EXPECT_EQ(raws.back(), kInf);
}

TEST(LinearModel, IndexOffsetOperationsMoveOnlyTheRawOrigin) {
  CalibrationTransformatorLinear t = linearModel(100, 0.5, 2, 0.25);
  t.SetIndexOffset(4);
  std::vector<double> before;
  t.IndexToMass(-10, 200, before);
  t.AssimilateIndexOffset();
  EXPECT_EQ(t.GetIndexOffset(), 0.0);
  EXPECT_EQ(rawOrigin(t), 3.0) << "raised by offset * step = 1";
  std::vector<double> after;
  t.IndexToMass(-10, 200, after);
  EXPECT_EQ(after, before);

  CalibrationTransformatorLinear u = linearModel(100, 0.5, 2, 0.25);
  u.AdaptRawIndexTransform(-3, 7);
  EXPECT_EQ(rawOrigin(u), 0.0);
  EXPECT_EQ(u.IndexToRaw(4), 1.0) << "the step stays";
  u.AdaptRawIndexTransform(5, -100);
  EXPECT_EQ(rawOrigin(u), 5.0);
  EXPECT_EQ(u.IndexToMass(0), 102.5);
}

TEST(LinearModel, DataStringBlockAndDescription) {
  CalibrationTransformatorLinear t = linearModel(0.5, 2, 3, 0.25);
  std::string text = "head ";
  t.SerializeDataToString(text);
  EXPECT_EQ(text, "head V3.0CLinearCalibrationConstants 0.5 2 -1 V3.0CLinearCalibrationConstants 0.5 2 -1  ");
  text.clear();
  linearModel(0.1, 2).SerializeDataToString(text);
  EXPECT_EQ(text, "V3.0CLinearCalibrationConstants 0.100000000000000006 2 -1 V3.0CLinearCalibrationConstants 0.100000000000000006 2 -1  ");

  std::vector<unsigned char> blob;
  t.SerializeToBlob(blob);
  ASSERT_EQ(blob.size(), 16u);
  EXPECT_EQ(blockDouble(blob, 0), 0.5);
  EXPECT_EQ(blockDouble(blob, 8), 2.0);
  EXPECT_EQ(t.GetTransformatorSerializeType(), 4098);
  t.SetMeasurementModeInfo(createMeasurementModeInfo(1, 0, 2, 1));
  EXPECT_EQ(t.GetTransformatorSerializeType(), 4098) << "the measurement mode does not change the block type";

  t.SetMeasurementModeInfo(nullptr);
  t.SetIndexOffset(1.5);
  EXPECT_EQ(t.ToString(),
            "CalibrationTransformatorLinear[ V3.0CLinearCalibrationConstants\n"
            "\tCalibrationConstantsFunctionalLinear[ c0 = 0.5, c1 = 2, calibMode = -1] \n"
            "\tCalibrationConstantsPhysicalLinear[ a0 = 3, a1 = 0.25] \n"
            "\tIndex offset[1.5] \n"
            "\t]\n");
}

TEST(TrapLinearModel, ConvertsThroughTheTrapRawAxisAndIgnoresC2) {
  CalibrationTransformatorHalveryLinear const t = trapLinear(1, 2, 5, 10, 4);
  EXPECT_EQ(t.IndexToRaw(2), 3.0) << "(2 + 10) / 4";
  EXPECT_EQ(t.IndexToMass(2), 7.0);
  EXPECT_EQ(t.RawToIndex(3), 2);
  EXPECT_EQ(t.MassToRaw(7), 3.0);
  EXPECT_EQ(t.MassToIndex(7), 2);
  CalibrationTransformatorHalveryLinear const withoutC2 = trapLinear(1, 2, 0, 10, 4);
  for (double m : {-50.0, 0.0, 7.0, 1234.5}) EXPECT_EQ(t.MassToDIndex(m), withoutC2.MassToDIndex(m)) << m;
  EXPECT_FALSE(t.Equals(withoutC2)) << "the records still differ in c2";

  CalibrationTransformatorHalveryLinear const defaults;
  EXPECT_EQ(defaults.IndexToRaw(10), 10.0);
  EXPECT_EQ(defaults.IndexToMass(10), 10.0);
  EXPECT_EQ(defaults.GetStrategyID(), 2);
  EXPECT_EQ(defaults.GetTransformatorSerializeType(), 4097);
  EXPECT_EQ(defaults.GetCalibMode(), -1);

  CalibrationTransformatorHalveryLinear moved = trapLinear(1, 2, 5, 10, 4);
  moved.SetIndexOffset(1.5);
  std::vector<double> before;
  moved.IndexToMass(-3, 300, before);
  int const indexBefore = moved.MassToIndex(40.0);
  moved.AssimilateIndexOffset();
  EXPECT_EQ(moved.GetIndexOffset(), 0.0);
  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalHalvery>(moved.GetPhysicalConstants());
  EXPECT_EQ(physical->GetBeginRawMass(), 11.5);
  EXPECT_EQ(moved.MassToIndex(40.0), indexBefore);
  std::vector<double> after;
  moved.IndexToMass(-3, 300, after);
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_DOUBLE_EQ(after[i], before[i]) << i;
}

TEST(TrapQuadraticModel, RootOnBothSidesOfC0) {
  CalibrationTransformatorHalveryQuadratic const t = trapQuadratic(1, 2, 0.5);
  EXPECT_EQ(t.IndexToMass(2), 7.0) << "1 + 2 * 2 + 0.5 * 4";
  EXPECT_EQ(t.MassToRaw(7), 2.0);
  EXPECT_EQ(t.MassToIndex(7), 2);
  EXPECT_EQ(t.RawToMass(3), (3.0 * 3.0) * 0.5 + 3.0 * 2 + 1);
  for (double m : {1.0, 1.5, 7.0, 1e3, 1e7}) EXPECT_NEAR(t.RawToMass(t.MassToRaw(m)), m, 1e-14 * m) << m;
  // Below c0 the root is that of the mirrored polynomial c0 + c1 r - c2 r^2, so the round trip
  // does not return the mass there.
  double const below = t.MassToRaw(-5.0);
  EXPECT_NEAR(1 + 2 * below - 0.5 * below * below, -5.0, 1e-12);
  EXPECT_GT(std::fabs(t.RawToMass(below) + 5.0), 1.0);

  // With c2 = 0 it converts as the linear ion-trap model, yet the two are never equal.
  CalibrationTransformatorHalveryQuadratic const q = trapQuadratic(1, 2, 0, 10, 4);
  CalibrationTransformatorHalveryLinear const l = trapLinear(1, 2, 0, 10, 4);
  for (double m : {-100.0, 1.0, 7.0, 5e4}) EXPECT_EQ(q.MassToRaw(m), l.MassToRaw(m)) << m;
  for (int i : {0, 3, 999}) EXPECT_EQ(q.IndexToMass(i), l.IndexToMass(i)) << i;
  // The policy evaluates c0 + c1 r + (c2 r) r, so even where r^2 overflows c2 = 0 adds nothing.
  EXPECT_EQ(q.RawToMass(1e200), l.RawToMass(1e200));
  EXPECT_FALSE(q.Equals(l));
  EXPECT_FALSE(l.Equals(q));

  CalibrationTransformatorHalveryQuadratic const defaults;
  EXPECT_EQ(defaults.IndexToMass(10), 10.0);
  EXPECT_EQ(defaults.MassToIndex(10), 10);
  EXPECT_EQ(defaults.GetStrategyID(), 2);
  EXPECT_EQ(defaults.GetTransformatorSerializeType(), 4097);
  EXPECT_EQ(defaults.GetCalibMode(), -1);
}

TEST(TrapQuadraticModel, NoRealRootSeriallyAndInParallel) {
  // c2 < 0: the curve peaks at c0 + c1^2 / (4 |c2|) = 1 + 4 / 2 = 3, and no mass farther than 2
  // below c0 has a root either.
  CalibrationTransformatorHalveryQuadratic const t = trapQuadratic(1, 2, -0.5);
  EXPECT_NO_THROW(t.MassToRaw(2.9));
  EXPECT_NO_THROW(t.MassToRaw(-0.9));
  for (double m : {3.1, -1.1, 1e9}) {
    EXPECT_EQ(messageOf<std::logic_error>([&] { t.MassToRaw(m); }), kComplex) << m;
    EXPECT_EQ(messageOf<std::logic_error>([&] { t.MassToIndex(m); }), kComplex) << m;
  }
  for (double r : {-1e6, 0.0, 2.0, 1e6}) EXPECT_NO_THROW(t.RawToMass(r)) << "the forward polynomial never fails";

  std::vector<double> masses(20, 2.0);
  masses[7] = 5.0;
  std::vector<double> raws;
  EXPECT_EQ(messageOf<std::logic_error>([&] { t.MassToRaw(masses, raws); }), kComplex) << "serial below 100 elements";

  ScopedOmpThreads threads(4);
  masses.assign(1000, 2.0);
  masses[517] = 5.0;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.MassToRaw(masses, raws); }), kFailed);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.MassToDIndex(masses); }), kFailed);
  std::vector<int> indices;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.MassToIndex(masses, indices); }), kFailed);
}

TEST(TrapModels, IndexOffsetAndClones) {
  CalibrationTransformatorHalveryQuadratic t = trapQuadratic(1, 2, 0.5, 100, 4);
  t.SetIndexOffset(3);
  std::vector<double> before;
  t.IndexToMass(0, 500, before);
  t.AssimilateIndexOffset();
  EXPECT_EQ(t.GetIndexOffset(), 0.0);
  EXPECT_EQ(boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalHalvery>(t.GetPhysicalConstants())->GetBeginRawMass(), 103.0);
  std::vector<double> after;
  t.IndexToMass(0, 500, after);
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_DOUBLE_EQ(after[i], before[i]) << i;

  CalibrationTransformatorHalveryLinear source = trapLinear(1, 2, 5, 10, 4, 3);
  source.SetIndexOffset(0.75);
  source.SetMeasurementModeInfo(createMeasurementModeInfo(1, 0, 2, 1));
  auto copy = clone<ICalibrationTransformator>(source);
  EXPECT_TRUE(copy->Equals(source));
  EXPECT_EQ(copy->GetIndexOffset(), 0.75);
  ASSERT_TRUE(copy->GetMeasurementModeInfo());
  EXPECT_TRUE(copy->GetMeasurementModeInfo()->Equals(*source.GetMeasurementModeInfo()));
  EXPECT_EQ(copy->GetCalibMode(), 3);
  copy->SetIndexOffset(9);
  EXPECT_EQ(source.GetIndexOffset(), 0.75) << "the clone is independent";
  EXPECT_FALSE(source.Equals(trapQuadratic(1, 2, 5, 10, 4, 3)));
  EXPECT_FALSE(linearModel(1, 2).Equals(trapLinear(1, 2, 0)));
}

TEST(TrapModels, DataStringBlockAndDescription) {
  std::string const group = kTrapPrefix + " 1 2 5 10 4 0 ";
  for (bool quadratic : {false, true}) {
    SCOPED_TRACE(quadratic ? "quadratic" : "linear");
    std::unique_ptr<ICalibrationTransformator> t;
    if (quadratic) {
      t = std::make_unique<CalibrationTransformatorHalveryQuadratic>(trapQuadratic(1, 2, 5, 10, 4, 0));
    } else {
      t = std::make_unique<CalibrationTransformatorHalveryLinear>(trapLinear(1, 2, 5, 10, 4, 0));
    }
    auto const& forms = dynamic_cast<ICalibrationSerializationTransformators const&>(*t);
    std::string text;
    forms.SerializeDataToString(text);
    EXPECT_EQ(text, group + group + " ");

    std::vector<unsigned char> blob{0xDE, 0xAD, 0xBE, 0xEF};
    forms.SerializeToBlob(blob);
    ASSERT_EQ(blob.size(), 44u);
    EXPECT_EQ(blob[0], 0xDE);
    EXPECT_EQ(blob[3], 0xEF);
    EXPECT_EQ(blockDouble(blob, 4), 1.0);
    EXPECT_EQ(blockDouble(blob, 12), 2.0);
    EXPECT_EQ(blockDouble(blob, 20), 5.0);
    EXPECT_EQ(blockDouble(blob, 28), 10.0) << "begin raw mass";
    EXPECT_EQ(blockDouble(blob, 36), 4.0) << "measurements per raw mass";
    EXPECT_EQ(forms.GetTransformatorSerializeType(), 4097);
  }

  std::string text;
  CalibrationTransformatorHalveryQuadratic().SerializeDataToString(text);
  std::string const defaults = kTrapPrefix + " 0 1 0 0 1 -1 ";
  EXPECT_EQ(text, defaults + defaults + " ");
  text.clear();
  trapLinear(0.1, 1, 0).SerializeDataToString(text);
  EXPECT_EQ(text.substr(0, kTrapPrefix.size() + 21), kTrapPrefix + " 0.100000000000000006");

  EXPECT_EQ(trapLinear(1, 2, 5, 10, 4, 0).ToString(),
            "CalibrationTransformatorHalveryLinear[ V3.0CHalveryCalibrationConstants\n"
            "\tCalibrationConstantsFunctionalHalvery[ c0 = 1, c1 = 2, c2 = 5, calibMode = 0] \n"
            "\tCalibrationConstantsPhysicalHalvery[ measurements per raw mass = 4, begin raw mass = 10] \n"
            "\tIndex offset[0] ] \n");
  CalibrationTransformatorHalveryQuadratic withMode;
  withMode.SetMeasurementModeInfo(createMeasurementModeInfo(1, 0, 2, 1));
  std::string const description = withMode.ToString();
  EXPECT_EQ(description.rfind("CalibrationTransformatorHalveryQuadratic[ V3.0CHalveryCalibrationConstants\n", 0), 0u);
  EXPECT_NE(description.find("\tMeasurementModeInfo[ "), std::string::npos);
  EXPECT_EQ(description.substr(description.size() - 20), "\tIndex offset[0] ] \n");
}
