// Every transformation written to its text form and to its legacy blob and read back: the same
// transformation (Equals, or the written form itself where the form does not hold every field the
// comparison looks at), the same conversions bit for bit, and the same form written again. Models
// of every strategy, with HPC corrections (one and no coefficient included), index bounds,
// temperature extensions and reference measurement modes.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/serialization/legacy_blob.hpp>
#include <calibration-core/serialization/transformation_text.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::CalibrationTransformatorIndexBoundsChecker;

namespace {

template <class M>
ICalibrationTransformatorPtr share(M model) {
  return boost::make_shared<M>(std::move(model));
}

ICalibrationTransformatorPtr tof1Base() { return share(tof1Linear(150.0, 4e5, 0.0, instrumentGrid())); }

ICalibrationTransformatorPtr withHpc(ICalibrationTransformatorPtr const& inner, std::vector<double> const& coefficients, bool use) {
  ICalibrationTransformatorHPCPtr const hpc =
      createCalibrationTransformatorHPC(inner, createCalibrationPolynomialHPC(coefficients, 12.5, -0.25, 100.0, 2500.0));
  hpc->SetUseHPC(use);
  return hpc;
}

ICalibrationTransformatorPtr withCalibMode(ICalibrationTransformatorPtr const& t, int mode) {
  t->SetCalibMode(mode);
  return t;
}

ICalibrationTransformatorPtr compensated1(std::vector<double> const& temperatures, std::vector<double> const& factors, int mode) {
  auto constants = createCalibrationConstantsFunctionalTOF1TemperatureCompensation(150.0, 4e5, 1e-3, temperatures, factors, mode);
  return ICalibrationTransformatorPtr(
      createTransformator(ICalibrationConstantsFunctionalPtr(constants.release()), physical(instrumentGrid())).release());
}

ICalibrationTransformatorPtr compensated2(std::vector<double> const& temperatures, std::vector<double> const& factors, int mode) {
  using Mode = ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE;
  auto constants = createCalibrationConstantsFunctionalTOF2TemperatureCompensation(150.0, 4e5, 1e-3, 1e-7, 2.0, temperatures,
                                                                                  factors, static_cast<Mode>(mode));
  return ICalibrationTransformatorPtr(
      createTransformator(ICalibrationConstantsFunctionalPtr(constants.release()), physical(instrumentGrid())).release());
}

/// A transformation as stored, with D-indices at which its conversions are compared.
struct Stored {
  std::string name;
  std::function<ICalibrationTransformatorPtr()> make;
  std::vector<double> dIndices;
  /// Whether the forms hold every field Equals compares (the ZELT2 polynomial's own parent mass and
  /// argument range are in neither form).
  bool equalAfterReading = true;
  /// Whether the text form carries the calibration mode back (the ion-trap and linear texts write
  /// it but their readers take it from nowhere).
  bool textKeepsCalibMode = true;
};

std::vector<double> const kGridIndices{100.0, 60000.25, 190000.0};
std::vector<double> const kFtmsIndices{10.0, 500.5, 900.0};

std::vector<Stored> models() {
  return {
      {"TOF1 linear", [] { return withCalibMode(tof1Base(), 3); }, kGridIndices},
      {"TOF1 quadratic", [] { return share(tof1Quadratic(150.0, 4e5, 1e-3, instrumentGrid())); }, kGridIndices},
      {"TOF1 compensated, one temperature", [] { return compensated1({25.5}, {}, 2); }, kGridIndices},
      {"TOF2 linear", [] { return share(tof2Linear(150.0, 4e5, 0.0, instrumentGrid())); }, kGridIndices},
      {"TOF2 quadratic", [] { return share(tof2Quadratic(150.0, 4e5, 1e-3, 0.0, instrumentGrid())); }, kGridIndices},
      {"TOF2 cubic", [] { return withCalibMode(share(tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0, instrumentGrid())), 15); }, kGridIndices},
      {"TOF2 compensated", [] { return compensated2({24.5, 25.0, 26.25}, {}, 1); }, kGridIndices},
      {"ion trap linear", [] { return share(trapLinear(0.5, 0.01, 0.0, 50.0, 10.0, 2)); }, {10.0, 5000.0, 20000.5}, true, false},
      {"ion trap quadratic", [] { return share(trapQuadratic(0.5, 0.01, 1e-7, 50.0, 10.0)); }, {10.0, 5000.0, 20000.5}, true, false},
      {"linear", [] { return withCalibMode(share(linearModel(3.0, 0.125)), 1); }, {0.0, 17.5, 4000.0}, true, false},
      {"FTMS04 mode 0", [] { return share(ftms04(-35.0, 1.5e8, 0)); }, kFtmsIndices},
      {"FTMS04 mode 4", [] { return share(ftms04(-35.0, 1.5e8, 4, 1)); }, kFtmsIndices},
      {"FTMS15 mode 1", [] { return share(ftms15(2e5, -35.0, 1.5e8, 1)); }, kFtmsIndices},
      {"FTMS15 mode 5", [] { return share(ftms15(2e5, -35.0, 1.5e8, 5)); }, kFtmsIndices},
      {"PSD", [] { return createCalibrationTransformatorPSD(tof1Base(), instrumentPsdPolynomial()); }, kGridIndices},
      {"ZELT1", [] { return createCalibrationTransformatorZELT1(instrumentZelt1Polynomial(true), tof1Base()); }, kGridIndices},
      {"ZELT2", [] { return createCalibrationTransformatorZELT2(instrumentZelt2Polynomial(true), tof1Base()); }, kGridIndices, false},
      {"HPC over TOF1", [] { return withHpc(withCalibMode(tof1Base(), 3), {1e-4, 2e-6, -1e-9}, true); }, kGridIndices},
      {"HPC over TOF2, switched off", [] { return withHpc(share(tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0, instrumentGrid())), {1e-4, 2e-6}, false); },
       kGridIndices},
      {"HPC with one coefficient", [] { return withHpc(tof1Base(), {0.002}, true); }, kGridIndices},
      {"HPC without coefficients", [] { return withHpc(tof1Base(), {}, true); }, kGridIndices},
  };
}

