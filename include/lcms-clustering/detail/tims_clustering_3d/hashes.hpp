#pragma once

#include <datastructures/tags.hpp>
#include <math-base/hash_combine.hpp>

#include <cstdint>

namespace qarn::algorithm::timsclustering {

/// Fingerprint of a frame table: for every frame its RT, then for every scan its mobility, then
/// for every peak its m/z and intensity (IndexRT is left out); 0 for a table without frames.
template <class TMap>
std::uint64_t inputHash(TMap const& in) {
  std::uint64_t h = 0;
  auto const& rts = in.template getColumn<tags::RT>();
  auto const& frames = in.template getColumn<tags::Frame>();
  for (std::size_t i = 0; i < in.size(); ++i) {
    math::hashCombine(h, static_cast<float>(rts[i]));
    auto const& scans = frames[i];
    auto const& mobilities = scans.template getColumn<tags::Mobility>();
    auto const& peakLists = scans.template getColumn<tags::Peaklist>();
    for (std::size_t j = 0; j < scans.size(); ++j) {
      math::hashCombine(h, static_cast<float>(mobilities[j]));
      auto const& mz = peakLists[j].template getColumn<tags::MZ>();
      auto const& intensity = peakLists[j].template getColumn<tags::Intensity>();
      for (std::size_t k = 0; k < peakLists[j].size(); ++k) {
        math::hashCombine(h, static_cast<double>(mz[k]));
        math::hashCombine(h, static_cast<float>(intensity[k]));
      }
    }
  }
  return h;
}

/// Fingerprint of a cluster table: per row ID, QualityFactor, MZ, RT, Mobility, Intensity, then
/// per peak its m/z, retention time, mobility and intensity; 0 for an empty table.
template <class TResult>
std::uint64_t resultHash(TResult const& out) {
  std::uint64_t h = 0;
  auto const& ids = out.template getColumn<tags::ID>();
  auto const& quality = out.template getColumn<tags::QualityFactor>();
  auto const& mz = out.template getColumn<tags::MZ>();
  auto const& rt = out.template getColumn<tags::RT>();
  auto const& mob = out.template getColumn<tags::Mobility>();
  auto const& intensity = out.template getColumn<tags::Intensity>();
  auto const& peaks = out.template getColumn<tags::Peaklist>();
  for (std::size_t r = 0; r < out.size(); ++r) {
    math::hashCombine(h, static_cast<std::int64_t>(ids[r]));
    math::hashCombine(h, static_cast<std::int64_t>(quality[r]));
    math::hashCombine(h, static_cast<double>(mz[r]));
    math::hashCombine(h, static_cast<double>(rt[r]));
    math::hashCombine(h, static_cast<double>(mob[r]));
    math::hashCombine(h, static_cast<double>(intensity[r]));
    auto const& p = peaks[r];
    auto const& pmz = p.template getColumn<tags::MZ>();
    auto const& prt = p.template getColumn<tags::RT>();
    auto const& pmob = p.template getColumn<tags::Mobility>();
    auto const& pint = p.template getColumn<tags::Intensity>();
    for (std::size_t k = 0; k < p.size(); ++k) {
      math::hashCombine(h, static_cast<double>(pmz[k]));
      math::hashCombine(h, static_cast<float>(prt[k]));
      math::hashCombine(h, static_cast<float>(pmob[k]));
      math::hashCombine(h, static_cast<float>(pint[k]));
    }
  }
  return h;
}

}  // namespace qarn::algorithm::timsclustering
