#pragma once

#include <zorvex/feature_tables.hpp>

#include <datastructures/precursor_info.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>

#include <type_traits>
#include <vector>

namespace qarn::zvx {

/// One output compound: an MS/MS precursor with its charge-deconvoluted peak list and the
/// features that deisotoping assigned to it. Made once per precursor by the assignment node,
/// then shared read-only by the result sinks. Only the list of the run's finder is filled
/// (`assignedFeatures4d` for ion-mobility runs, `assignedFeatures3d` for LC-MS runs); rows come
/// in the order of the feature table, the first being the best assignment.
struct ZorvexCompound {
  qarn::algorithm::MsDeconvolutionCompoundList compoundList;
  qarn::algorithm::PrecursorInfo precursorInfo;
  std::vector<MiniFeature3d> assignedFeatures3d;
  std::vector<MiniFeature4d> assignedFeatures4d;
};

/// The assigned-feature list of a finder variant.
template <class FF>
std::vector<MiniFeature4d> const& assignedFeaturesOf(ZorvexCompound const& c)
  requires std::is_same_v<FF, FeatureFinder4d>
{
  return c.assignedFeatures4d;
}
template <class FF>
std::vector<MiniFeature3d> const& assignedFeaturesOf(ZorvexCompound const& c)
  requires std::is_same_v<FF, FeatureFinder3d>
{
  return c.assignedFeatures3d;
}

}  // namespace qarn::zvx
