/*
 * Supplies the steps of a peak test across neighbouring spectra: picking the neighbours, judging
 * each peak against them, and splitting peaks by their distance to the nearest neighbour peak.
 * Both peak loops keep one cursor per neighbour list and carry it from peak to peak. The cursors
 * are therefore reset at the start of each call.
 */
#include <denoising/isolated_peaks.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm {

// Gives 2 * nNeighbors positions without i, shifting the window inwards at the ends. With s = 7
// and two neighbours per side, i = 0 gives 1 2 3 4, i = 3 gives 1 2 4 5 and i = 6 gives 2 3 4 5.
void indicesForNeighbors(std::size_t i, std::size_t s, std::size_t nNeighbors, std::vector<std::size_t>& out) {
  if (s < 2 * nNeighbors + 1) QARN_THROW(std::invalid_argument("data.size() must be at least 2*nNeighbors+1"));
  std::size_t first = 0;
  if (i < nNeighbors) {
    first = 0;
  } else if (i + nNeighbors < s) {
    first = i - nNeighbors;
  } else {
    first = s - 2 * nNeighbors - 1;
  }
  out.clear();
  for (std::size_t p = first; p <= first + 2 * nNeighbors; ++p)
    if (p != i) out.push_back(p);
}

// Returns false with no verdicts if a neighbour list is empty. An empty mz with usable neighbours
// returns true, also without verdicts, so callers must look at the return value.
bool nonRandomPeakVerdicts(std::span<double const> mz, std::vector<std::span<double const>> const& neighbors,
                           double nonRandomFactor, std::vector<std::uint8_t>& verdicts, PeakTestWorkspace& ws,
                           double reachPpm) {
  verdicts.clear();
  for (auto const& neighbor : neighbors)
    if (neighbor.empty()) return false;
  std::size_t const k = neighbors.size();
  ws.cursors.assign(k, 0);
  ws.nearest.resize(k);
  ws.secondNearest.resize(k);
  verdicts.resize(mz.size());
  for (std::size_t i = 0; i < mz.size(); ++i)
    verdicts[i] = nonRandomPeak(mz[i], neighbors, nonRandomFactor, ws, reachPpm) ? std::uint8_t{1} : std::uint8_t{0};
  return true;
}

void indicesOfIsolatedPeaks(std::span<double const> selected, std::vector<std::span<double const>> const& neighbors,
                            double tolerance, std::vector<std::size_t>& notIsolated,
                            std::vector<std::size_t>& isolated, std::vector<std::size_t>& cursors) {
  notIsolated.clear();
  isolated.clear();
  cursors.assign(neighbors.size(), 0);
  for (std::size_t k = 0; k < selected.size(); ++k) {
    // Without neighbour lists a peak counts as isolated for a positive tolerance: 0.01 gives 0.02,
    // which exceeds it.
    double m = neighbors.empty() ? 2.0 * tolerance : kNoDistance;
    for (std::size_t j = 0; j < neighbors.size(); ++j) {
      if (neighbors[j].empty()) continue;
      double d = 0.0;
      std::size_t partner = 0;
      minDistancePartner(neighbors[j], cursors[j], selected[k], d, partner);
      m = std::min(m, d);
    }
    // A distance equal to the tolerance still counts as having a partner.
    if (m > tolerance) {
      isolated.push_back(k);
    } else {
      notIsolated.push_back(k);
    }
  }
}

void indicesOfIsolatedPeaks(std::span<double const> selected, std::vector<std::span<double const>> const& neighbors,
                            double tolerance, std::vector<std::size_t>& notIsolated,
                            std::vector<std::size_t>& isolated) {
  std::vector<std::size_t> cursors;
  indicesOfIsolatedPeaks(selected, neighbors, tolerance, notIsolated, isolated, cursors);
}

}  // namespace qarn::algorithm
