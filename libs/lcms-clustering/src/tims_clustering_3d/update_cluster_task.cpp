/*
 * Performs one refinement step on a cluster: nearby points are weighted by its Gaussian, and mean
 * and widths move to the weighted moments. A New cluster only has its sums measured and becomes
 * Active; any other is refitted and becomes Converged when the step changed it little enough. Both
 * scales are then recomputed from the new values, for the next step and for ranking in conflicts.
 */
#include <lcms-clustering/detail/tims_clustering_3d/update_cluster_task.hpp>

#include <algorithm>
#include <cmath>

namespace qarn::algorithm::timsclustering {

void UpdateClusterTask::update(Cluster3D& c) const {
  Clustering3DParam const& p = *param_;
  bool const fresh = c.state == Cluster3D::New;
  double sw = 0, swi = 0, sr = 0, srr = 0, sm = 0, smm = 0, sz = 0, szz = 0;
  double const scale1 = c.scale1;
  scanBox(*container_, gaussianWindow(c, p.scaleSd), [&](Point3D const& pt) {
    double const w = (*fastExp_)(gaussianDistance2(pt, c));
    if (fresh) {
      sw += w;
      swi += w * static_cast<double>(pt.intensity);
      return;
    }
    // A point counts only where this cluster is at least as high as the finished clusters that
    // stamped it.
    if (!(scale1 * w >= static_cast<double>(pt.maxVal))) return;
    double const a = w * static_cast<double>(pt.intensity);
    // Offsets from the old mean keep the squares small, so the variance does not lose digits to a
    // large m/z.
    double const dRt = static_cast<double>(pt.rt - c.rt);
    double const dMob = static_cast<double>(pt.mob - c.mob);
    double const dMz = pt.mz - c.mz;
    sw += w;
    swi += a;
    sr += a * dRt;
    srr += a * (dRt * dRt);
    sm += a * dMob;
    smm += a * (dMob * dMob);
    sz += a * dMz;
    szz += a * (dMz * dMz);
  });
  c.sumg = static_cast<float>(sw);
  c.sumgy = static_cast<float>(swi);
  if (fresh) {
    c.state = Cluster3D::Active;
  } else {
    float const rtOld = c.rt, mobOld = c.mob, sdRtOld = c.sdRt, sdMobOld = c.sdMob, sdMzOld = c.sdMz;
    double const mzOld = c.mz;
    // Without intensity the shape stays as it was, which avoids dividing by 0. The cluster then
    // passes as converged, but conflict resolution drops it as starved before it is stamped.
    if (!(swi < 1e-9)) {
      double const mRt = sr / swi, mMob = sm / swi, mMz = sz / swi;
      c.sdRt = static_cast<float>(std::max(p.minRtSd, spread(srr / swi, mRt)));
      c.sdMob = static_cast<float>(std::max(p.minMobSd, spread(smm / swi, mMob)));
      c.sdMz = static_cast<float>(std::min(p.maxMzSd, std::max(p.minMzSd, spread(szz / swi, mMz))));
      c.rt = c.rt + static_cast<float>(mRt);
      c.mob = c.mob + static_cast<float>(mMob);
      c.mz = c.mz + mMz;
      c.invVarRt = inverseVariance(c.sdRt);
      c.invVarMob = inverseVariance(c.sdMob);
      c.invVarMz = inverseVariance(c.sdMz);
    }
    double const limit = 1.0 + p.convergeDelta;
    bool const converged =
        static_cast<double>(std::fabs(c.rt - rtOld)) / static_cast<double>(c.sdRt) <= p.convergeDelta &&
        static_cast<double>(std::fabs(c.mob - mobOld)) / static_cast<double>(c.sdMob) <= p.convergeDelta &&
        std::fabs(c.mz - mzOld) / static_cast<double>(c.sdMz) <= p.convergeDelta &&
        ratio(sdRtOld, c.sdRt) <= limit && ratio(sdMobOld, c.sdMob) <= limit && ratio(sdMzOld, c.sdMz) <= limit;
    if (converged) c.state = Cluster3D::Converged;
  }
  double const k = gaussianNorm(c.sdRt, c.sdMob, c.sdMz);
  double const y = c.sumgy;
  c.scale1 = static_cast<float>(y * k);
  c.scale2 = static_cast<float>(std::pow(y, p.sumgyPow) * k);
}

double UpdateClusterTask::spread(double meanSquare, double m) {
  // Gaussian data weighted by an equal Gaussian shows half its variance, and the factor 2 restores
  // it. A mean square of 2.25 with m = 0.5 gives 2 * 2 = 4, so a spread of 2.
  double const v = 2.0 * (meanSquare - m * m);
  return v >= 0 ? std::sqrt(v) : 0.0;
}

// Larger over smaller is at least 1, so growing and shrinking by the same factor are judged alike.
double UpdateClusterTask::ratio(float a, float b) {
  double const x = a, y = b;
  return std::max(x, y) / std::min(x, y);
}

}  // namespace qarn::algorithm::timsclustering
