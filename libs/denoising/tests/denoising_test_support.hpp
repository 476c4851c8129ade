#pragma once

#include <datastructures/data_frame.hpp>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <random>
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

/// `n` frames of up to `maxScans` scans, each scan with up to `peaksPerScan` distinct indices in
/// [0, xRange].
inline std::vector<Frame> randomFrames(std::mt19937& rng, std::size_t n, int xRange, std::size_t maxScans, std::size_t peaksPerScan) {
  std::vector<Frame> out;
  std::uniform_int_distribution<int> xDist(0, xRange);
  std::uniform_int_distribution<std::size_t> scanDist(0, maxScans);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<ScanPeaks> scans(scanDist(rng));
    for (auto& scan : scans) {
      std::vector<int> xs;
      for (std::size_t j = 0; j < peaksPerScan; ++j) xs.push_back(xDist(rng));
      std::sort(xs.begin(), xs.end());
      xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
      for (int x : xs) scan.emplace_back(x, 1 + x % 97);
    }
    out.push_back(makeFrame(scans));
  }
  return out;
}

inline std::size_t peakCount(Frame const& f) {
  std::size_t n = 0;
  for (std::size_t s = 0; s < f.numScans(); ++s) n += f.getScan(s).first.size();
  return n;
}

}  // namespace denoising_test
