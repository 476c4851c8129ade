#pragma once

#include <featurescore/written_features.hpp>

#include <qarn/io/timsfeature/tims_feature_writer.hpp>
#include <qarn/test_support/temp_dir.hpp>
#include <tdfsynth/generator.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace score_test {

using featurescore::WrittenFeature;

/// A small generated acquisition with its truth, in a fresh folder.
struct Generated {
  qarn::test_support::TempDir dir{"feature-score"};
  tdfsynth::GenerationResult result;

  explicit Generated(const tdfsynth::Options& o = defaults()) {
    result = tdfsynth::generate(o, std::filesystem::path(dir.path().string()) / "run.d");
  }
  /// Every kind of planted feature, MS/MS on.
  static tdfsynth::Options defaults() {
    tdfsynth::Options o;
    o.frames = 48;
    o.denseFeatures = 4;
    o.threads = 1;
    return o;
  }
  const synthcommon::Truth& truth() const { return result.truth; }
  std::string file(const std::string& name) const { return dir.file(name); }
};

/// A written feature exactly at a planted feature's monoisotopic m/z, apex and charge.
inline WrittenFeature at(const synthcommon::FeatureTruth& f) {
  WrittenFeature w;
  w.mz = f.monoisotopicMz;
  w.rt = f.rtApex;
  w.mobility = f.oneOverK0Apex;
  w.charge = f.charge;
  w.intensity = f.intensity;
  return w;
}

/// `w` moved by `ppm`, by `rtSigmas` and `mobilitySigmas` of the planted feature's widths.
inline WrittenFeature shifted(const synthcommon::FeatureTruth& f, double ppm, double rtSigmas, double mobilitySigmas) {
  WrittenFeature w = at(f);
  w.mz *= 1.0 + ppm * 1.0e-6;
  w.rt += rtSigmas * f.rtSigma;
  w.mobility += mobilitySigmas * f.oneOverK0Sigma;
  return w;
}

/// Writes the features as one analysis of a ".features" file with the project's writer.
inline void writeFeatureFile(const std::string& path, const std::vector<WrittenFeature>& features,
                             const std::string& analysis = "/data/run.d") {
  using namespace qarn::io::timsfeature;
  TimsFeatureWriter writer(path, analysis);
  FeatureTable table;
  std::int64_t id = 100;
  for (const WrittenFeature& f : features) {
    table.push_back({id++, f.mz, {f.mz - 0.01, f.mz + 0.01}, f.rt, {f.rt - 1.0, f.rt + 1.0}, f.mobility,
                     {f.mobility - 0.01, f.mobility + 0.01}, f.intensity, f.charge, FeatureClusterMappingTable{}});
  }
  writer.insertFeature(table);
  writer.close();
}

}  // namespace score_test
