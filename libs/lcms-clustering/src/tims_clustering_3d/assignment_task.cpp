/*
 * Gives each point of a bucket the aggregate of the cluster with the highest Gaussian value there,
 * looking only at the clusters indexed under the bucket's key.
 */
#include <lcms-clustering/detail/tims_clustering_3d/assignment_task.hpp>

#include <cstddef>

namespace qarn::algorithm::timsclustering {

void AssignmentTask::assign(Bucket& b) const {
  for (Point3D& p : b.points) p.maxVal = 0;
  b.aggregateIds.resize(b.points.size(), static_cast<unsigned long>(-1));
  auto const it = index_->find(b.key);
  if (it == index_->end()) return;
  Point3D const* const first = b.points.data();
  for (Cluster3D const* c : it->second) {
    scanBucket(b, gaussianWindow(*c, param_->scaleSdWide), [&](Point3D& p) {
      double const d2 = gaussianDistance2(p, *c);
      // Negated so that a NaN distance is rejected too.
      if (!(d2 <= param_->scaleSdWideSquared)) return;
      float const v = static_cast<float>(static_cast<double>(c->scale1) * (*fastExp_)(d2));
      // On a tie the earlier cluster keeps the point, and a value of 0 claims none.
      if (v > p.maxVal) {
        p.maxVal = v;
        b.aggregateIds[static_cast<std::size_t>(&p - first)] = static_cast<unsigned long>(c->aggregateIndex);
      }
    });
  }
}

}  // namespace qarn::algorithm::timsclustering
