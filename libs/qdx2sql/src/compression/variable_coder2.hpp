#pragma once

#include "compression/vli2_code_tables.hpp"

#include <cstddef>
#include <cstdint>

namespace qarn::compression {

/// The VLI2 encoder: writes the configuration, one code per difference of neighbouring values or
/// per run of zero differences, and the end code, in whole 32-bit words.
class VariableCoder2 {
 public:
  explicit VariableCoder2(SpecialZeroTable tables) : tables_(std::move(tables)) {}

  /// Encodes the differences of `count` values into `out` (sized by the caller for 41 bits a
  /// value plus configuration and end code); returns the length the format reports, 3 bytes more
  /// than the whole words stored (the 3 bytes after them are left as the caller zeroed them).
  std::size_t Encode(const std::uint32_t* values, std::uint32_t count, std::uint8_t* out) const;

  const SpecialZeroTable& tables() const { return tables_; }

 private:
  SpecialZeroTable tables_;
};

}  // namespace qarn::compression
