// The LC-MS calibration sub-workflow end to end over a generated older-format acquisition whose
// own calibration reads m/z 10 ppm high: the map and reference transformation from the map
// reader node body, recalibration against the planted calibrants, one new state in the
// acquisition's calibration file, and the facade reopened with that state reading every spectrum
// with a transformation and the calibrants where they are.
#include <mavo-calibration-workflows/lcms_calibration_handling_workflow.hpp>

#include "flow_harness.hpp"
#include "handling_harness.hpp"
#include "lcms_calibration_handling_harness.hpp"
#include "write_calibration_support.hpp"

#include <io/mavo/algorithms/read_ms_data.hpp>

#include <qdx2sql/qdx2sql.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <qdxsynth/synthesizer.hpp>

#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::test {
namespace {

namespace tags = qarn::algorithm::tags;
using qarn::algorithm::LCMSMap;
using qarn::calibration::ICalibrationTransformatorConstPtr;
using qarn::io::Qdx2Sql;
using qarn::io::mavo::MsInputInfo;
using qarn::io::mavo::ReadMsData;
using DoubleLists = std::vector<std::vector<double>>;

constexpr double kShiftPpm = 10.0;

/// 60 slots with calibrant ions in every MS1 spectrum, stored calibrations 10 ppm high.
qdxsynth::Options acquisitionOptions() {
  qdxsynth::Options o;
  o.spectra = 60;
  o.bins = 20000;
  o.calibrants = qdxsynth::CalibrantMode::Throughout;
  o.mzShiftPpm = kShiftPpm;
  o.threads = 1;
  return o;
}

/// The description an input source makes of the acquisition (what the workflow needs of it).
MsInputInfo describe(std::string const& mainFile, synthcommon::Truth const& truth) {
  MsInputInfo info;
  info.fileName = mainFile;
  info.analysisName = "run.d";
  info.dataFormat = qarn::io::DataFormat::qdx;
  info.polarity = "positive";
  for (auto const& f : truth.frames) (f.msmsType == 0 ? info.numberMsSpectra : info.numberMsmsSpectra) += 1;
  return info;
}

double ppm(double measured, double mass) { return (measured - mass) / mass * 1e6; }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t const n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

TEST(LcmsCalibrationHandlingEndToEnd, ReadsRecalibratesStoresAndTheNewStateReadsTheCalibrantsRight) {
  omp_set_num_threads(1);
  qarn::test_support::TempDir dir("lcms-calibration-e2e");
  qdxsynth::Options const options = acquisitionOptions();
  auto const generated = qdxsynth::generate(options, std::filesystem::path(dir.path().string()) / "run.d");
  std::string const mainFile = (generated.dDirectory / qdxsynth::kMainFileName).string();
  MsInputInfo const info = describe(mainFile, generated.truth);
  std::vector<double> references;
  for (auto const& c : generated.truth.calibrants) references.push_back(c.mz);
  ASSERT_GE(references.size(), 5u);

  // The map as the node "ReadMsData" reads it (no denoising: the calibrants stand far above it).
  ReadMsData reader;
  {
    qarn::mavo::ParameterSet p("ReadMsData");
    ReadMsData::getParameterDefinition(p);
    p.setParameterValue("enableDenoising", false);
    reader.setParameters(p);
  }
  LCMSMap map;
  ICalibrationTransformatorConstPtr reference;
  reader.process(info, map, reference);
  ASSERT_FALSE(map.empty());
  ASSERT_TRUE(reference);

  HandlingHarness<LcmsHandlingWorkflow, LcmsHandlingIn, LcmsHandlingOut> h;
  std::vector<ItemOf<LcmsHandlingIn>> items;
  items.emplace_back(std::make_tuple(std::make_shared<MsInputInfo>(info), std::make_shared<LCMSMap>(map),
                                     std::make_shared<ICalibrationTransformatorConstPtr>(reference)));
  h.wire(std::move(items));
  std::vector<std::string> events;
  std::string const log = qarn::test_support::capturedLog([&] {
    events = h.run([&](ParameterSet& p) {
      p.setParameterValue("Calibration.MassRecalibration.Calibration.refMZ", DoubleLists{references});
      p.setParameterValue("Calibration.MassRecalibration.Calibration.rawMassTolerance", 50.0);
    });
  });
  ASSERT_FALSE(h.top.wasAborted()) << log;
  auto const out = h.out->items();
  ASSERT_EQ(out.size(), 1u);
  auto const& [described, result, recalibrated] = out[0].getData();
  ASSERT_TRUE(result->lcmsDiagnostics);
  EXPECT_TRUE(result->lcmsDiagnostics->calibrationCharacteristics.successfulCalibration);

  // One new state, selected by the description handed on.
  SqlFile file(generated.dDirectory.string() + "/calibration.sqlite");
  ASSERT_EQ(file.count("CalibrationState"), 1);
  std::string const key = file.value("SELECT Key FROM CalibrationState");
  ASSERT_TRUE(described->calibrationStateSelector);
  EXPECT_EQ(described->calibrationStateSelector->stateKey(), key);

  // Reopened through the facade with that state, as the MS/MS side does: every spectrum the cache
  // lists (MS/MS included) has a transformation, and the calibrant lines of the MS1 spectra read
  // within 1 ppm (median) of their reference m/z.
  Qdx2Sql::CalibrationPrefs prefs;
  prefs.stateSelector = described->calibrationStateSelector;
  Qdx2Sql::VariablesPrefs variables;
  variables.selection = 1;
  Qdx2Sql facade(mainFile, prefs, variables);
  EXPECT_TRUE(facade.usingStateFromCalibrationFile());
  qdxsynth::Synthesizer const synth(options);
  std::vector<double> errors;
  std::vector<double> errorsBefore;
  for (std::uint32_t id = 1; id <= synth.spectrumCount(); ++id) {
    auto const trafo = facade.getTransformatorForSpectrum(id, false);
    ASSERT_TRUE(trafo) << "spectrum " << id;
    auto const d = synth.spectrum(id);
    if (d.msLevel != 0 || !d.line) continue;
    auto const lines = synth.linePeaks(id);
    for (double const ref : references) {
      double best = 0.0;
      double bestStored = 0.0;
      for (double const position : lines.position) {
        double const mz = trafo->DIndexToMass(position);
        if (std::abs(mz - ref) < std::abs(best - ref)) {
          best = mz;
          bestStored = synth.storedIndexToMz(id, position);
        }
      }
      if (std::abs(ppm(best, ref)) < 50.0) {
        errors.push_back(ppm(best, ref));
        errorsBefore.push_back(ppm(bestStored, ref));
      }
    }
  }
  ASSERT_GT(errors.size(), references.size());
  std::cout << errors.size() << " calibrant lines: median error " << median(errors) << " ppm (stored calibration "
            << median(errorsBefore) << " ppm); events:";
  for (std::string const& e : events) std::cout << " " << e;
  std::cout << "\n";
  EXPECT_NEAR(median(errorsBefore), kShiftPpm, 1.0) << "the acquisition's own calibration reads high";
  EXPECT_LT(std::abs(median(errors)), 1.0);
}

}  // namespace
}  // namespace qarn::mavo_calibration::test
