#pragma once

#include <denoising/detail/tims_denoising_events.hpp>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace qarn::algorithm::detail {

/// The events of the ranges[w] of lists[w] (half-open, w < `count`) within `tolerance` scans
/// of `event` (scanDistance), counted list after list until `enough` are found: the count is
/// exact below `enough`, and at least `enough` once that many are found (the rest is then not
/// looked at). Eight events a step on processors with AVX-512 where every scan distance fits the
/// lanes (scans and tolerance below 2^29, as a frame's are), one at a time elsewhere; both give
/// the same verdict against `enough`.
std::uint32_t countScanNeighboursInLists(EventXYM const* const* lists, std::pair<std::size_t, std::size_t> const* ranges,
                                         std::size_t count, EventXYM const& event, std::uint32_t tolerance,
                                         std::uint32_t enough);

/// The one-at-a-time count of one range (the reference of the vector form).
std::uint32_t countScanNeighboursSerially(EventXYM const* events, std::size_t first, std::size_t last,
                                          EventXYM const& event, std::uint32_t tolerance, std::uint32_t enough);

}  // namespace qarn::algorithm::detail
