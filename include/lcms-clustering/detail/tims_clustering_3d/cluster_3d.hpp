#pragma once

#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/gaussian_3d.hpp>

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// One cluster of the 3D clustering: an axis-parallel Gaussian over retention time, mobility and
/// m/z (the base), with the sums of its last update and its ranking scales.
struct Cluster3D : Gaussian3D {
  enum State : std::int32_t { New = 0, Active = 1, Converged = 2, Finished = 3 };

  unsigned long id = 0;
  /// sumgy * K (density height).
  float scale1 = 0;
  /// sumgy^sumgyPow * K: the ranking key of the conflict resolution.
  float scale2 = 0;
  float sumg = 0;
  float sumgy = 0;
  std::int64_t aggregateIndex = -1;
  std::int32_t state = New;

  /// "id: <id>, mean: (<rt>, <mob>, <mz>), rt: [..], mob: [..], mz: [..], sumgy: <sumgy>" in
  /// fixed-point notation.
  std::string getDescription() const;
};

/// 1e-5 / (sdRt * sdMob * sdMz): the product in single precision, the quotient in double.
inline double gaussianNorm(float sdRt, float sdMob, float sdMz) {
  float const product = sdRt * sdMob * sdMz;
  return 1e-5 / static_cast<double>(product);
}

/// 1 / sd², in double, rounded to float.
inline float inverseVariance(double sd) { return static_cast<float>(1.0 / (sd * sd)); }

/// Squared distance of a point from a Gaussian (a cluster or an aggregate) in standard
/// deviations: the rt and mobility differences in single precision, the rest in double.
template <class G>
double gaussianDistance2(Point3D const& p, G const& g) {
  double const dRt = static_cast<double>(p.rt - g.rt);
  double const dMob = static_cast<double>(p.mob - g.mob);
  double const dMz = p.mz - g.mz;
  double d2 = static_cast<double>(g.invVarRt) * (dRt * dRt);
  d2 = d2 + static_cast<double>(g.invVarMob) * (dMob * dMob);
  return d2 + static_cast<double>(g.invVarMz) * (dMz * dMz);
}

/// The box mean ± s standard deviations of a Gaussian (computed in double; rt and mobility
/// bounds rounded to float).
template <class G>
Rect3D gaussianWindow(G const& g, double s) {
  Rect3D box;
  box.rt0 = static_cast<float>(static_cast<double>(g.rt) - s * static_cast<double>(g.sdRt));
  box.rt1 = static_cast<float>(static_cast<double>(g.rt) + s * static_cast<double>(g.sdRt));
  box.mob0 = static_cast<float>(static_cast<double>(g.mob) - s * static_cast<double>(g.sdMob));
  box.mob1 = static_cast<float>(static_cast<double>(g.mob) + s * static_cast<double>(g.sdMob));
  box.mz0 = g.mz - s * static_cast<double>(g.sdMz);
  box.mz1 = g.mz + s * static_cast<double>(g.sdMz);
  return box;
}

/// Calls f(point) for every point of one bucket inside the closed box: the first point at or
/// after box.rt0 is found by binary search, the walk stops at the first point after box.rt1.
template <class B, class F>
void scanBucket(B& bucket, Rect3D const& box, F&& f) {
  auto& points = bucket.points;
  auto it = std::lower_bound(points.begin(), points.end(), box.rt0,
                             [](Point3D const& p, float rt) { return p.rt < rt; });
  for (; it != points.end() && !(it->rt > box.rt1); ++it) {
    if (it->mob >= box.mob0 && it->mob <= box.mob1 && it->mz >= box.mz0 && it->mz <= box.mz1) f(*it);
  }
}

/// Calls f(point) for every point of the container inside the box: the cells under the box with
/// rt outermost, then mobility, then m/z; `C` is BucketContainer or its const form.
template <class C, class F>
void scanBox(C& container, Rect3D const& box, F&& f) {
  container.grid.forEachKey(container.grid.getBucketLimits(box), [&](std::uint64_t key) {
    auto* bucket = container.find(key);
    if (bucket) scanBucket(*bucket, box, f);
  });
}

}  // namespace qarn::algorithm::timsclustering
