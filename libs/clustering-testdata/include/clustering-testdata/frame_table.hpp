#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <cstdint>

namespace qarn::testdata {

/// Peaks of one scan: m/z (ascending) and intensity.
using ScanPeaks = algorithm::TableC<algorithm::AttributeList<algorithm::Attribute<algorithm::tags::MZ, double>,
                                                             algorithm::Attribute<algorithm::tags::Intensity, float>>>;
/// Scans of one frame: mobility (1/K0, descending from scan to scan) and the scan's peaks.
using FrameScans =
    algorithm::TableC<algorithm::AttributeList<algorithm::Attribute<algorithm::tags::Mobility, float>,
                                               algorithm::Attribute<algorithm::tags::Peaklist, ScanPeaks>>>;
/// A frame table in acquisition order: frame number, retention time (s) and scans.
using FrameTable =
    algorithm::TableC<algorithm::AttributeList<algorithm::Attribute<algorithm::tags::IndexRT, std::uint64_t>,
                                               algorithm::Attribute<algorithm::tags::RT, float>,
                                               algorithm::Attribute<algorithm::tags::Frame, FrameScans>>>;

}  // namespace qarn::testdata
