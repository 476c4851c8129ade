#pragma once

#include <datastructures/data_frame.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace denoising_test {

using Frame = qarn::algorithm::DataFrame<int, int>;

/// The metadata record that travels with a frame through the denoiser in these tests.
struct Meta {
  std::uint64_t id = 0;
  std::string label;
  bool operator==(Meta const&) const = default;
};

/// (TOF index, intensity) pairs of one scan, in ascending index.
using ScanPeaks = std::vector<std::pair<int, int>>;

inline Frame makeFrame(std::vector<ScanPeaks> const& scans) {
  Frame f;
  for (auto const& scan : scans) {
    auto [xs, ys] = f.startWriteScan(scan.size());
    for (std::size_t i = 0; i < scan.size(); ++i) {
      xs[i] = scan[i].first;
      ys[i] = scan[i].second;
    }
    f.endWriteScan(scan.size());
  }
  return f;
}

/// The frame as scans of pairs, for comparisons.
inline std::vector<ScanPeaks> scansOf(Frame const& f) {
  std::vector<ScanPeaks> out(f.numScans());
  for (std::size_t s = 0; s < f.numScans(); ++s) {
    auto const [xs, ys] = f.getScan(s);
    for (std::size_t i = 0; i < xs.size(); ++i) out[s].emplace_back(xs[i], ys[i]);
  }
  return out;
}

inline std::size_t peakCount(Frame const& f) {
  std::size_t n = 0;
  for (std::size_t s = 0; s < f.numScans(); ++s) n += f.getScan(s).first.size();
  return n;
}

}  // namespace denoising_test
