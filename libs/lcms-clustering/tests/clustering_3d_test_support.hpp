#pragma once

#include <clustering-testdata/frame_table_builder.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_container.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/cluster_3d.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace clustering_test {

namespace tc3 = qarn::algorithm::timsclustering;

struct Peak3 {
  float rt;
  float mob;
  double mz;
  float intensity;
};

/// A frame table holding the given peaks in acquisition order (frames by retention time, scans
/// by falling mobility, peaks by rising m/z).
inline qarn::testdata::FrameTable frameTableOf(std::vector<Peak3> peaks) {
  std::sort(peaks.begin(), peaks.end(), [](Peak3 const& a, Peak3 const& b) {
    return std::tie(a.rt, b.mob, a.mz) < std::tie(b.rt, a.mob, b.mz);
  });
  qarn::testdata::FrameTableBuilder builder;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    if (i == 0 || peaks[i].rt != peaks[i - 1].rt) builder.frame(i + 1, peaks[i].rt);
    if (i == 0 || peaks[i].rt != peaks[i - 1].rt || peaks[i].mob != peaks[i - 1].mob) builder.scan(peaks[i].mob);
    builder.peak(peaks[i].mz, peaks[i].intensity);
  }
  return builder.build();
}

/// The bucketed peaks with the given cell sizes (default: the tuning defaults).
inline tc3::BucketContainer containerOf(std::vector<Peak3> const& peaks, double cellRt = 1e6, double cellMob = 1e6,
                                        double cellMz = 0.05) {
  qarn::testdata::FrameTable const table = frameTableOf(peaks);
  return tc3::BucketContainer(table, static_cast<qarn::testdata::FrameTable*>(nullptr), tc3::ProgressReporter{},
                              cellRt, cellMob, cellMz);
}

/// A cluster with the given Gaussian and sumgy; scale1 and scale2 (power 1.5) from them.
inline tc3::Cluster3D clusterAt(unsigned long id, float rt, float mob, double mz, float sdRt, float sdMob, float sdMz,
                                float sumgy = 100, std::int32_t state = tc3::Cluster3D::Active) {
  tc3::Cluster3D c;
  c.id = id;
  c.rt = rt;
  c.mob = mob;
  c.mz = mz;
  c.sdRt = sdRt;
  c.sdMob = sdMob;
  c.sdMz = sdMz;
  c.invVarRt = tc3::inverseVariance(sdRt);
  c.invVarMob = tc3::inverseVariance(sdMob);
  c.invVarMz = tc3::inverseVariance(sdMz);
  c.sumg = 1;
  c.sumgy = sumgy;
  c.state = state;
  double const k = tc3::gaussianNorm(sdRt, sdMob, sdMz);
  c.scale1 = static_cast<float>(sumgy * k);
  c.scale2 = static_cast<float>(std::pow(static_cast<double>(sumgy), 1.5) * k);
  return c;
}

}  // namespace clustering_test
