#pragma once

#include <pelorin/feature_info.hpp>

#include <cstdint>
#include <vector>

// The feature transfers of one analysis: which MS/MS spectra each feature was assigned, and the
// features themselves in numbered chunks.
namespace qarn::pelorin::processing::medivar::zvx {

/// The MS/MS spectra (precursor numbers) assigned to one feature, ascending.
struct LcmsAssignment {
  std::int32_t featureId = 0;
  std::vector<std::int32_t> msmsSpectra;

  friend bool operator==(LcmsAssignment const&, LcmsAssignment const&) = default;
};

/// One chunk of the features of an analysis; chunks are numbered 1, 2, ... in sending order.
struct FeaturesChunk {
  std::int32_t chunkNumber = 0;
  std::vector<common::features::FeatureInfo> features;

  friend bool operator==(FeaturesChunk const&, FeaturesChunk const&) = default;
};

}  // namespace qarn::pelorin::processing::medivar::zvx
