#include <datastructures/extract_lcms_map_subset.hpp>
#include <datastructures/rows_on_the_pool.hpp>
#include <datastructures/subset.hpp>

#include <qarn/logging/logger.hpp>

namespace qarn::algorithm {

void ExtractLCMSMapSubset::process(LCMSMap const& map, ClosedInterval<double> const& mz,
                                   ClosedInterval<float> const& rt, ClosedInterval<float> const& intensity,
                                   LCMSMap& out) const {
  LCMSMapQueryBox const box(rt, mz, intensity);
  // The spectra on the task pool: cutting a map copies all its peaks, and its spectra are
  // independent.
  out = extractHierarchicalSubset<tags::Peaklist>(map, box, RowsOnThePool());
  auto logger = qarn::logging::Logger::getLogger("qarn.algorithm.ExtractLCMSMapSubset");
  qarn::logging::LoggerStream(logger, qarn::logging::Level::DEBUG)
      << "Extracting view from LCMSMap: rt in [" << rt.lower << ", " << rt.upper << "], mz in [" << mz.lower << ", "
      << mz.upper << "], intensity in [" << intensity.lower << ", " << intensity.upper << "]";
}

}  // namespace qarn::algorithm
