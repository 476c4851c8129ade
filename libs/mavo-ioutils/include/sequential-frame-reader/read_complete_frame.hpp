#pragma once

#include <tims-data-reader/normalization_type.hpp>
#include <tims-data-reader/tdf_reader.hpp>

#include <datastructures/data_frame.hpp>

#include <cstdint>

namespace qarn::io::tims {

/// Decodes every scan [0, NumScans) of frame `frameId` with `normalization` into `frame`
/// (cleared first), one buffer scan per scan. NumScans is the frame's single row of Frames:
/// a frame without a row, or with a NULL or non-integer NumScans, throws std::runtime_error
/// ("Query result unexpectedly empty: ...", "... NULL: ...", "... has wrong type: ..."); a
/// negative or out-of-range count throws CorruptDataError; these carry the database path and the
/// frame. The decoder's errors pass through.
void readCompleteFrame(TdfReader& reader, std::int64_t frameId, algorithm::DataFrame<int, int>& frame,
                       NormalizationType normalization);

}  // namespace qarn::io::tims
