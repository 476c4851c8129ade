#include "compression/vli2_code_tables.hpp"

#include <stdexcept>

namespace qarn::compression {

DetermineCodeAndBase::DetermineCodeAndBase(const std::vector<std::uint8_t>& widths,
                                           const std::vector<std::uint8_t>& prefixLengths)
    : widths_(widths), prefixLengths_(prefixLengths) {
  if (widths.size() != prefixLengths.size() || widths.size() < 2) {
    throw std::logic_error("representation equal managment!");
  }
  const std::size_t n = widths.size();
  bases_.assign(n, 0);
  limits_.assign(n, 0);
  limits_[0] = 1;
  bases_[1] = 1;
  for (std::size_t k = 1; k + 1 < n; ++k) {
    limits_[k] = bases_[k] + (std::uint32_t{1} << widths[k]);
    if (k + 1 < n) bases_[k + 1] = limits_[k];
  }
  bases_[n - 1] = 0;
  limits_[n - 1] = 0xFFFFFFFFu;
  for (std::size_t k = 0; k < n; ++k) {
    if (prefixLengths[k] <= kMaxPrefixLength) prefixToClass_[prefixLengths[k]] = static_cast<std::uint8_t>(k);
  }
}

std::uint32_t DetermineCodeAndBase::GetConfingData() const {
  return static_cast<std::uint32_t>(widths_.size() * 2 + 4);
}

SpecialZeroTable::SpecialZeroTable(const std::vector<std::uint8_t>& widths,
                                   const std::vector<std::uint8_t>& prefixLengths, std::uint8_t zeroRunPrefixLength)
    : DetermineCodeAndBase(widths, prefixLengths), zeroRunPrefixLength_(zeroRunPrefixLength) {}

std::uint32_t SpecialZeroTable::GetConfingData() const { return static_cast<std::uint32_t>(classCount() * 2 + 8); }

}  // namespace qarn::compression
