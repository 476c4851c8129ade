#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

// The peak tables that a result cluster carries besides its figures.
namespace qarn::algorithm::cluster_deisotoping {

/// The chromatogram of the monoisotopic member: retention time and intensity.
using MonoisotopicPeakTable =
    TableC<AttributeList<Attribute<tags::RT, float>, Attribute<tags::Intensity, float>>>;

/// The peaks found around the isotope positions at the feature's retention time: m/z and
/// intensity.
using FineStructurePeakTable =
    TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Intensity, float>>>;

}  // namespace qarn::algorithm::cluster_deisotoping
