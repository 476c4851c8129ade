// bench-deps: calibration-access calibration-core tims-calibration Boost::filesystem
// Frames per second that the calibration writer stores in one new calibration state: every frame
// with its own time-of-flight m/z calibration and a mobility calibration (one shared by all frames,
// or a new one every frame, which empties the mobility cache every 64 frames), followed by the
// commit. The writer is made on a fresh acquisition directory (file creation included); removing
// the file between runs is outside the measured time. Target: 10^5 frames/s or more.
#include <calibration-writer/calibration_writer_sqlite.hpp>

#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>
#include <tims-calibration/transformators.hpp>

#include <boost/filesystem.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace qarn::calibration;
using namespace qarn::io::calibration;

constexpr std::int64_t frameCount = 100000;
constexpr int distinctMzCalibrations = 1000;

/// An acquisition directory of its own, removed at the end.
class BenchDirectory {
public:
  BenchDirectory()
      : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("qarn-bench-%%%%-%%%%")) {
    boost::filesystem::create_directories(path_);
  }
  ~BenchDirectory() {
    boost::system::error_code ec;
    boost::filesystem::remove_all(path_, ec);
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

std::vector<std::unique_ptr<ICalibrationTransformator>> mzCalibrations() {
  std::vector<std::unique_ptr<ICalibrationTransformator>> models;
  for (int i = 0; i < distinctMzCalibrations; ++i) {
    models.push_back(std::make_unique<Transformation::CalibrationTransformatorTOFLinear>(
        createCalibrationConstantsFunctionalTOF1(100.0 + 1e-3 * i, 31000.0 + 1e-2 * i, 0.0),
        createCalibrationConstantsPhysicalTOF(2000.0, 0.25)));
  }
  return models;
}

std::vector<std::unique_ptr<tims::ITransformator>> mobilityCalibrations(std::int64_t count) {
  std::vector<std::unique_ptr<tims::ITransformator>> models;
  for (std::int64_t i = 0; i < count; ++i) {
    models.push_back(tims::makeLvrTransformatorLinear(tims::LinearVoltageRamp(0, 100, 240.0, 40.0), 1.5,
                                                      0.2 + 1e-7 * static_cast<double>(i), 300.0, 100.0, 2000.0));
  }
  return models;
}

void BM_WriteState(benchmark::State& state) {
  std::int64_t const distinctMobility = state.range(0);
  auto const mz = mzCalibrations();
  auto const mobility = mobilityCalibrations(distinctMobility);
  BenchDirectory directory;
  for (auto _ : state) {
    {
      CalibrationWriterSqlite writer(directory.path(), "mavo");
      writer.setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
      writer.addReferenceTransformator(false, *mz[0]);
      for (std::int64_t frame = 1; frame <= frameCount; ++frame) {
        writer.addFrameTransformators(frame, *mz[static_cast<std::size_t>(frame % distinctMzCalibrations)],
                                      *mobility[static_cast<std::size_t>(frame % distinctMobility)], true);
      }
      writer.commitTransaction();
    }
    state.PauseTiming();
    directory.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * frameCount);
  state.counters["frames"] = static_cast<double>(frameCount);
}

}  // namespace

BENCHMARK(BM_WriteState)->ArgName("distinctMobility")->Arg(1)->Arg(frameCount)->Unit(benchmark::kMillisecond)->UseRealTime();
