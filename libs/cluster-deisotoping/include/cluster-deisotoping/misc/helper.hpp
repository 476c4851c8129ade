#pragma once

#include <string>

namespace qarn::algorithm::cluster_deisotoping {

/// Throws std::logic_error with `message`, the throwing location and a stack trace: the path of
/// every internal-consistency failure of the deisotoping code. Never returns.
[[noreturn]] void throwLogic(std::string const& message);

/// Throws qarn::mavo::ProcessingEvent named `eventName` with `detail` as its information text,
/// the throwing location and a stack trace: the path of expected data errors, which the
/// deisotoping node reports as its event of that name. Never returns.
[[noreturn]] void throwProcessing(std::string const& eventName, std::string const& detail);

}  // namespace qarn::algorithm::cluster_deisotoping