/// The same conversions bit for bit, in both directions.
void expectSameConversions(ICalibrationTransformator const& read, ICalibrationTransformator const& original, Stored const& s) {
  for (double d : s.dIndices) {
    double const mass = original.DIndexToMass(d);
    EXPECT_EQ(bitsOf(read.DIndexToMass(d)), bitsOf(mass)) << s.name << " DIndexToMass " << d;
    EXPECT_EQ(bitsOf(read.MassToDIndex(mass)), bitsOf(original.MassToDIndex(mass))) << s.name << " MassToDIndex " << mass;
  }
}

void expectReadBack(ICalibrationTransformatorPtr const& read, ICalibrationTransformator const& original, Stored const& s) {
  ASSERT_TRUE(read) << s.name;
  EXPECT_EQ(read->GetStrategyID(), original.GetStrategyID()) << s.name;
  EXPECT_EQ(read->GetCalibMode(), original.GetCalibMode()) << s.name;
  if (s.equalAfterReading) {
    EXPECT_TRUE(read->Equals(original)) << s.name;
    EXPECT_TRUE(original.Equals(*read)) << s.name;
  }
  expectSameConversions(*read, original, s);
}

}  // namespace

TEST(StoredForms, TextRoundTripOfEveryModel) {
  for (Stored const& s : models()) {
    for (bool bounds : {false, true}) {
      ICalibrationTransformatorPtr t = s.make();
      t->SetIndexOffset(2.0);
      if (bounds) t = boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(t, 10.0, 50000.0);
      std::string const text = serializeToString(*t);
      ICalibrationTransformatorPtr const read = deserializeFromString(text);
      SCOPED_TRACE(s.name + (bounds ? " with bounds" : "") + ": " + text);
      if (!s.textKeepsCalibMode) {
        EXPECT_EQ(read->GetCalibMode(), -1) << "the reader leaves the record's default";
        read->SetCalibMode(t->GetCalibMode());
      }
      expectReadBack(read, *t, s);
      EXPECT_EQ(read->GetIndexOffset(), 2.0);
      EXPECT_EQ(serializeToString(*read), text);
    }
  }
}

TEST(StoredForms, BlobRoundTripOfEveryModel) {
  for (Stored const& s : models()) {
    ICalibrationTransformatorPtr const t = s.make();
    std::vector<unsigned char> const blob = serializeToQdxBlob(*t);
    ICalibrationTransformatorPtr const read = deserializeFromQdxBlob(blob);
    SCOPED_TRACE(s.name);
    expectReadBack(read, *t, s);
    EXPECT_EQ(serializeToQdxBlob(*read), blob);
  }
}

