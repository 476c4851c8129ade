#pragma once

#include <cstdint>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// Sorts `keys` ascending, as std::sort would, where the low 32 bits of the keys ascend in the
/// given order (a position packed under a 32-bit sort key). A stable sort by the high 32 bits
/// then gives the same order; longer runs take it by radix (8-bit digits, a digit that all keys
/// share is skipped), in `spare` and back. The scan peak order sorts every scan of a run this
/// way: a few hundred keys each, for which a comparison sort spent most of its time on
/// mispredicted branches.
void sortPackedKeys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& spare);

}  // namespace qarn::algorithm::timsclustering
