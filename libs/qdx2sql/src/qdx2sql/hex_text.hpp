#pragma once

#include <cstdint>
#include <string>

namespace qarn::io {

/// `value` in lower-case hexadecimal digits, without prefix or padding.
std::string hexText(std::uint64_t value);

}  // namespace qarn::io
