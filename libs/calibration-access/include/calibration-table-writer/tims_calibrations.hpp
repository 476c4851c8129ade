#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qarn::io::calibration {

/// Gives equal mobility calibrations of one calibration state one Id: a map from a calibration's
/// blob bytes to its Id, holding at most 64 entries, and a counter of the Ids handed out. When a new
/// blob meets a full map the map is emptied first, so a calibration forgotten that way gets a new Id
/// (and a new row) when it comes again; the counter goes on.
class TimsCalibrations {
public:
  static constexpr std::size_t capacity = 64;

  /// (Id, true) for a known blob; otherwise the next Id, now remembered, and false.
  std::pair<std::int64_t, bool> getRampId(std::vector<unsigned char> const& blob);
  /// The Id of a known blob, nothing for an unknown one; remembers nothing.
  std::optional<std::int64_t> find(std::vector<unsigned char> const& blob) const;
  /// Forgets a blob whose row could not be written; when it was the last Id handed out, that Id is
  /// handed out again next.
  void forget(std::vector<unsigned char> const& blob);
  /// Forgets every blob and sets the counter back to `idsHandedOut` (the Ids of rows that still
  /// exist after a rollback).
  void reset(std::int64_t idsHandedOut);

  std::int64_t idsHandedOut() const { return counter_; }
  std::size_t size() const { return ids_.size(); }

private:
  /// Looks blobs up as byte views, without copying them.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  static std::string_view keyOf(std::vector<unsigned char> const& blob);

  std::unordered_map<std::string, std::int64_t, KeyHash, std::equal_to<>> ids_;
  std::int64_t counter_ = 0;
};

}  // namespace qarn::io::calibration
