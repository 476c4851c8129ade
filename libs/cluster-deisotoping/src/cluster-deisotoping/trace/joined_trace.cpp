/*
 * Joins trace pieces into one trace of rising retention times, or returns false once two pieces
 * overlap; rt and intensity then hold what was joined so far, and the caller's pieces stay sorted.
 */
#include <cluster-deisotoping/trace/joined_trace.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <stdexcept>

namespace qarn::algorithm::utils {

bool joinPieces(std::span<TracePiece> pieces, std::vector<float>& rt, std::vector<float>& intensity) {
  rt.clear();
  intensity.clear();
  for (TracePiece const& piece : pieces) {
    if (piece.rt.size() != piece.intensity.size()) QARN_THROW(std::invalid_argument("sizes of x and y don't match."));
  }
  std::sort(pieces.begin(), pieces.end(), [](TracePiece const& a, TracePiece const& b) {
    // Empty pieces go last, so front() is never called on one.
    if (a.rt.empty() || b.rt.empty()) return !a.rt.empty() && b.rt.empty();
    return a.rt.front() < b.rt.front();
  });
  for (TracePiece const& piece : pieces) {
    if (piece.rt.empty()) continue;
    // A piece that starts before the trace so far has ended runs beside it.
    if (!rt.empty() && piece.rt.front() < rt.back()) return false;
    for (std::size_t i = 0; i < piece.rt.size(); ++i) {
      // Pieces 1, 2, 3 and 3, 4 give 1, 2, 3, 4, with the first piece's intensity at 3.
      if (!rt.empty() && piece.rt[i] <= rt.back()) continue;
      rt.push_back(piece.rt[i]);
      intensity.push_back(piece.intensity[i]);
    }
  }
  return true;
}

}  // namespace qarn::algorithm::utils
