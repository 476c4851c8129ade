#include <lcms-clustering/detail/cluster_id_scope.hpp>

namespace qarn::algorithm::timsclustering {

namespace {
thread_local ClusterIdScope::Source* threadSource = nullptr;
}

ClusterIdScope::ClusterIdScope(Source* source) : previous_(threadSource) { threadSource = source; }

ClusterIdScope::~ClusterIdScope() { threadSource = previous_; }

ClusterIdScope::Source* ClusterIdScope::current() { return threadSource; }

}  // namespace qarn::algorithm::timsclustering
