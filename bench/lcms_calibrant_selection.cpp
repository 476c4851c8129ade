// bench-deps: lcms-calibration
// Run time of the whole calibrant selection of an LC-MS run (the four-pass cascade over every
// reference list, as the calibrant spectra of a run are determined): 3,000 spectra of 2,000 peaks
// each, 3 reference lists of 12 masses, the reference compounds planted in spectra 1,200 to 1,799
// with a 2 ppm error. The spectra's peak lists are read through views, never copied. Two cases:
// the first pass succeeds, and no pass succeeds (all four passes run).
#include "../libs/lcms-calibration/tests/synthetic_spectra.hpp"

#include <lcms-calibration/detail/calibrant_selection.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace qarn::algorithm;

struct Fixture {
  LCMSSpectrumTable table;
  std::vector<std::vector<double>> lists;
};

Fixture const& fixture() {
  static Fixture const f = [] {
    Fixture f;
    auto const all = test::referenceMasses(36, 120.0, 2400.0);
    for (std::size_t j = 0; j < 3; ++j) f.lists.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(12 * j),
                                                             all.begin() + static_cast<std::ptrdiff_t>(12 * (j + 1)));
    test::SyntheticRun run;
    run.spectra = 3000;
    run.noisePeaks = 2000 - 12;
    run.references = f.lists[1];
    run.blockFirst = 1200;
    run.blockLast = 1799;
    run.intensity = [](std::size_t i, std::size_t) { return 2e4f + 100.f * static_cast<float>(i % 50); };
    f.table = test::makeRun(run);
    return f;
  }();
  return f;
}

void selection(benchmark::State& state) {
  Fixture const& f = fixture();
  auto logger = qarn::logging::Logger::getLogger("qarn.algorithm.LcmsCalibration");
  fixedSelectionCriteria criteria;
  criteria.intensityThreshold = 5000.0;
  criteria.saturationIntensity = 1.7976931348623157e308;
  criteria.minimalNumberOfCalibrants = state.range(0) == 0 ? 5 : 13;  // 13 > 12: no pass can succeed
  criteria.minimalFrequencyOfCalibrants = 4;
  criteria.minimalNumberOfMatchingSpectra = 5;
  MassTolerance<double> const tolerance{MassToleranceUnit::ppm, 10.0};
  std::vector<CalibrantPeakTable> tables;
  std::vector<std::uint64_t> spectra;
  std::int32_t level = 0;
  for (auto _ : state) {
    auto const position = details_lcmscalibration::checkRefMZListsForPrimaryCalibrationWithDifferentConstraints(
        logger, f.table, 0, f.table.size() - 1, f.lists, tables, spectra, criteria, tolerance, level);
    benchmark::DoNotOptimize(position);
  }
  state.counters["level"] = level;
  state.counters["calibrants"] = static_cast<double>(details_lcmscalibration::numberOfCalibrants(tables));
}

BENCHMARK(selection)->Name("CalibrantSelection/3000x2000/3x12/passes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
