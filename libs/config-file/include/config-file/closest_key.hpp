#pragma once

#include <string>
#include <vector>

namespace qarn::cmdline {

/// The known key that a mistyped `name` most likely meant, for a "did you mean" hint; empty when
/// none is close. Blanks and leading dashes around the name are dropped first ("--count ",
/// " count" mean "count"), letter case is not compared, and then the key with the fewest edits
/// (a letter inserted, dropped, replaced, or two neighbours swapped) wins, the first of `keys`
/// among equals. A key is close when it takes at most a quarter of the name's length in edits,
/// at least 1 and at most 3; keys whose length differs more than that are not compared, so a
/// long line costs no more than a short one.
std::string closestKey(std::string const& name, std::vector<std::string> const& keys);

}  // namespace qarn::cmdline
