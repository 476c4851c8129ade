// bench-deps: mavo-calibration-workflows calibration-access calibration-core tims-calibration parameters Boost::filesystem
// Frames per second that the calibration state writer node stores as one new calibration state in
// one transaction: 50,000 frame-store frames, each with its own m/z calibration and a mobility
// calibration (one shared by all frames, as after a mobility recalibration, or a different one
// every frame), the information of a successful mass and mobility recalibration, and the clones
// up to 60,000 frames (MS plus MS/MS), followed by the commit. The calibration file is created by
// every run; removing it between runs is outside the measured time.
#include <mavo-calibration-workflows/write_calibration.hpp>

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <parameters/parameter_set.hpp>
#include <tims-calibration/linear_voltage_ramp.hpp>
#include <tims-calibration/transformators.hpp>

#include <boost/filesystem.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

using namespace qarn::mavo_calibration;

constexpr std::uint64_t frameCount = 50000;
constexpr std::uint64_t msmsCount = 10000;

class BenchDirectory {
public:
  BenchDirectory()
      : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("qarn-bench-%%%%-%%%%") / "run.d") {
    boost::filesystem::create_directories(path_);
  }
  ~BenchDirectory() {
    boost::system::error_code ec;
    boost::filesystem::remove_all(path_.parent_path(), ec);
  }
  std::string path() const { return path_.string(); }
  void clear() {
    for (char const* name : {"calibration.sqlite", "calibration.sqlite-wal", "calibration.sqlite-shm"}) {
      boost::filesystem::remove(path_ / name);
    }
  }

private:
  boost::filesystem::path path_;
};

qarn::io::mavo::CalibrationMetaDataList metadata(bool distinctMobility) {
  std::shared_ptr<qarn::calibration::tims::ITransformator> const shared = qarn::calibration::tims::makeLvrTransformatorLinear(
      qarn::calibration::tims::LinearVoltageRamp(0, 100, 240.0, 40.0), 1.5, 0.2, 300.0, 100.0, 2000.0);
  qarn::io::mavo::CalibrationMetaDataList map;
  for (std::uint64_t frame = 1; frame <= frameCount; ++frame) {
    qarn::io::mavo::ScanMetaData entry;
    entry.readIndex = frame - 1;
    entry.scanId = frame;
    entry.rt = static_cast<float>(frame) * 0.1F;
    entry.mzTrafo = qarn::calibration::ICalibrationTransformatorPtr(
        qarn::calibration::createTransformator(
            qarn::calibration::createCalibrationConstantsFunctionalTOF2(150.0 + 1e-6 * static_cast<double>(frame), 4e5, 0.002,
                                                                        0.0, 0.0),
            qarn::calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25))
            .release());
    entry.mobTrafo = distinctMobility ? std::shared_ptr<qarn::calibration::tims::ITransformator>(
                                            qarn::calibration::tims::makeLvrTransformatorLinear(
                                                qarn::calibration::tims::LinearVoltageRamp(0, 100, 240.0, 40.0), 1.5,
                                                0.2 + 1e-7 * static_cast<double>(frame), 300.0, 100.0, 2000.0))
                                      : shared;
    map.emplace(frame, entry);
  }
  return map;
}

LcmsCalibrationDiagnostics succeededMass() {
  LcmsCalibrationDiagnostics diagnostics;
  diagnostics.calibrationCharacteristics.successfulCalibration = true;
  diagnostics.calibrationCharacteristics.refPeakMz = {150.0, 622.0, 922.0};
  return diagnostics;
}

void BM_WriteCalibrationState(benchmark::State& state) {
  auto const map = metadata(state.range(0) != 0);
  BenchDirectory directory;
  qarn::io::mavo::MsInputInfo input;
  input.fileName = directory.path() + "/analysis.tdf";
  input.analysisName = "run.d";
  input.dataFormat = qarn::io::DataFormat::tdf;
  input.polarity = "positive";
  input.numberMsSpectra = frameCount;
  input.numberMsmsSpectra = msmsCount;
  qarn::mavo::ParameterSet set("");
  WriteCalibration::getParameterDefinition(set);
  WriteCalibration body;
  body.setParameters(set);
  auto const diagnostics = succeededMass();
  qarn::algorithm::CalibrationCharacteristicsMobility mobility;
  mobility.successfulCalibration = true;
  for (auto _ : state) {
    qarn::io::mavo::MsInputInfo output;
    body.process(input, map, diagnostics, mobility, output);
    if (!output.calibrationStateSelector) throw std::runtime_error("no state written");
    state.PauseTiming();
    directory.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frameCount));
  state.counters["frames"] = static_cast<double>(frameCount);
}

}  // namespace

BENCHMARK(BM_WriteCalibrationState)->ArgName("distinctMobility")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
