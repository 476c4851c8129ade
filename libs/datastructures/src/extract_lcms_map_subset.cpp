#include <datastructures/extract_lcms_map_subset.hpp>
#include <datastructures/subset.hpp>

#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

namespace qarn::algorithm {

namespace {

/// The spectra on the task pool, a few at a time: cutting a map copies all its peaks, and a map's
/// spectra are independent.
struct SpectraOnThePool {
  template <class Step>
  void operator()(std::size_t rows, Step const& step) const {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, rows, 16), [&step](tbb::blocked_range<std::size_t> const& range) {
      for (std::size_t row = range.begin(); row != range.end(); ++row) step(row);
    });
  }
};

}  // namespace

void ExtractLCMSMapSubset::process(LCMSMap const& map, ClosedInterval<double> const& mz,
                                   ClosedInterval<float> const& rt, ClosedInterval<float> const& intensity,
                                   LCMSMap& out) const {
  LCMSMapQueryBox const box(rt, mz, intensity);
  out = extractHierarchicalSubset<tags::Peaklist>(map, box, SpectraOnThePool());
  auto logger = qarn::logging::Logger::getLogger("qarn.algorithm.ExtractLCMSMapSubset");
  qarn::logging::LoggerStream(logger, qarn::logging::Level::DEBUG)
      << "Extracting view from LCMSMap: rt in [" << rt.lower << ", " << rt.upper << "], mz in [" << mz.lower << ", "
      << mz.upper << "], intensity in [" << intensity.lower << ", " << intensity.upper << "]";
}

}  // namespace qarn::algorithm
