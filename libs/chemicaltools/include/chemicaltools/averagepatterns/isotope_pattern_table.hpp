#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

namespace qarn::algorithm {

/// The table form of an isotope pattern: one row per peak with its m/z, its intensity and the
/// peaks merged into it (a nested table of m/z and intensity).
struct IsotopePattern {
  /// Column tag of the merged peaks.
  struct MergedPeaks {};

  using MergedPeaksAttributes = AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Intensity, double>>;
  using MergedPeaksTable = TableC<MergedPeaksAttributes>;
  using Attributes = AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Intensity, double>,
                                   Attribute<MergedPeaks, MergedPeaksTable>>;
  using Table = TableC<Attributes>;
};

}  // namespace qarn::algorithm
