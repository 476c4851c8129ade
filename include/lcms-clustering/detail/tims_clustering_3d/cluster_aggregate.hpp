#pragma once

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/fast_exp.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/gaussian_3d.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// A group of merged clusters with its own Gaussian (the base; at first its first cluster's), its
/// quality (explained intensity over the largest one-sided residual), its box and how far it
/// reaches out for merge partners.
struct ClusterAggregate : Gaussian3D {
  using OrderIndex = std::multimap<float, ClusterAggregate*>;

  bool isValid = false;
  float sumg = 0;
  float sumgy = 0;
  float scale1 = 0;
  float lastQualitySumgy = 0;
  float quality = 0;
  Rect3D boundingBox;
  float maxDeltaRt = 0;
  float maxDeltaMob = 0;
  float maxDeltaMz = 0;
  std::vector<unsigned long> clusterIds;
  /// The aggregate's entry in the merge order (set by the merge); once the aggregate is
  /// absorbed into another the entry is gone and `absorbed` is set.
  OrderIndex::iterator mergeHandle{};
  bool absorbed = false;

  ClusterAggregate(Cluster3D const& c, BucketContainer const& container, FastExp const& fastExp,
                   Clustering3DParam const& param)
      : Gaussian3D(c), sumg(c.sumg), sumgy(c.sumgy), lastQualitySumgy(c.sumgy), clusterIds{c.id} {
    _updateQualityStats(container, fastExp, param);
    updateDerived(param);
    isValid = sumg >= param.minSumg && quality >= param.minQuality;
  }

  /// Box (aggregateScale1 standard deviations), merge reach (the deviations times
  /// min(maxDeltaFactor, aggregateScale2 / sumg)) and scale1, from the current Gaussian.
  void updateDerived(Clustering3DParam const& param) {
    boundingBox = gaussianWindow(*this, param.aggregateScale1);
    double const f = sumg == 0 ? param.maxDeltaFactor
                               : std::min(param.maxDeltaFactor, param.aggregateScale2 / static_cast<double>(sumg));
    maxDeltaRt = static_cast<float>(static_cast<double>(sdRt) * f);
    maxDeltaMob = static_cast<float>(static_cast<double>(sdMob) * f);
    maxDeltaMz = static_cast<float>(static_cast<double>(sdMz) * f);
    scale1 = static_cast<float>(gaussianNorm(sdRt, sdMob, sdMz) * static_cast<double>(sumgy));
  }

  /// Recomputes sumg and quality over the points inside the quality window (strictly within
  /// min(qualityScaleMax, qualityScale2 / sumg + qualityScale1) standard deviations).
  void _updateQualityStats(BucketContainer const& container, FastExp const& fastExp, Clustering3DParam const& param) {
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
    double m = std::max({residual(2, true), residual(2, false), residual(4, true), residual(4, false)});
    if (param.useRtForQuality) m = std::max({m, residual(1, true), residual(1, false)});
    double total = 0;
    for (double const v : sumWI) total += v;
    sumg = static_cast<float>(sw);
    quality = static_cast<float>(total / (m + 1e-7));
  }
};

}  // namespace qarn::algorithm::timsclustering
