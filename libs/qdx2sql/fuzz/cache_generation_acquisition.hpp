#pragma once

// The small acquisition behind the cache-generation fuzz target and its seeds: both make it with
// the same options, so the seeds are its files byte for byte.

#include <qdxsynth/options.hpp>

#include <array>
#include <cstdint>

namespace cache_fuzz {

inline qdxsynth::Options acquisitionOptions() {
  qdxsynth::Options o;
  o.spectra = 12;
  o.bins = 1000;
  o.msmsPerCycle = 1;
  o.threads = 1;
  o.spectraKind = qdxsynth::SpectraKind::Both;
  o.polarity = qdxsynth::Polarity::Mixed;
  o.segments = 2;
  return o;
}

/// The input's first byte (modulo 3) names the file its other bytes replace.
inline constexpr std::array<const char*, 3> kFileNames = {"analysis.qdx", "analysis.qdx_idx", "analysis.qdx_xtr"};

}  // namespace cache_fuzz
