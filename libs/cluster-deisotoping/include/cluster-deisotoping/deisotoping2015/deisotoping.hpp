#pragma once

#include <cluster-deisotoping/geometry.hpp>

#include <boost/icl/discrete_interval.hpp>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace qarn::logging {
class Logger;
}
namespace qarn::mavo {
class IAlgorithmCallback;
}
namespace qarn::algorithm::cluster_deisotoping {
class InputDataBase;
class IsotpClusterTreeBase;
class PeakCluster;
struct DeisotopingParameters;
}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// The default deisotoping search. Every input cluster that meets the seed condition seeds, most
/// intense first, a hypothesis per allowed charge (highest absolute charge first): the candidate
/// components on the grid of isotope positions around the seed, the best placement of the
/// expected pattern on them, the isotope cluster of that match; the seed's clusters settle their
/// conflicts among themselves, then with the clusters of earlier seeds in `tree`. The tree (not
/// emptied first) holds the result.
///
/// Progress: INFO "Progress: p% (k + 1/size)" and, with a callback, 0.65 + 0.35 k / size every
/// 10000 seeds from the first, and "Progress: 100% (size/size)" at the end. The callback is polled
/// before every seed; a cancellation returns at once with the tree as it is then (no final line).
/// Errors of the parts used are not caught; the tree keeps what was inserted before.
void deisotoping(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase& tree,
                 DeisotopingParameters const& parameters, qarn::mavo::IAlgorithmCallback const* callback,
                 qarn::logging::Logger& logger);

/// The charges from the range's upper bound down to its lower bound (both included, whatever the
/// bound kind), each times the polarity. A logic error "size > 1, by >= 0 and from > to" for an
/// upper bound one below the lower bound, a std::length_error further below.
std::vector<std::int32_t> buildChargeList(boost::icl::discrete_interval<int> const& range, std::int32_t polarity);

/// The point a seed's hypotheses start from, the same in both searches: the seed's apex, or where
/// its apex may be saturated (at least `saturationFraction` of the input's largest apex, when that
/// is above 0) its most intense point below that threshold. `saturated` tells which; with `traced`
/// the choice is written to `trace`.
Point4D seedPointOf(PeakCluster const& seed, float saturationFraction, float maxApexIntensity, bool traced,
                    std::ostream& trace, bool& saturated);

/// Whether the debug trace asks for `seed`: trace requested, and the seed at the traced position.
/// Both searches trace the same seeds.
bool isTracedSeed(PeakCluster const& seed, DeisotopingParameters const& parameters);
/// Whether `cluster` lies at the debug trace's position: within the requested m/z (tolerance),
/// retention time (tolerance, around the cluster's interval) and mobility (inside the cluster's
/// interval), each only where one is given; whether a trace is requested is not asked.
bool atTracedPosition(PeakCluster const& cluster, DeisotopingParameters const& parameters);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
