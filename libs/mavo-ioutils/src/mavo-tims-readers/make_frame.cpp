/*
 * Turns one decoded frame of integer indices and intensities into a table with one row for each
 * scan that has peaks in the m/z interval. A scan is converted from index to m/z, cut to the
 * interval and stored with the mobility that belongs to its scan number. Scans without such peaks
 * give no row, so a row's position in the table is not its scan number.
 */
#include <mavo-tims-readers/make_frame.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qarn::io::mavo {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

TimsFrameTable makeFrame(qarn::algorithm::DataFrame<int, int> const& frame, ScanMetaData const& meta,
                         qarn::algorithm::ClosedInterval<double> const& mzInterval, qarn::logging::Logger& logger) {
  // Both transformations are checked before the loop, so a frame without one fails even when all
  // its scans are empty.
  if (!meta.mzTrafo) QARN_THROW(std::runtime_error("Frame #" + std::to_string(meta.scanId) + " has no m/z transformation."));
  if (!meta.mobTrafo) {
    QARN_THROW(std::runtime_error("Frame #" + std::to_string(meta.scanId) + " has no mobility transformation."));
  }
  bool const trace = logger.isEnabled(Level::TRACE);
  std::size_t const scans = frame.numScans();
  if (trace) LoggerStream(logger, Level::TRACE) << "frame #" << meta.scanId << " has " << scans << " scans.";

  TimsFrameTable table;
  table.reserve(scans);
  std::size_t emptyScans = 0;
  std::size_t peakTotal = 0;
  for (std::size_t j = 0; j < scans; ++j) {
    auto const [x, y] = frame.getScan(j);
    if (x.empty()) {
      if (trace) {
        LoggerStream(logger, Level::TRACE) << "Dropped scan #" << j << " of frame #" << meta.scanId << " because it is empty.";
      }
      ++emptyScans;
      continue;
    }
    // Converted in the vector that becomes the peak list's m/z column: with the usual wide
    // interval nothing is copied again.
    std::vector<double> peakMz(x.begin(), x.end());
    meta.mzTrafo->DIndexToMass(peakMz);
    // The m/z values ascend with the index: the interval is one contiguous run.
    auto const first = std::lower_bound(peakMz.begin(), peakMz.end(), mzInterval.lower);
    auto const last = std::upper_bound(first, peakMz.end(), mzInterval.upper);
    if (first == last) {
      if (trace) {
        LoggerStream(logger, Level::TRACE) << "Dropped scan #" << j << " of frame #" << meta.scanId
                                           << " because there are no peaks in mzInterval [" << mzInterval.lower << ","
                                           << mzInterval.upper << "]";
      }
      continue;
    }
    // With m/z 100, 200, 300, 400, 500 and the interval [200, 400], from is 1 and to is 4, so
    // three peaks stay: both bounds are inclusive.
    auto const from = static_cast<std::size_t>(first - peakMz.begin());
    auto const to = static_cast<std::size_t>(last - peakMz.begin());
    if (to - from != peakMz.size()) {
      // The tail goes first: erasing the front would move the elements and invalidate last. The
      // offsets from and to stay usable for the intensities, which are copied from the untouched
      // y.
      peakMz.erase(last, peakMz.end());
      peakMz.erase(peakMz.begin(), peakMz.begin() + static_cast<std::ptrdiff_t>(from));
      peakMz.shrink_to_fit();
    }
    std::vector<float> intensity(to - from);
    std::transform(y.begin() + static_cast<std::ptrdiff_t>(from), y.begin() + static_cast<std::ptrdiff_t>(to),
                   intensity.begin(), [](int v) { return static_cast<float>(v); });
    peakTotal += to - from;
    if (*std::min_element(y.begin(), y.end()) == 0) LoggerStream(logger, Level::ERROR) << "Found zero intensity!";
    // The mobility comes from j, not from the number of rows, so dropped scans do not shift it.
    auto const mobility = static_cast<float>(meta.mobTrafo->scanNumberToOneOverK0(static_cast<double>(j)));
    table.push_back(TimsFrameTable::row_type(mobility, TimsPeakList(std::move(peakMz), std::move(intensity))));
  }
  if (trace) {
    if (emptyScans > 0) {
      LoggerStream(logger, Level::TRACE) << "Dropped " << emptyScans << " scans of frame #" << meta.scanId
                                         << " because they were empty.";
    }
    LoggerStream(logger, Level::TRACE) << "Found " << peakTotal << " peaks for frame #" << meta.scanId;
  }
  return table;
}

}  // namespace qarn::io::mavo
