#include <lcms-calibration/lcms_calibration_processing.hpp>

#include <datastructures/rows_on_the_pool.hpp>
#include <qarn/diag/throw.hpp>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qarn::algorithm::lcms_calibration_detail {

LCMSSpectrumTable::row_type applyNewTransformatorToOuterRow(LCMSSpectrumTable::const_reference row,
                                                            TrafoPtr const& transformator) {
  if (!transformator) QARN_THROW(std::invalid_argument("applyNewTransformatorToOuterRow: no transformation given"));
  LCMSPeaklist const& peaks = row.get<tags::Peaklist>();
  std::vector<double> index = peaks.getColumn<tags::Index>();
  std::vector<double> mz;
  // One call per spectrum: the transformation converts the whole index column.
  transformator->DIndexToMass(index, mz);
  std::vector<float> intensity = peaks.getColumn<tags::Intensity>();
  return LCMSSpectrumTable::row_type(row.get<tags::RT>(), row.get<tags::IndexRT>(), row.get<tags::SpectrumId>(),
                                     LCMSPeaklist(std::move(mz), std::move(index), std::move(intensity)), transformator);
}

void recalibratePeaks(LCMSSpectrumTable const& in, std::vector<TrafoPtr> const& transformators, LCMSSpectrumTable& out) {
  if (transformators.size() != in.size())
    QARN_THROW(std::invalid_argument("recalibratePeaks: " + std::to_string(transformators.size()) +
                                     " transformations for " + std::to_string(in.size()) + " spectra"));
  // Rows are independent: they are built in parallel and appended in input order, so the output
  // does not depend on the scheduling.
  std::vector<LCMSSpectrumTable::row_type> rows(in.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, in.size()), [&](tbb::blocked_range<std::size_t> const& range) {
    for (std::size_t i = range.begin(); i != range.end(); ++i)
      rows[i] = applyNewTransformatorToOuterRow(in.getRow(i), transformators[i]);
  });
  out.reserve(out.size() + in.size());
  for (auto& row : rows) out.push_back(std::move(row));
}

void copyInputToOutput(LCMSSpectrumTable const& in, LCMSSpectrumTable& out, TrafoCollection& collection) {
  // The same table as a copy of `in`; its peak lists, most of its bytes, are copied on the pool.
  auto const& lists = in.getColumn<tags::Peaklist>();
  std::vector<LCMSPeaklist> peaks(lists.size());
  RowsOnThePool()(lists.size(), [&](std::size_t i) { peaks[i] = lists[i]; });
  out = LCMSSpectrumTable(in.getColumn<tags::RT>(), in.getColumn<tags::IndexRT>(), in.getColumn<tags::SpectrumId>(),
                          std::move(peaks), in.getColumn<tags::Trafo>());
  auto const& rt = in.getColumn<tags::RT>();
  collection = TrafoCollection(in.getColumn<tags::Trafo>(), std::vector<double>(rt.begin(), rt.end()));
}

std::vector<bool> acceptedByMedianScatter(std::vector<double> const& standardDeviations, double multiplicator) {
  std::vector<double> sorted;
  sorted.reserve(standardDeviations.size());
  for (double const s : standardDeviations)
    if (!std::isnan(s)) sorted.push_back(s);
  std::sort(sorted.begin(), sorted.end());
  double median = std::numeric_limits<double>::quiet_NaN();
  std::size_t const n = sorted.size();
  if (n > 0) median = n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
  // A scatter below kNegligibleScatter is rounding noise of identical measurements, never a
  // badly fitting calibrant: without the floor, a noise-free calibrant set would lose the
  // calibrants whose rounding happens to be above the median (all of them when every scatter is 0).
  double const threshold = std::max(median * (1.0 + multiplicator), kNegligibleScatter);
  std::vector<bool> accepted;
  accepted.reserve(standardDeviations.size());
  for (double const s : standardDeviations) accepted.push_back(threshold > s);  // false for NaN on either side
  return accepted;
}

}  // namespace qarn::algorithm::lcms_calibration_detail
