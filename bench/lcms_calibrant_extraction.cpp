// bench-deps: lcms-calibration calibration-core datastructures parameters
// Calibrant extraction from one ion-mobility frame of 900 scans with 500 points per scan and 20
// reference masses (plus lock mass): microseconds per submit (selective projection, peak
// picking, m/z conversion and the appended calibrant row), at 1 and 16 threads with one
// extractor per thread.
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <datastructures/data_frame.hpp>
#include <lcms-calibration/tims_calibrant_extraction.hpp>
#include <parameters/parameter_set.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qarn;
using Extraction = algorithm::TimsCalibrantExtraction<algorithm::DataFrame<int, int>, algorithm::LCMSSpectrumTable>;

constexpr std::size_t kScans = 900;
constexpr std::size_t kPointsPerScan = 500;
constexpr std::size_t kReferences = 20;

struct Setup {
  algorithm::TrafoPtr trafo;
  std::vector<double> references;
  algorithm::DataFrame<int, int> frame;
};

// The static local is initialised once even when 16 threads arrive together; the others wait for
// it. Afterwards all threads share it read-only.
Setup const& setup() {
  static Setup const s = [] {
    Setup s;
    s.trafo = algorithm::TrafoPtr(
        calibration::createTransformator(calibration::createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.0, 0.0, 0.0),
                                         calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25))
            .release());
    // Noise is drawn between these two indices, a range that encloses the references at 150.0123
    // to 1575.0123.
    int const low = static_cast<int>(s.trafo->MassToDIndex(100.0));
    int const high = static_cast<int>(s.trafo->MassToDIndex(1700.0));
    std::vector<std::pair<int, double>> ions;  // raw index, apex scan
    for (std::size_t r = 0; r < kReferences; ++r) {
      double const mz = 150.0 + 75.0 * static_cast<double>(r) + 0.0123;
      s.references.push_back(mz);
      // Adding 0.5 before the cast rounds to the nearest index. Apexes run from scan 100 to 765,
      // so every ion peaks inside the frame.
      ions.emplace_back(static_cast<int>(s.trafo->MassToDIndex(mz) + 0.5), 100.0 + 35.0 * static_cast<double>(r));
    }
    // The fixed seed repeats the same noise on each run.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> index(low, high);
    std::uniform_int_distribution<int> noise(1, 60);
    std::vector<std::pair<int, int>> points;
    for (std::size_t sc = 0; sc < kScans; ++sc) {
      points.clear();
      for (auto const& [idx, apex] : ions) {
        // Gaussian mobility profile with a sigma of 12 scans: height 5000 at the apex, about 3032
        // at 12 scans away, and truncated to 0 from 50 scans on, where the ion is skipped.
        double const z = (static_cast<double>(sc) - apex) / 12.0;
        int const h = static_cast<int>(5000.0 * std::exp(-0.5 * z * z));
        if (h <= 0) continue;
        // Five neighbouring indices form the peak; a height of 5000 gives 1000, 2500, 5000, 2500,
        // 1000.
        for (int d = -2; d <= 2; ++d) points.emplace_back(idx + d, h / (1 + d * d));
      }
      while (points.size() < kPointsPerScan) points.emplace_back(index(rng), noise(rng));
      // Sorting puts equal indices side by side, which `unique` needs, with the lowest intensity
      // first, which is the one kept: (700, 40) and (700, 2500) leave 40. Indices end up strictly
      // ascending, and a scan may hold fewer than 500 points.
      std::sort(points.begin(), points.end());
      points.erase(std::unique(points.begin(), points.end(),
                               [](auto const& a, auto const& b) { return a.first == b.first; }),
                   points.end());
      // Each scan is opened with its final point count, filled, and closed with the same count
      // before the next one starts.
      auto [x, y] = s.frame.startWriteScan(points.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        x[i] = points[i].first;
        y[i] = points[i].second;
      }
      s.frame.endWriteScan(points.size());
    }
    return s;
  }();
  return s;
}

// Every benchmark thread runs this whole function, so parameters, extractor and output table are
// its own. Calling setup() before the loop keeps building the frame out of the measured time.
void BM_SubmitOneFrame(benchmark::State& state) {
  auto const& s = setup();
  mavo::ParameterSet parameters("CalibrantExtraction");
  Extraction::getParameterDefinition(parameters);
  parameters.setParameterValue("rawMassTolerance", 0.05);
  parameters.setParameterValue("rawMassToleranceUnit", std::string("Da"));
  // The parameter takes a list of reference lists; here it holds a single list of 20 masses.
  parameters.setParameterValue("refMZ", std::vector<std::vector<double>>{s.references});
  parameters.setParameterValue("resolution", 20000.0);
  // No ion is planted at this mass; the nearest references are 600.0123 and 675.0123.
  parameters.setParameterValue("lockMZ", 622.0290);
  Extraction extraction;
  extraction.setParameters(parameters);
  algorithm::LCMSSpectrumTable table;
  std::size_t peaks = 0;
  for (auto _ : state) {
    // Clearing keeps the table from growing over the iterations and makes row 0 below the row of
    // the current submit.
    table.clear();
    extraction.submit(s.frame, s.trafo, 1.0f, table);
    peaks = table.getColumn<algorithm::tags::Peaklist>()[0].size();
    benchmark::DoNotOptimize(peaks);
  }
  // Counters are summed over threads by default; averaging makes 16 threads with 21 peaks each
  // report 21, not 336.
  state.counters["peaks"] = benchmark::Counter(static_cast<double>(peaks), benchmark::Counter::kAvgThreads);
}

}  // namespace

// Wall-clock time is what counts here, since CPU time would not show threads waiting for each
// other.
BENCHMARK(BM_SubmitOneFrame)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);
