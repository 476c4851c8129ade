#pragma once

#include <string>

namespace synthcommon {

/// A number as the generators write it into truth Info rows and text columns: 17 significant
/// digits (the stream's default notation), which read back to the same double.
std::string numberText(double value);

}  // namespace synthcommon
