#pragma once

namespace qarn::mavo {
class IAlgorithmCallback;
}

namespace qarn::algorithm::cluster_deisotoping {

/// Thrown by value when the run was cancelled while a deisotoping structure was being built; the
/// deisotoping node catches it and answers with an empty output. Carries nothing.
struct CancelRequested {};

/// Throws CancelRequested when a callback is given and it reports that the run was cancelled;
/// without a callback nothing is checked.
void throwIfCancelled(qarn::mavo::IAlgorithmCallback const* callback);

}  // namespace qarn::algorithm::cluster_deisotoping
