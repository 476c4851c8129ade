#pragma once

#include <qarn/binaryio/binary_base.hpp>

#include <optional>

namespace qarn::binaryio::details {

/// The position a seek lands on within [0, size], or nothing when it lands outside (or on an
/// origin value that is not one of the three, which leaves the position unchanged).
struct SeekResult {
  bool validOrigin;
  std::optional<BinaryBase::size_type> position;
};

SeekResult seekTarget(origin_type from, pos_type offset, BinaryBase::size_type current, BinaryBase::size_type size);

}  // namespace qarn::binaryio::details
