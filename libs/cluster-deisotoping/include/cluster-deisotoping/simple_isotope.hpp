#pragma once

#include <cstdint>
#include <optional>

namespace qarn::algorithm::cluster_deisotoping {

/// One member (or candidate member) of an isotope cluster.
struct SimpleIsotope {
  /// The member's cluster index in the input data, which is also its component-table row.
  std::uint64_t id = 0;
  /// Set by the isotope-cluster implementation on one of its members.
  bool isSeed = false;
  /// The member's intensity within the isotope cluster.
  float intensity = 0.0f;
  /// The intensity the isotope cluster explains; only some implementations set it.
  std::optional<float> explainedIntensity;
  /// The member's m/z as the candidate search saw it; only some implementations set it.
  std::optional<double> mz;

  SimpleIsotope() = default;
  SimpleIsotope(std::uint64_t id, bool isSeed, float intensity) : id(id), isSeed(isSeed), intensity(intensity) {}
  SimpleIsotope(std::uint64_t id, bool isSeed, float intensity, std::optional<float> explainedIntensity,
                std::optional<double> mz)
      : id(id), isSeed(isSeed), intensity(intensity), explainedIntensity(explainedIntensity), mz(mz) {}

  bool operator==(SimpleIsotope const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
