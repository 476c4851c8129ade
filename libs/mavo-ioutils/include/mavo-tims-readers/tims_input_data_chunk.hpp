#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <cstdint>

namespace qarn::io::mavo {

/// The calibrated peaks of one scan: m/z (ascending) and intensity.
using TimsPeakList = qarn::algorithm::TableC<qarn::algorithm::AttributeList<
    qarn::algorithm::Attribute<qarn::algorithm::tags::MZ, double>,
    qarn::algorithm::Attribute<qarn::algorithm::tags::Intensity, float>>>;

/// One frame: a row per scan that kept at least one peak, in ascending scan order, with the
/// scan's mobility (1/K0) and its peaks.
using TimsFrameTable = qarn::algorithm::TableC<qarn::algorithm::AttributeList<
    qarn::algorithm::Attribute<qarn::algorithm::tags::Mobility, float>,
    qarn::algorithm::Attribute<qarn::algorithm::tags::Peaklist, TimsPeakList>>>;

/// The MS1 frames of an ion-mobility acquisition: a row per frame that kept at least one scan, in
/// acquisition order, with the frame's position among the frames read (IndexRT), its retention
/// time in seconds and its content.
using TimsInputDataChunk = qarn::algorithm::TableC<qarn::algorithm::AttributeList<
    qarn::algorithm::Attribute<qarn::algorithm::tags::IndexRT, std::uint64_t>,
    qarn::algorithm::Attribute<qarn::algorithm::tags::RT, float>,
    qarn::algorithm::Attribute<qarn::algorithm::tags::Frame, TimsFrameTable>>>;

}  // namespace qarn::io::mavo
