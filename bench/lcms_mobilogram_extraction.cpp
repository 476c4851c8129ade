// bench-deps: lcms-calibration process-frames calibration-core tims-calibration datastructures
// Mobilogram extraction on one merged calibrant frame of 900 scans with about 500 points per scan
// and 10 reference masses: the extraction alone (10 summed windows), the peak search on the
// extracted mobilograms, and the whole calibrant search of the mobility calibration (windows from
// m/z, extraction, peak search and acceptance).
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <datastructures/data_frame.hpp>
#include <lcms-calibration/detail/lcms_mobility_calibration_process.hpp>
#include <lcms-calibration/mobilogram_peak_finder.hpp>
#include <lcms-calibration/mobilogram_to_index.hpp>
#include <process-frames/mobilogram_analysis.hpp>
#include <tims-calibration/transformators.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace qarn;
using algorithm::DataFrame;

// The voltage ramp in setup() spells out the same 900 as its scan range, so the two have to change
// together.
constexpr std::size_t kScans = 900;
// Reference r sits at m/z 200 + 140r and scan 80 + 70r. The last one, r = 9, lands at m/z 1460 and
// scan 710, inside the noise range of 100 to 1700 and the 900 scans. With 12 references the last
// would be at m/z 1740, beyond that range.
constexpr std::size_t kReferences = 10;

struct Setup {
  calibration::ICalibrationTransformatorConstPtr mz;
  std::shared_ptr<calibration::tims::ITransformator> mob;
  std::vector<double> refMz, refCcs;
  std::vector<int> refCharge;
  DataFrame<int, int> frame;
  std::vector<algorithm::MobilogramDefinition<int>> definitions;
};

// The function-local static is built on the first call and then shared read-only, so the
// benchmarks see the same frame. Each benchmark calls this before its timed loop, which keeps the
// cost of generating the frame out of the results.
Setup const& setup() {
  static Setup const s = [] {
    Setup s;
    s.mz = calibration::ICalibrationTransformatorConstPtr(
        calibration::createTransformator(
            calibration::createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.0, 0.0, 0.0),
            calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25))
            .release());
    s.mob = calibration::tims::makeLvrTransformatorLinear(calibration::tims::LinearVoltageRamp(0, 900, 240.0, 40.0), 0.0,
                                                          0.05, 150.0, 20.0, 300.0);
    int const lowIndex = static_cast<int>(s.mz->MassToDIndex(100.0));
    int const highIndex = static_cast<int>(s.mz->MassToDIndex(1700.0));
    std::vector<std::pair<int, double>> ions;  // raw index, apex scan
    for (std::size_t r = 0; r < kReferences; ++r) {
      double const mz = 200.0 + 140.0 * static_cast<double>(r);
      s.refMz.push_back(mz);
      s.refCharge.push_back(1);
      double const scan = 80.0 + 70.0 * static_cast<double>(r);
      // The apex scan is turned into 1/K0 by the same transformator that the calibrant search
      // later receives, so the predicted position of a reference agrees with where its signal is
      // written.
      double const k = s.mob->scanNumberToOneOverK0(scan);
      // The CCS that predicts this 1/K0 (Mason-Schamp inverted, N2 at 305 K).
      double const mu = mz * 28.0134 / (mz + 28.0134);
      // The charge is left out of the formula because every reference has charge 1, which also
      // makes m/z equal to the ion mass here. For m/z 200, mu is about 24.57 and the root about
      // 86.57, so the CCS is about 213.8 times k.
      s.refCcs.push_back(k * 18509.863216340458 / std::sqrt(mu * 305.0));
      // Adding 0.5 before the cast rounds the positive index to the nearest integer instead of
      // cutting it down.
      ions.emplace_back(static_cast<int>(s.mz->MassToDIndex(mz) + 0.5), scan);
    }
    // A fixed seed makes the generated points repeat from run to run, so timings and peak counts
    // can be compared.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> index(lowIndex, highIndex);
    std::uniform_int_distribution<int> noise(1, 50);
    std::vector<std::pair<int, int>> points;
    for (std::size_t sc = 0; sc < kScans; ++sc) {
      points.clear();
      for (int i = 0; i < 450; ++i) points.emplace_back(index(rng), noise(rng));
      for (auto const& [idx, apex] : ions) {
        // Gaussian profile over the scans with a sigma of 6. At 26 scans from the apex the height
        // still truncates to 1, at 27 scans to 0, so an ion covers 53 scans. Apexes are 70 scans
        // apart, so no scan receives signal from two ions.
        double const z = (static_cast<double>(sc) - apex) / 6.0;
        int const h = static_cast<int>(20000.0 * std::exp(-0.5 * z * z));
        if (h <= 0) continue;
        // The ion is spread over five neighbouring raw indices of equal height, so a summed window
        // can collect several points per scan.
        for (int d = -2; d <= 2; ++d) points.emplace_back(idx + d, h);
      }
      // Pairs sort by index and then by intensity, which puts equal indices side by side for
      // std::unique. The first of them survives, that is the one with the lowest intensity: of
      // (5000, 7) and (5000, 20000) the scan keeps 7.
      std::sort(points.begin(), points.end());
      points.erase(std::unique(points.begin(), points.end(),
                               [](auto const& a, auto const& b) { return a.first == b.first; }),
                   points.end());
      // The size must be taken after the duplicates are gone, because the same count opens and
      // closes the scan. Scans are appended in ascending order, so the position in the frame is
      // the scan number used for the apexes.
      auto [x, y] = s.frame.startWriteScan(points.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        x[i] = points[i].first;
        y[i] = points[i].second;
      }
      s.frame.endWriteScan(points.size());
    }
    for (double const mz : s.refMz) {
      // Half width of 10 ppm: 0.002 at m/z 200 and 0.0146 at m/z 1460. The calibrant search below
      // is given the same tolerance.
      double const a = mz * 10e-6;
      s.definitions.push_back(algorithm::lcms_calibration::toIndex<int>(
          algorithm::MobilogramDefinition<double>(mz - a, mz + a, algorithm::MobilogramCalculationType::Sum), *s.mz));
    }
    return s;
  }();
  return s;
}

