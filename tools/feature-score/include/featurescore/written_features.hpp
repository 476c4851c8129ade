#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace featurescore {

/// One row of a ".features" file's LcTimsMsFeature table, as the scorer uses it.
struct WrittenFeature {
  std::int64_t rowId = 0;      ///< the row's Id
  std::int64_t featureId = 0;  ///< the producer's feature id
  double mz = 0.0;             ///< monoisotopic m/z
  double rt = 0.0;             ///< retention time (seconds)
  double mobility = 0.0;       ///< 1/K0 (V s / cm^2)
  int charge = 0;              ///< as written (its sign follows the polarity)
  double intensity = 0.0;
};

/// The features of one analysis of a ".features" file.
struct WrittenFeatures {
  std::string analysisIdentifier;
  std::vector<WrittenFeature> features;  ///< in row order
};

/// Reads the features of one analysis from a ".features" file, opened read-only. Without an
/// identifier the file must hold exactly one analysis; with one, that analysis must exist.
/// Throws std::runtime_error naming the file when it is missing, not an SQLite file, not a
/// "TIMS-FEATURE" file, or the analysis is absent or ambiguous.
WrittenFeatures readWrittenFeatures(const std::filesystem::path& file,
                                    const std::optional<std::string>& analysisIdentifier = std::nullopt);

}  // namespace featurescore
