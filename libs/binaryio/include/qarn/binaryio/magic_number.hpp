#pragma once

#include <qarn/binaryio/ibinary_base.hpp>
#include <qarn/binaryio/obinary_base.hpp>
#include <qarn/binaryio/wrapped_type.hpp>

#include <cstdint>
#include <string>

namespace qarn::binaryio {

/// The 32-bit tag that starts a tagged binary object: hashed from a type name or given explicitly.
/// Registering constructors record the number's name in a process-wide registry used for messages.
class MagicNumber {
public:
  /// Selects the constructors that leave the registry untouched.
  struct NoMapEntryTag {};

  /// The unset magic number (0), which `readFrom` takes as "accept any".
  MagicNumber() = default;
  MagicNumber(std::uint32_t number, NoMapEntryTag);
  MagicNumber(const char* name, NoMapEntryTag);
  MagicNumber(const std::string& name, NoMapEntryTag);
  explicit MagicNumber(const char* name);
  explicit MagicNumber(const std::string& name);
  MagicNumber(std::uint32_t number, const char* name);
  MagicNumber(std::uint32_t number, const std::string& name);

  std::uint32_t value() const { return value_; }
  bool isEqualTo(const MagicNumber& other) const { return value_ == other.value_; }
  bool operator==(const MagicNumber& other) const { return isEqualTo(other); }

  /// Returns when `found` equals this number, else throws BinaryFailure (unexpected magic number).
  void assertMagicIs(std::uint32_t found) const;
  /// Reads a number: an unset magic number adopts it, a set one asserts it.
  void readFrom(IBinaryBase& in);

  /// The registered name of `number`, or "<unknown number>".
  static std::string findNameForNum(std::uint32_t number);
  /// The hash of a type name (up to its first zero byte); 0xBFA00000 for a null or empty name.
  static std::uint32_t hashName(const char* name);

private:
  static void registerName(std::uint32_t number, const char* name);

  std::uint32_t value_ = 0;
};

OBinaryBase& operator<<(OBinaryBase& out, const MagicNumber& magic);
IBinaryBase& operator>>(IBinaryBase& in, expected_type<MagicNumber> expected);

}  // namespace qarn::binaryio
