#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qarn::compression {

/// The class tables of the VLI2 code: for each class its prefix length, payload width, base and
/// limit (magnitudes from base up to, not including, limit), and the map from prefix length to
/// class.
class DetermineCodeAndBase {
 public:
  static constexpr std::size_t kMaxPrefixLength = 10;

  DetermineCodeAndBase(const std::vector<std::uint8_t>& widths, const std::vector<std::uint8_t>& prefixLengths);
  virtual ~DetermineCodeAndBase() = default;

  /// Bytes of the configuration a stream records: classes × 2 + 4.
  virtual std::uint32_t GetConfingData() const;

  std::size_t classCount() const { return widths_.size(); }
  std::uint8_t width(std::size_t c) const { return widths_[c]; }
  std::uint8_t prefixLength(std::size_t c) const { return prefixLengths_[c]; }
  std::uint32_t base(std::size_t c) const { return bases_[c]; }
  std::uint32_t limit(std::size_t c) const { return limits_[c]; }
  /// The class of a prefix length up to kMaxPrefixLength (0 for lengths naming none).
  std::uint8_t classOfPrefix(std::size_t length) const { return prefixToClass_[length]; }
  const std::vector<std::uint8_t>& widths() const { return widths_; }
  const std::vector<std::uint8_t>& prefixLengths() const { return prefixLengths_; }

 private:
  std::vector<std::uint8_t> widths_;
  std::vector<std::uint8_t> prefixLengths_;
  std::vector<std::uint32_t> bases_;
  std::vector<std::uint32_t> limits_;
  std::array<std::uint8_t, kMaxPrefixLength + 1> prefixToClass_{};
};

/// The tables with the zero-run code: one sign bit a value, and runs of zero differences coded
/// behind a prefix of their own.
class SpecialZeroTable : public DetermineCodeAndBase {
 public:
  SpecialZeroTable(const std::vector<std::uint8_t>& widths, const std::vector<std::uint8_t>& prefixLengths,
                   std::uint8_t zeroRunPrefixLength);

  /// Bytes of the configuration a stream records: classes × 2 + 8.
  std::uint32_t GetConfingData() const override;

  std::uint8_t signBits() const { return 1; }
  std::uint8_t zeroRunPrefixLength() const { return zeroRunPrefixLength_; }

 private:
  std::uint8_t zeroRunPrefixLength_;
};

}  // namespace qarn::compression
