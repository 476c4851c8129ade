/*
 * Finds the peaks of a mobilogram and gives them fractional scan positions. MobilogramAnalysis
 * proposes candidates, findPeaks drops those with too few positive values, and the position of the
 * rest is the centroid of their upper half.
 */
#include <lcms-calibration/mobilogram_peak_finder.hpp>

#include <process-frames/mobilogram_analysis.hpp>
#include <qarn/logging/logger_stream.hpp>


namespace qarn::algorithm::lcms_calibration::mobilogram_peak_finder {

namespace {

logging::Logger& finderLog() {
  static logging::Logger log =
      logging::Logger::getLogger("qarn.algorithm.lcms_calibration.mobilogram_peak_finder.findPeaks");
  return log;
}

/// Intensity-weighted mean index of the values around `apex` that reach half of `height`.
double halfHeightCentroid(std::vector<int> const& y, std::size_t apex, double height) {
  // For values 0, 4, 10, 6, 2 with apex 2 and height 10, indices 2 and 3 reach 5, so the result is
  // (20 + 18) / 16 = 2.375.
  double const half = 0.5 * height;
  double weighted = 0.0;
  double total = 0.0;
  auto add = [&](std::size_t i) {
    weighted += static_cast<double>(i) * static_cast<double>(y[i]);
    total += static_cast<double>(y[i]);
  };
  // Starts at the apex itself; i-- > 0 tests before decrementing, so the unsigned index is never
  // used after passing 0. The walk is not limited to the candidate's begin.
  for (std::size_t i = apex + 1; i-- > 0 && static_cast<double>(y[i]) >= half;) add(i);
  for (std::size_t i = apex + 1; i < y.size() && static_cast<double>(y[i]) >= half; ++i) add(i);
  return weighted / total;
}

}  // namespace

std::vector<Peak> findPeaks(std::vector<int> const& mobilogram, std::size_t minWidth) {
  std::vector<MobilogramPeak<unsigned long, int>> candidates;
  MobilogramAnalysis::analyzeMobilogram(0ul, mobilogram, minWidth, candidates);
  logging::LoggerStream(finderLog(), logging::Level::TRACE) << " found " << candidates.size() << " peaks";
  std::vector<Peak> peaks;
  for (auto const& c : candidates) {
    std::size_t count = 0;
    // end is inclusive and must be a valid index.
    for (std::size_t i = c.begin; i <= c.end; ++i)
      if (mobilogram[i] > 0) ++count;
    // The test is strict: at minWidth 10, ten positive values are too few and eleven are enough.
    if (count > minWidth) {
      double const height = static_cast<double>(c.height);
      peaks.push_back({halfHeightCentroid(mobilogram, c.apex, height), c.begin, c.end, height});
    } else {
      logging::LoggerStream(finderLog(), logging::Level::TRACE)
          << " nonZeros = " << count << " not enough; minimal peak width is " << minWidth;
    }
  }
  return peaks;
}

}  // namespace qarn::algorithm::lcms_calibration::mobilogram_peak_finder
