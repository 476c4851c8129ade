/*
 * Hands out one running number per distinct blob and remembers it by the blob's bytes, so equal
 * blobs share a number until the map is emptied at capacity.
 */
#include <calibration-table-writer/tims_calibrations.hpp>

namespace qarn::io::calibration {

std::string_view TimsCalibrations::keyOf(std::vector<unsigned char> const& blob) {
  return {reinterpret_cast<char const*>(blob.data()), blob.size()};
}

std::pair<std::int64_t, bool> TimsCalibrations::getRampId(std::vector<unsigned char> const& blob) {
  std::string_view const key = keyOf(blob);
  if (auto const found = ids_.find(key); found != ids_.end()) return {found->second, true};
  // Just the map is emptied; the counter runs on, so the next number is still a new one.
  if (ids_.size() >= capacity) ids_.clear();
  ++counter_;
  ids_.emplace(std::string(key), counter_);
  return {counter_, false};
}

std::optional<std::int64_t> TimsCalibrations::find(std::vector<unsigned char> const& blob) const {
  if (auto const found = ids_.find(keyOf(blob)); found != ids_.end()) return found->second;
  return std::nullopt;
}

void TimsCalibrations::forget(std::vector<unsigned char> const& blob) {
  auto const found = ids_.find(keyOf(blob));
  if (found == ids_.end()) return;
  // Only the newest number is taken back: after 1, 2, 3, forgetting 3 reissues 3, while forgetting
  // 2 leaves a gap.
  if (found->second == counter_) --counter_;
  ids_.erase(found);
}

void TimsCalibrations::reset(std::int64_t idsHandedOut) {
  ids_.clear();
  counter_ = idsHandedOut;
}

}  // namespace qarn::io::calibration
