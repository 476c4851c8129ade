#pragma once

#include <cstdint>

namespace qarn::diag::details {

/// The addresses of one frame handed to addr2line. For the executable: the absolute frame address
/// and its distance from the load address; for other modules: the distance twice. The second is
/// only sent when it differs from the first, and the longer answer wins.
struct addr_offsets {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

}  // namespace qarn::diag::details
