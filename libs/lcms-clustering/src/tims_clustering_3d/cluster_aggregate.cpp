/*
 * Turns a single cluster into an aggregate that can be merged, and computes the figures that
 * merging relies on. The constructor first measures weight and quality from the points, then
 * derives the box, merge reach and scale, and last decides validity. The order matters, because
 * both the reach and the validity use the sumg that was just measured.
 */
#include <lcms-clustering/detail/tims_clustering_3d/cluster_aggregate.hpp>

#include <algorithm>
#include <array>
#include <cstddef>

namespace qarn::algorithm::timsclustering {

ClusterAggregate::ClusterAggregate(Cluster3D const& c, BucketContainer const& container, FastExp const& fastExp,
                                   Clustering3DParam const& param)
    : Gaussian3D(c), sumg(c.sumg), sumgy(c.sumgy), lastQualitySumgy(c.sumgy), clusterIds{c.id} {
  _updateQualityStats(container, fastExp, param);
  updateDerived(param);
  isValid = sumg >= param.minSumg && quality >= param.minQuality;
}

void ClusterAggregate::updateDerived(Clustering3DParam const& param) {
  boundingBox = gaussianWindow(*this, param.aggregateScale1);
  // The reach shrinks as sumg grows: with aggregateScale2 = 10 and sumg = 5 the factor is 2,
  // unless maxDeltaFactor is lower. A sumg of 0 takes the cap directly and avoids the division.
  double const f = sumg == 0 ? param.maxDeltaFactor
                             : std::min(param.maxDeltaFactor, param.aggregateScale2 / static_cast<double>(sumg));
  maxDeltaRt = static_cast<float>(static_cast<double>(sdRt) * f);
  maxDeltaMob = static_cast<float>(static_cast<double>(sdMob) * f);
  maxDeltaMz = static_cast<float>(static_cast<double>(sdMz) * f);
  scale1 = static_cast<float>(gaussianNorm(sdRt, sdMob, sdMz) * static_cast<double>(sumgy));
}

void ClusterAggregate::_updateQualityStats(BucketContainer const& container, FastExp const& fastExp,
                                           Clustering3DParam const& param) {
  double const s = sumg == 0 ? param.qualityScaleMax
                             : std::min(param.qualityScaleMax,
                                        param.qualityScale2 / static_cast<double>(sumg) + param.qualityScale1);
  double const s2 = s * s;
  double sw = 0;
  std::array<double, 8> sumI{};
  std::array<double, 8> sumWI{};
  scanBox(container, gaussianWindow(*this, s), [&](Point3D const& p) {
    double const d2 = gaussianDistance2(p, *this);
    if (!(d2 < s2)) return;
    double const w = fastExp(d2);
    sw += w;
    // Bit 0 stands for below the mean in rt, bit 1 in mob, bit 2 in mz: below in rt and mz gives 1
    // + 4 = 5. A point exactly on the mean counts as the upper side.
    std::size_t const octant = ((p.rt - rt) < 0.0f ? 1u : 0u) | ((p.mob - mob) < 0.0f ? 2u : 0u) |
                               ((p.mz - mz) < 0.0 ? 4u : 0u);
    sumI[octant] += static_cast<double>(p.intensity);
    sumWI[octant] += w * static_cast<double>(p.intensity);
  });
  // Residual of each half-space: bit b of the octant set (negative side) or clear.
  auto const residual = [&](unsigned bit, bool negative) {
    double r = 0;
    for (unsigned o = 0; o < 8; ++o)
      if (((o & bit) != 0) == negative) r += sumI[o] - sumWI[o];
    return r;
  };
  // The worst half-space decides, so excess signal on one side is not averaged away by a good fit
  // on the other. A weighted total of 80 with a largest residual of 20 gives a quality of about 4.
  double m = std::max({residual(2, true), residual(2, false), residual(4, true), residual(4, false)});
  if (param.useRtForQuality) m = std::max({m, residual(1, true), residual(1, false)});
  double total = 0;
  for (double const v : sumWI) total += v;
  sumg = static_cast<float>(sw);
  quality = static_cast<float>(total / (m + 1e-7));
}

}  // namespace qarn::algorithm::timsclustering
