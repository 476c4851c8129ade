#pragma once

#include <cstddef>
#include <optional>

namespace qarn::algorithm::timsclustering {

/// A cluster record of the unique table; while `live` it is an open cluster, otherwise a
/// discarded record kept (when present) so that the next new cluster reuses its peak storage.
template <class TCluster>
struct OpenClusterSlot {
  std::optional<TCluster> cluster;
  std::size_t bin = 0;
  bool live = false;
  bool external = false;
};

}  // namespace qarn::algorithm::timsclustering
