#pragma once

// Generated ion-mobility acquisitions with a leading calibration segment (calibrant ions at known
// m/z, 1/K0 and CCS, read by the store's own calibration a known amount high), the calibrant
// reader's parameters for them and a callback that records what the reader reports.

#include <mavo-calibration-workflows/read_tims_calibrants.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qarn::mavo_calibration::reader_test {

using qarn::io::mavo::MsInputInfo;
using qarn::io::mavo::ReadTimsCalibrants;

/// MS1 frames only: `calibrationFrames` calibration frames, then the main segment.
inline tdfsynth::Options calibrantOptions(std::uint32_t frames = 16, std::uint32_t calibrationFrames = 6) {
  tdfsynth::Options o;
  o.frames = frames;
  o.scans = 300;
  o.features = 4;
  o.mobilityPairs = 0;
  o.interleavedPairs = 0;
  o.weakFeatures = 0;
  o.msms = tdfsynth::MsMsMode::None;
  o.calibrationSegment = true;
  o.calibrationFrames = calibrationFrames;
  o.calibrantIntensity = 4000.0;
  o.mzShiftPpm = 20.0;
  o.mobilityShiftPercent = 1.0;
  o.temperatureDrift = 0.0;
  o.threads = 1;
  return o;
}

/// A generated acquisition "run.d" in a fresh temporary folder.
struct CalibrantStore {
  qarn::test_support::TempDir dir{"calibrants"};
  tdfsynth::Options options;
  tdfsynth::GenerationResult result;

  explicit CalibrantStore(tdfsynth::Options const& o = calibrantOptions()) : options(o) {
    result = tdfsynth::generate(o, std::filesystem::path(dir.path().string()) / "run.d");
  }
  std::string file() const { return (boost::filesystem::path(result.dDirectory.string()) / "analysis.tdf").string(); }
  MsInputInfo info() const {
    MsInputInfo i;
    i.fileName = file();
    return i;
  }
  /// Every file of the acquisition directory with its content, to show that a reader changed
  /// nothing (the tests run with rights that file modes would not stop).
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> files;
    for (auto const& entry : std::filesystem::directory_iterator(result.dDirectory)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
  }
  std::vector<double> calibrantMz() const {
    std::vector<double> mz;
    for (auto const& c : result.truth.calibrants) mz.push_back(c.mz);
    return mz;
  }
  std::vector<double> calibrantCcs() const {
    std::vector<double> ccs;
    for (auto const& c : result.truth.calibrants) ccs.push_back(c.ccs);
    return ccs;
  }
  /// Times of the MS1 frames, ascending.
  std::vector<double> times() const {
    std::vector<double> t;
    for (auto const& f : result.truth.frames)
      if (f.msmsType == 0) t.push_back(f.time);
    return t;
  }
};

/// The reader's values, as a test changes them.
struct ReaderSettings {
  double tolerance = 0.2;  // wide enough for the stored calibration's 20 ppm (30 mDa at m/z 1522)
  std::string unit = "Da";
  std::vector<std::vector<double>> references;
  double resolution = 15000.0;
  bool lock = false;
  double lockMass = 0.0;
  bool mobility = false;
  std::vector<double> mobilityMz;
  std::vector<double> mobilityCcs;
  std::vector<int> charges;
  double mobilityThreshold = 0.0;
  int minFrames = 3;
  double rtMin = 0.0;
  double rtMax = 1e11;
  double rtMinMobility = 0.0;
  double rtMaxMobility = 1e11;
};

inline qarn::mavo::ParameterSet readerParameters(ReaderSettings const& s) {
  qarn::mavo::ParameterSet p("ReadTimsCalibrants");
  ReadTimsCalibrants::getParameterDefinition(p);
  p.setParameterValue("rawMassTolerance", s.tolerance);
  p.setParameterValue("rawMassToleranceUnit", s.unit);
  p.setParameterValue("referenceMassLists", s.references);
  p.setParameterValue("resolution", s.resolution);
  p.setParameterValue("enableLockMass", s.lock);
  p.setParameterValue("lockMass", s.lockMass);
  p.setParameterValue("enableMobilityCalibration", s.mobility);
  p.setParameterValue("referenceMobilityMassList", s.mobilityMz);
  p.setParameterValue("referenceMobilityCCSList", s.mobilityCcs);
  p.setParameterValue("referenceMobilityChargeList", s.charges);
  p.setParameterValue("mobilityIntensityThreshold", s.mobilityThreshold);
  p.setParameterValue("minNumConsecutiveFrames", s.minFrames);
  p.setParameterValue("rtMinInSeconds", s.rtMin);
  p.setParameterValue("rtMaxInSeconds", s.rtMax);
  p.setParameterValue("rtMinMobilityCalibrantsInSeconds", s.rtMinMobility);
  p.setParameterValue("rtMaxMobilityCalibrantsInSeconds", s.rtMaxMobility);
  return p;
}

/// Records events (name, information) and progress.
class RecordingCallback : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return false; }
  void reportProgress(double fraction) const override { progress.push_back(fraction); }
  void reportEvent(qarn::mavo::ProcessingEvent const& event) const override {
    events.emplace_back(event.getName(), event.getInfo());
  }
  mutable std::vector<double> progress;
  mutable std::vector<std::pair<std::string, std::string>> events;
};

/// The outputs of one reader call.
struct ReaderOutputs {
  qarn::algorithm::LCMSMap calibrants;
  qarn::calibration::ICalibrationTransformatorConstPtr reference;
  std::vector<qarn::io::mavo::ScanMetaData> metaData;
  ReadTimsCalibrants::MobilityOutcome mobility;
};

/// The name and information text of the processing event `f` throws; ("", "") for none.
template <class F>
std::pair<std::string, std::string> thrownEvent(F&& f) {
  try {
    f();
  } catch (qarn::mavo::ProcessingEvent const& e) {
    return {e.getName(), e.getInfo()};
  }
  return {"", ""};
}

}  // namespace qarn::mavo_calibration::reader_test
