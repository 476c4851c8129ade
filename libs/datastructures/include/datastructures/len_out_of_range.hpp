#pragma once

#include <cstddef>
#include <stdexcept>

namespace qarn::iterators::details {

/// The error of putting a range into the order of a reference range of another length:
/// "Argument length differs from reference length: <length> != <reference length>".
std::out_of_range create_len_out_of_range(std::size_t length, std::size_t referenceLength);

}  // namespace qarn::iterators::details
