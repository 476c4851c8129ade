#pragma once

#include <span>
#include <vector>

namespace qarn::algorithm::utils {

/// One piece of a trace: its retention times (ascending) and the intensities at them.
struct TracePiece {
  std::span<float const> rt;
  std::span<float const> intensity;
};

/// Joins the pieces of one line that the clustering cut apart into one trace, in retention-time
/// order, into `rt` and `intensity` (cleared first; their buffers reused). The pieces of one line
/// follow each other: where two of them overlap in retention time (sharing more than an end
/// sample) they are two parallel lines, not one, and nothing is joined (false). A sample at a
/// retention time the trace already reached (a shared end sample) is left out. `pieces` is sorted
/// by start in place; empty pieces are skipped.
///
/// Error: std::invalid_argument "sizes of x and y don't match." (with a stack trace) when a
/// piece's two sequences differ in length.
bool joinPieces(std::span<TracePiece> pieces, std::vector<float>& rt, std::vector<float>& intensity);

}  // namespace qarn::algorithm::utils
