#pragma once

#include <memory>

namespace qarn::logging {
class Logger;
}
namespace qarn::mavo {
class IAlgorithmCallback;
}
namespace qarn::algorithm::cluster_deisotoping {
class InputDataBase;
class IsotpClusterTreeBase;
struct DeisotopingParameters;
}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {

/// The second-generation (experimental) deisotoping search. Every input cluster that meets the
/// seed condition, most intense first, seeds per allowed charge (highest absolute charge first)
/// a candidate table and the pattern fits laid over it; every accepted fit becomes an isotope
/// cluster, and of a seed's clusters over all charges at most one, the most preferred that the
/// tree accepts, enters `tree` (not emptied first). A seed is tried even when an isotope cluster
/// in the tree already holds it.
///
/// Progress: INFO "Progress: p% (k + 1/size)" and, with a callback, 0.65 + 0.35 k / size every
/// 10000 seeds from the first, and "Progress: 100% (size/size)" at the end. The callback is
/// polled before every seed; a cancellation returns at once with the tree as it is then. Errors
/// of the parts used are not caught. Runs on the caller's thread alone.
void deisotoping(std::shared_ptr<InputDataBase const> const& input, IsotpClusterTreeBase& tree,
                 DeisotopingParameters const& parameters, qarn::mavo::IAlgorithmCallback const* callback,
                 qarn::logging::Logger& logger);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
