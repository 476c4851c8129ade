/*
 * Supplies simple PeakCluster behaviour and a free function that gathers a cluster's intervals
 * into a box.
 */
#include <cluster-deisotoping/peak_cluster.hpp>

namespace qarn::algorithm::cluster_deisotoping {

PeakCluster::~PeakCluster() = default;

void PeakCluster::prepareConcurrentQueries() const {}

int PeakCluster::correlationBinColumns() const { return 1; }

bool PeakCluster::biggerThan(PeakCluster const& other) const { return getApexIntensity() > other.getApexIntensity(); }

Box3D boundingBoxOf(PeakCluster const& cluster, bool useCentroid, bool raw) {
  Box3D box;
  box.rt = cluster.getIntervalRt(raw);
  if (useCentroid) {
    double const centroid = cluster.getMzCentroid();
    // The m/z side has zero width here, whatever raw says: a centroid of 500.25 gives {500.25,
    // 500.25}.
    box.mz = {centroid, centroid};
  } else {
    box.mz = cluster.getIntervalMz(raw);
  }
  // Without mobility, this member keeps its default from Box3D.
  if (cluster.hasMobility()) box.mobility = cluster.getIntervalMob(raw);
  return box;
}

}  // namespace qarn::algorithm::cluster_deisotoping
