#pragma once

#include <string>

namespace qarn::logging::impl {

/// Expands the placeholders of a log file path in place: "${exe.home}", "${user.home}",
/// "${user.data.home}", "${talvek.sys.data.home}", "${pid}", "${xpid}" and "${env:NAME}"
/// (empty when unset). One left-to-right pass: substituted values are never scanned again.
/// Unknown placeholders stay as written; a "$" not followed by "{" ends the expansion.
/// Throws when a value cannot be obtained or the result exceeds the length bound.
void expand_variables(std::string& path);

}  // namespace qarn::logging::impl
