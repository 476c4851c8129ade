// Blobs of an independent writer (the synthetic older-format generator) read by this library's
// reader, and written again byte for byte by its writer: the two sides of the legacy calibration
// blob agree without sharing code.

#include "calibration_test_support.hpp"

#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/serialization/legacy_blob.hpp>

#include <qdxsynth/calibration_blob.hpp>

#include <gtest/gtest.h>

#include <boost/pointer_cast.hpp>

#include <optional>
#include <string>
#include <vector>

using namespace qarn::calibration;

namespace {

using Bytes = std::vector<unsigned char>;

// Builds one set of constants per generation: c3 and dm are non-zero only for generation 2, and c2
// differs between the two, so a mix-up of generations would change the bytes compared later.
qdxsynth::TofBlobConstants constants(int generation, std::optional<qdxsynth::TemperatureCompensation> temperature) {
  qdxsynth::TofBlobConstants k;
  k.generation = generation;
  k.timeDelay = 2000.0;
  k.timeBase = 0.025;
  k.c0 = 150.25;
  k.c1 = 4.0e5 + 0.125;
  k.c2 = generation == 1 ? 1e-3 : 2e-3;
  k.c3 = generation == 2 ? 1e-7 : 0.0;
  k.dm = generation == 2 ? 1.5 : 0.0;
  k.calibrationMode = 6;
  k.temperature = temperature;
  return k;
}

}  // namespace

// Two generations times four temperature settings give eight sets of constants, each tried as a
// plain blob and as a reference blob.
TEST(StoredFormsInterop, TimeOfFlightBlobsOfTheGeneratorReadAndWriteBack) {
  std::vector<std::optional<qdxsynth::TemperatureCompensation>> const temperatures{
      std::nullopt,
      qdxsynth::TemperatureCompensation{{25.5}, {0.75}, 3},
      qdxsynth::TemperatureCompensation{{25.5, 26.0, 27.25}, {0.75, -0.5, 1.0}, 3},
      qdxsynth::TemperatureCompensation{{25.5, 26.0}, {0.75, -0.5}, 1},
  };
  qdxsynth::MeasurementMode const mode{1, 2, 3, 4};
  for (int generation : {1, 2}) {
    for (auto const& t : temperatures) {
      // The temperature counts 1, 3 and 2 differ, so a label such as "generation 1, 3
      // temperatures" points to exactly one combination.
      std::string const name = "generation " + std::to_string(generation) + (t ? ", " + std::to_string(t->temperatures.size()) + " temperatures" : "");
      qdxsynth::TofBlobConstants const k = constants(generation, t);

      Bytes const plain = qdxsynth::tofBlob(k);
      ICalibrationTransformatorPtr const read = deserializeFromQdxBlob(plain);
      // A null result ends the whole test here, before it is dereferenced; the remaining
      // combinations are then not run.
      ASSERT_TRUE(read) << name;
      // The strategy depends on both inputs: generation 1 gives 1, or 9 with temperatures;
      // generation 2 gives 12, or 13 with temperatures.
      EXPECT_EQ(read->GetStrategyID(), generation == 1 ? (t ? 9 : 1) : (t ? 13 : 12)) << name;
      EXPECT_EQ(read->GetCalibMode(), 6) << name;
      if (t) {
        auto const compensating =
            boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(read->GetFunctionalConstants());
        EXPECT_EQ(compensating->GetTemperatures(), generation == 1 && t->temperatures.size() < 2 ? std::vector<double>{25.5} : t->temperatures)
            << name;
        // Generation 1 with a single temperature comes back with mode 1 although 3 was given; with
        // two or more temperatures, or in generation 2, the given mode is kept.
        EXPECT_EQ(compensating->GetCompensationMode(), generation == 1 && t->temperatures.size() < 2 ? 1 : t->mode) << name;
      }
      if (generation == 2) {
        auto const tof2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(read->GetFunctionalConstants());
        // Compared exactly, so these literals must change together with those in constants().
        EXPECT_EQ(tof2->GetC3(), 1e-7) << name;
        EXPECT_EQ(tof2->GetDM(), 1.5) << name;
      }
      EXPECT_EQ(serializeToQdxBlob(*read), plain) << name;

      Bytes const reference = qdxsynth::tofReferenceBlob(k, mode);
      ICalibrationTransformatorPtr const readReference = deserializeFromQdxBlob(reference);
      ASSERT_TRUE(readReference) << name;
      IMeasurementModeInfoPtr const info = readReference->GetMeasurementModeInfo();
      ASSERT_TRUE(info) << name;
      EXPECT_EQ(info->GetPolarity(), 1);
      EXPECT_EQ(info->GetAcquisitionMode(), 2);
      EXPECT_EQ(info->GetMSMSLevel(), 3);
      EXPECT_EQ(info->GetScanMode(), 4);
      // The writer takes the scan mode before the MS/MS level, hence 4, 3 here where the
      // generator's mode lists 3, 4.
      EXPECT_EQ(serializeToQdxBlob(*readReference, 1, 2, 4, 3), reference) << name;
    }
  }
}

TEST(StoredFormsInterop, FtmsBlobsOfTheGeneratorReadAndWriteBack) {
  // The round-trip tests use modes 0 and 4 with FTMS04 models, and 1 and 5 with FTMS15 models.
  for (int calibrationMode : {0, 1, 4, 5}) {
    qdxsynth::FtmsBlobConstants k;
    k.calibrationMode = calibrationMode;
    k.alpha = 2e5;
    k.beta = -35.5;
    k.frequencyHigh = 1.5e8;
    k.tilt = true;
    k.size = 65536;
    k.rawMode = 0;
    k.frequencyLow = 1e5;
    k.frequencyWidth = 9e5;
    Bytes const blob = qdxsynth::ftmsBlob(k);
    ICalibrationTransformatorPtr const read = deserializeFromQdxBlob(blob);
    ASSERT_TRUE(read) << calibrationMode;
    EXPECT_EQ(read->GetCalibMode(), calibrationMode);
    // The frequencies, tilt and size are not checked one by one; a stored value altered in reading
    // shows up as differing bytes here.
    EXPECT_EQ(serializeToQdxBlob(*read), blob) << calibrationMode;
  }
}
