#pragma once

#include <qarn/binaryio/ibinary_base.hpp>
#include <qarn/binaryio/obinary_base.hpp>
#include <qarn/binaryio/wrapped_type.hpp>

#include <cstdint>
#include <string>

namespace qarn::binaryio {

/// An optional major.minor version; on a stream 4 bytes: major, then minor, 16-bit little-endian each.
class VersionNumber {
public:
  using uint_type = std::uint16_t;

  /// The empty version (it has no stream form).
  VersionNumber() = default;
  VersionNumber(uint_type major, uint_type minor) : empty_(false), major_(major), minor_(minor) {}

  bool isEmpty() const { return empty_; }
  bool isEqualTo(const VersionNumber& other) const;
  /// Empty sorts before every non-empty version; otherwise (major, minor) lexicographically.
  bool isLessThan(const VersionNumber& other) const;
  bool operator==(const VersionNumber& other) const { return isEqualTo(other); }
  bool operator<(const VersionNumber& other) const { return isLessThan(other); }

  /// major << 16 | minor; fails on an empty version.
  std::uint32_t toUInt32() const;
  uint_type getMajorNumber() const;
  uint_type getMinorNumber() const;
  /// "major.minor" in decimal; the empty text for an empty version.
  std::string toString() const;

  /// Throws BinaryFailure (empty version number).
  [[noreturn]] static void throwEmpty();

private:
  friend IBinaryBase& operator>>(IBinaryBase& in, VersionNumber& version);

  bool empty_ = true;
  uint_type major_ = 0;
  uint_type minor_ = 0;
};

IBinaryBase& operator>>(IBinaryBase& in, VersionNumber& version);
/// Fails on an empty version, writing nothing.
OBinaryBase& operator<<(OBinaryBase& out, const VersionNumber& version);
/// Fails before reading when the expected version is empty; reads 4 bytes and fails unless they match.
IBinaryBase& operator>>(IBinaryBase& in, expected_type<VersionNumber> expected);

}  // namespace qarn::binaryio
