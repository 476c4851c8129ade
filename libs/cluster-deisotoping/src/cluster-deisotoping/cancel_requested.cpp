/*
 * Turns a cancellation reported by the callback into a CancelRequested exception; a null callback
 * means that nothing can cancel.
 */
#include <cluster-deisotoping/cancel_requested.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

namespace qarn::algorithm::cluster_deisotoping {

void throwIfCancelled(qarn::mavo::IAlgorithmCallback const* callback) {
  if (callback != nullptr && callback->cancellationRequested()) throw CancelRequested{};
}

}  // namespace qarn::algorithm::cluster_deisotoping
