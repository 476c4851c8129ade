#pragma once

#include <pelorin/feature_info.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The MS/MS transfers of an analysis: one record per MS/MS spectrum with its charge states and
// peaks, sent in numbered chunks. Plain values, copied deeply.
namespace qarn::pelorin::processing::medivar::common::features {

/// Two values of a spectrum record that this system never fills.
struct Coordinates {
  std::optional<float> first;
  std::optional<float> second;

  friend bool operator==(Coordinates const&, Coordinates const&) = default;
};

/// One MS/MS spectrum, in the result service's field order. `reserved5` is a slot this system
/// leaves empty.
struct MSnInfo {
  /// One charge-state entry per deconvoluted component (its isotope peaks as members), then the
  /// fill peaks.
  std::optional<FeatureList> features;
  std::optional<Coordinates> coordinates;
  double isolationMz = 0.0;
  /// The isolation window's upper bound minus the isolation m/z.
  double isolationUpperOffset = 0.0;
  std::optional<std::int32_t> reserved5;
  /// eV.
  float collisionEnergy = 0.0f;
  /// "CID" or "ETD" (FragmentationType).
  std::wstring fragmentationType;
  std::optional<std::int32_t> charge;
  /// The precursor's number, low 32 bits.
  std::optional<std::int32_t> spectrumNumber;

  friend bool operator==(MSnInfo const&, MSnInfo const&) = default;
};

/// A chunk of MS/MS spectra; chunks are numbered 1, 2, ... in sending order.
struct MsNChunk {
  std::int32_t chunkNumber = 0;
  std::vector<MSnInfo> spectra;

  friend bool operator==(MsNChunk const&, MsNChunk const&) = default;
};

}  // namespace qarn::pelorin::processing::medivar::common::features
