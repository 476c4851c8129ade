// A generated older-format acquisition whose stored calibrations read a planted m/z shift, with a
// Calibrator.ami beside its files: the lock-mass calibrators the file enables, or the adaptation
// to its reference calibrators, give each spectrum a calibrator that reads the true m/z.

#include "ami_file_support.hpp"

#include <qdxsynth-ami/acquisition_calibrator_file.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/synthesizer.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ami_test;

constexpr double kShiftPpm = 40.0;

qdxsynth::Options shiftedRun(int generation, bool temperature) {
  qdxsynth::Options o;
  o.threads = 1;
  o.spectra = 30;
  o.features = 3;
  o.interleavedPairs = 0;
  o.weakFeatures = 0;
  o.tofGeneration = generation;
  o.temperatureCompensation = temperature;
  o.temperatureDrift = 1.5;
  o.mzShiftPpm = kShiftPpm;
  return o;
}

TEST(PlantedShift, TheFilesCalibratorsReadTheTrueMz) {
  struct Case {
    int generation;
    bool temperature;
    bool lockMass;  ///< else only the reference calibrators
  };
  Case const cases[] = {{1, true, true}, {2, true, true}, {1, false, true}, {1, true, false}, {2, true, false}, {1, false, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE("TOF" + std::to_string(c.generation) + (c.temperature ? " compensated" : "") +
                 (c.lockMass ? ", lock mass" : ", references"));
    qarn::test_support::TempDir dir("ami-shift");
    qdxsynth::Options const options = shiftedRun(c.generation, c.temperature);
    qdxsynth::GenerationResult const run = qdxsynth::generate(options, dir.path().string() + "/run.d");
    qdxsynth::Synthesizer const plan(options);
    ami::CalibratorFile file = ami::lockMassCalibratorFile(plan);
    if (!c.lockMass) file.organizer.lockMass.entries.clear();
    std::filesystem::path const path = ami::placeCalibratorFile(run.dDirectory, file);

    CalibratorAmiReader reader;
    ASSERT_TRUE(reader.open(path.string()));
    double const ratio = 1.0 + kShiftPpm * 1e-6;
    std::size_t checked = 0;
    for (std::uint32_t id = 1; id <= plan.spectrumCount(); ++id) {
      qdxsynth::SpectrumDescription const s = plan.spectrum(id);
      ICalibrationTransformatorPtr const own = cal::deserializeFromQdxBlob(plan.spectrumCalibrationBlob(id));
      ICalibrationTransformatorPtr calibrator = own;
      ASSERT_TRUE(reader.getCalibrator(id - 1, static_cast<CalibratorAmiReader::EPolarity>(s.polarity), calibrator)) << id;
      ASSERT_TRUE(calibrator);
      ASSERT_NE(calibrator, own);
      double const g = plan.trueAxis().temperatureFactor(s.t1, s.t2);
      for (double index : {0.05 * options.bins, 0.5 * options.bins, 0.9 * options.bins}) {
        double const stored = own->DIndexToMass(index);
        double const corrected = calibrator->DIndexToMass(index);
        // The stored calibration reads the planted shift; the file's calibrator the true m/z.
        EXPECT_NEAR(stored / corrected, ratio, 1e-7) << id << " @ " << index;
        EXPECT_NEAR(corrected / plan.trueAxis().indexToMass(index, g), 1.0, 1e-7) << id << " @ " << index;
        ++checked;
      }
    }
    EXPECT_GT(checked, 30u);
  }
}

}  // namespace