// The blob holds no index bounds and no index offset: a bounded transformation is written as what
// it bounds.
TEST(StoredForms, BlobOfABoundedTransformationIsThatOfItsModel) {
  ICalibrationTransformatorPtr const model = withCalibMode(tof1Base(), 3);
  auto const bounded = boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(model, 10.0, 50000.0);
  EXPECT_EQ(serializeToQdxBlob(*bounded), serializeToQdxBlob(*model));
  // Over an HPC correction the blob names the model's mode as the nested mode too.
  ICalibrationTransformatorPtr const corrected = withHpc(model, {1e-4, 2e-6}, true);
  auto const boundedCorrected = boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(corrected, 10.0, 50000.0);
  ICalibrationTransformatorPtr const read = deserializeFromQdxBlob(serializeToQdxBlob(*boundedCorrected));
  EXPECT_TRUE(read->Equals(*corrected));
  EXPECT_EQ(read->GetCalibMode(), 3);
}

TEST(StoredForms, TemperatureExtensionsRoundTrip) {
  // Plain blob: the first temperature in the record, all of them and the mode in the extension. The
  // mode stored there is applied after the temperatures (mode 1 and 3 used to come back as 2;
  // 3 is stored as code 1 in the record only).
  for (int mode : {0, 1, 2, 3}) {
    ICalibrationTransformatorPtr const t = compensated1({25.0, 26.5, 27.0}, {}, mode);
    std::vector<unsigned char> const blob = serializeToQdxBlob(*t);
    ICalibrationTransformatorPtr const read = deserializeFromQdxBlob(blob);
    auto const constants =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(read->GetFunctionalConstants());
    ASSERT_TRUE(constants) << mode;
    EXPECT_EQ(constants->GetTemperatures(), (std::vector<double>{25.0, 26.5, 27.0})) << mode;
    EXPECT_EQ(constants->GetCompensationMode(), mode) << mode;
    EXPECT_TRUE(read->Equals(*t)) << mode;
    EXPECT_EQ(serializeToQdxBlob(*read), blob) << mode;
  }
}

TEST(StoredForms, ReferenceBlobsRoundTrip) {
  Stored const probes{"reference", {}, kGridIndices};
  std::vector<std::pair<std::string, std::function<ICalibrationTransformatorPtr()>>> const cases{
      {"TOF1", [] { return withCalibMode(tof1Base(), 3); }},
      {"TOF1 compensated, three temperatures", [] { return compensated1({25.0, 26.0, 27.0}, {0.5, -0.25, 1.0}, 1); }},
      {"TOF1 compensated, one temperature", [] { return compensated1({25.0}, {0.5}, 2); }},
      {"TOF2", [] { return share(tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0, instrumentGrid())); }},
      {"TOF2 compensated", [] { return compensated2({25.0, 26.0}, {0.5, 0.75}, 2); }},
      {"HPC over TOF1", [] { return withHpc(tof1Base(), {1e-4, 2e-6}, true); }},
  };
  for (auto const& [name, make] : cases) {
    SCOPED_TRACE(name);
    ICalibrationTransformatorPtr const t = make();
    std::vector<unsigned char> const blob = serializeToQdxBlob(*t, 1, 2, 3, 4);
    ICalibrationTransformatorPtr const read = deserializeFromQdxBlob(blob);
    ASSERT_TRUE(read);
    IMeasurementModeInfoPtr const info = read->GetMeasurementModeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetPolarity(), 1);
    EXPECT_EQ(info->GetAcquisitionMode(), 2);
    EXPECT_EQ(info->GetScanMode(), 3);
    EXPECT_EQ(info->GetMSMSLevel(), 4);
    EXPECT_FALSE(t->GetMeasurementModeInfo()) << "the given transformation is not changed";
    EXPECT_TRUE(read->Equals(*t));
    EXPECT_EQ(read->GetCalibMode(), t->GetCalibMode());
    expectSameConversions(*read, *t, probes);
    EXPECT_EQ(serializeToQdxBlob(*clone(*read), 1, 2, 3, 4), blob);
  }
}