void BM_ExtractMobilograms(benchmark::State& state) {
  auto const& s = setup();
  // One row per reference and one cell per scan, allocated ahead of the loop so that the
  // allocation is not timed.
  std::vector<std::vector<int>> mobilograms(kReferences, std::vector<int>(kScans, 0));
  for (auto _ : state) {
    algorithm::extractMobilograms(s.frame, mobilograms, s.definitions, false);
    benchmark::DoNotOptimize(mobilograms.data());
  }
  // The counter is given the scans of a single iteration; the library multiplies by the iteration
  // count and divides by the time.
  state.counters["scans/s"] = benchmark::Counter(static_cast<double>(kScans), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExtractMobilograms)->Unit(benchmark::kMicrosecond);

void BM_FindMobilogramPeaks(benchmark::State& state) {
  auto const& s = setup();
  std::vector<std::vector<int>> mobilograms(kReferences, std::vector<int>(kScans, 0));
  // The extraction runs once, untimed, and the loop then searches the same mobilograms again and
  // again.
  algorithm::extractMobilograms(s.frame, mobilograms, s.definitions, false);
  std::size_t found = 0;
  for (auto _ : state) {
    // Starting from zero in each iteration makes the reported count that of one pass over the ten
    // mobilograms, whatever the number of iterations.
    found = 0;
    for (auto const& m : mobilograms) found += algorithm::lcms_calibration::mobilogram_peak_finder::findPeaks(m, 10).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["peaks"] = static_cast<double>(found);
}
BENCHMARK(BM_FindMobilogramPeaks)->Unit(benchmark::kMicrosecond);

void BM_CalibrantSearchOfTheMobilityCalibration(benchmark::State& state) {
  auto const& s = setup();
  algorithm::LcmsMobilityCalibrationProcessParameters p;
  p.rawMassToleranceUnit = algorithm::MassToleranceUnit::ppm;
  p.rawMassTolerance = 10.0;
  p.refMZ = s.refMz;
  p.refCCS = s.refCcs;
  p.refCharge = s.refCharge;
  // Noise points reach at most 50 while an ion point reaches 20000 at its apex, so the threshold
  // lies well between the two.
  p.intensityThreshold = 1000.0;
  // Parameters and process object are prepared once; the timed part is the search call alone.
  algorithm::detail::LcmsMobilityCalibrationProcess const step(p, nullptr);
  std::size_t accepted = 0;
  for (auto _ : state) {
    accepted = step.findMobilogramPeaks(s.frame, *s.mob, s.mz).size();
    benchmark::DoNotOptimize(accepted);
  }
  state.counters["accepted"] = static_cast<double>(accepted);
}
BENCHMARK(BM_CalibrantSearchOfTheMobilityCalibration)->Unit(benchmark::kMicrosecond);

}  // namespace
