#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/calibration_transformator_fwd.hpp>
#include <datastructures/closed_interval.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/table_row.hpp>
#include <datastructures/tags.hpp>

namespace qarn::algorithm {

/// Peak list of a spectrum: m/z, raw detector index, intensity.
using PeaklistAttributes =
    AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Index, double>, Attribute<tags::Intensity, float>>;
using Peaklist = TableC<PeaklistAttributes>;

/// LC-MS map: one row per spectrum with its peak list and calibration transformation.
using LCMSMapAttributes =
    AttributeList<Attribute<tags::RT, float>, Attribute<tags::IndexRT, unsigned long>,
                  Attribute<tags::SpectrumId, unsigned long>, Attribute<tags::Peaklist, Peaklist>,
                  Attribute<tags::Trafo, TrafoPtr>>;
using LCMSMap = TableC<LCMSMapAttributes>;

/// Query box of an LC-MS map.
using LCMSMapQueryBox =
    TableRow<AttributeList<Attribute<tags::RT, ClosedInterval<float>>, Attribute<tags::MZ, ClosedInterval<double>>,
                           Attribute<tags::Intensity, ClosedInterval<float>>>>;

}  // namespace qarn::algorithm
