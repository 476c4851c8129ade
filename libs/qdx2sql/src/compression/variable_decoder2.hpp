#pragma once

#include "compression/vli2_code_tables.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::compression {

/// The VLI2 decoder. It uses its own tables whatever configuration the stream records (only the
/// configuration's length is read), never reads past the stream, and never makes more values
/// than the declared count: the buffer grows only as codes deliver values.
class VariableDecoder2 {
 public:
  explicit VariableDecoder2(SpecialZeroTable tables);

  /// Decodes the stream into `buffer` (resized to `count`): the differences, then their running
  /// sums modulo 2^32. False when the stream stops before its end code (input exhausted, a prefix
  /// longer than 16 bits or naming no class, a configuration longer than the stream) or holds
  /// another number of values than `count`.
  template <class T>
  bool Decode(const std::uint8_t* stream, std::size_t bytes, std::uint32_t count, std::vector<T>& buffer) const;

 private:
  /// Prefix length of the end code.
  static constexpr unsigned kEndPrefixLength = 16;
  /// What a prefix length means: a class with its payload and base, the raw 32-bit class,
  /// the zero run, the end, or nothing.
  enum Kind : std::uint8_t { kNone, kClass, kRaw, kRun, kEnd };
  struct Code {
    Kind kind = kNone;
    /// Bits after the prefix: payload and sign bit (0 for class 0).
    std::uint8_t payloadBits = 0;
    std::uint32_t payloadMask = 0;
    std::uint32_t base = 0;
  };

  SpecialZeroTable tables_;
  std::array<Code, kEndPrefixLength + 1> codes_{};
  /// True when the one-bit code is a zero difference (class 0 without payload), so that a row of
  /// 1 bits is decoded as that many repetitions at once.
  bool oneBitIsZero_ = false;
};

}  // namespace qarn::compression
