#pragma once

#include <mavo-tims-readers/scan_meta_data.hpp>
#include <mavo-tims-readers/tims_input_data_chunk.hpp>

#include <datastructures/closed_interval.hpp>
#include <datastructures/data_frame.hpp>

#include <qarn/logging/logger.hpp>

namespace qarn::io::mavo {

/// Converts one raw frame (per scan: TOF indices ascending, intensities) into a frame table:
/// every scan's indices become m/z with the record's m/z transformator, the peaks inside
/// `mzInterval` (bounds included) are kept, and the scan's mobility is the record's mobility
/// transformator at the scan number. Scans left without peaks get no row. A scan with a zero
/// intensity is logged as an error and kept. A record without either transformator throws
/// std::runtime_error naming the frame.
TimsFrameTable makeFrame(qarn::algorithm::DataFrame<int, int> const& frame, ScanMetaData const& meta,
                         qarn::algorithm::ClosedInterval<double> const& mzInterval, qarn::logging::Logger& logger);

}  // namespace qarn::io::mavo
