#pragma once

#include <atomic>
#include <cstdint>

namespace qarn::io::tims::detail {

/// Logs at WARN on "qarn.io.tims.decodeUimfRle" that `index` lies beyond the `bins` index bins and
/// is dropped, unless `flag` is given and was already set (an atomic exchange sets it): with a
/// reader's flag the line appears once per reader, without a flag at every drop.
/// Every call counts the dropped index on the calling thread (indicesBeyondBinsOnThisThread).
void reportIndexBeyondBins(std::uint64_t index, std::uint32_t bins, std::atomic<bool>* flag);

/// The indices that reportIndexBeyondBins dropped on this thread so far: a decoding walk that
/// runs on one thread takes the difference before and after it.
std::uint64_t indicesBeyondBinsOnThisThread();

}  // namespace qarn::io::tims::detail
