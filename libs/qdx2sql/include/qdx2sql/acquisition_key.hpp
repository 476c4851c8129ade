#pragma once

#include <cstdint>
#include <unordered_map>

namespace qarn::io {

/// The acquisition key of a spectrum: polarity, scan mode, acquisition mode and MS/MS level.
struct AcquisitionKey {
  std::int32_t polarity = 0;
  std::int32_t scanMode = 0;
  std::int32_t acquisitionMode = 0;
  std::uint8_t msLevel = 0;

  friend bool operator==(const AcquisitionKey&, const AcquisitionKey&) = default;
};

namespace qdx2sql {

/// The sum of the four fields.
struct AcquisitionKeyHash {
  std::size_t operator()(const AcquisitionKey& k) const {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(k.polarity)) +
                                    static_cast<std::uint64_t>(static_cast<std::int64_t>(k.scanMode)) +
                                    static_cast<std::uint64_t>(static_cast<std::int64_t>(k.acquisitionMode)) +
                                    k.msLevel);
  }
};

/// Acquisition keys and their 1-based ids.
using AcquisitionKeyMap = std::unordered_map<AcquisitionKey, std::int32_t, AcquisitionKeyHash>;

}  // namespace qdx2sql
}  // namespace qarn::io
