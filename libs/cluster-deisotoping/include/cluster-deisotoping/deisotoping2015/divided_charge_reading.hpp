#pragma once

#include <cluster-deisotoping/deisotoping2015/component_data.hpp>

#include <cstdint>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// Whether a seed's reading at charge z, whose members sit at the isotope positions `members`
/// (relative to the seed, as ComponentData::pos), takes every k-th isotope of an ion of charge k*z:
/// the seed's grid at charge k*z, `multipleGrid` (correlation marks set), holds a component that
/// correlates with the seed at each of the k - 1 positions between every two neighbouring
/// members that both correlate with the seed (charge-z position p lies at charge-kz position
/// k*p). A charge-z ion has no peaks between its isotopes, so a reading whose co-eluting isotopes
/// all have co-eluting peaks in between is the heavier ion read at a fraction of its charge (weak
/// high isotopes that do not correlate say nothing either way). False when no two correlating
/// members are neighbours.
bool readsEveryKthIsotope(std::vector<ComponentData> const& members, ComponentGrid const& multipleGrid,
                          std::int32_t k);

/// Whether a seed's reading at a multiple k*z of the charge z, made with every peak of its grid
/// taken as co-eluting (`multipleMembers`, pattern error `multipleError`), explains the seed's
/// charge-z reading (`lowerMembers`, `lowerError`) and more: it holds every member cluster of the
/// charge-z reading, at least one member more whose m/z lies between the charge-z reading's
/// lightest and heaviest members (a peak between its isotopes, where a charge-z ion has none), and
/// fits its pattern better over those additional peaks (a smaller error). False for an empty
/// charge-z reading.
bool explainsFractionalReading(std::vector<ComponentData> const& lowerMembers, double lowerError,
                               std::vector<ComponentData> const& multipleMembers, double multipleError);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
