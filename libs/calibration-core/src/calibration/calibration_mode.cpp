#include "calibration/calibration_mode.hpp"

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::calibration::Calibration {

namespace {

struct ModeEntry {
  std::int32_t category;
  char const* categoryName;
  std::uint32_t minimalPoints;
  std::uint32_t suggestedPoints;
};

constexpr ModeEntry kLinear12{1, "linear", 1, 2};
constexpr ModeEntry kLinear22{1, "linear", 2, 2};
constexpr ModeEntry kFtms34{4, "icr/ftms", 3, 4};
constexpr ModeEntry kTof14{3, "time of flight", 1, 4};
constexpr ModeEntry kTof11{3, "time of flight", 1, 1};
constexpr ModeEntry kTof110{3, "time of flight", 1, 10};
constexpr ModeEntry kTof34{3, "time of flight", 3, 4};
constexpr ModeEntry kTof12{3, "time of flight", 1, 2};
constexpr ModeEntry kTof45{3, "time of flight", 4, 5};
constexpr ModeEntry kTof56{3, "time of flight", 5, 6};
constexpr ModeEntry kTof24{3, "time of flight", 2, 4};

/// The table entry of a mode id; null for an unknown id (10 and everything outside 0 to 22).
ModeEntry const* entryOf(ICalibrationMode::ModeId id) {
  switch (static_cast<std::int32_t>(id)) {
    case 0:
    case 19:
    case 22:
      return &kTof14;
    case 1:
    case 2:
    case 18:
      return &kTof11;
    case 3:
      return &kLinear12;
    case 4:
      return &kTof110;
    case 5:
    case 6:
    case 7:
    case 21:
      return &kTof34;
    case 8:
    case 9:
      return &kFtms34;
    case 11:
      return &kLinear22;
    case 12:
    case 13:
      return &kTof12;
    case 14:
    case 15:
    case 17:
      return &kTof45;
    case 16:
      return &kTof56;
    case 20:
      return &kTof24;
    default:
      return nullptr;
  }
}

}  // namespace

CalibrationMode::CalibrationMode(ModeId id) : id_(id) { SetDataFromModeID(); }

std::unique_ptr<ICloneable> CalibrationMode::Clone() const { return std::make_unique<CalibrationMode>(*this); }

void CalibrationMode::SetDataFromModeID() {
  ModeEntry const* entry = entryOf(id_);
  if (entry == nullptr) QARN_THROW(std::runtime_error("Unknown calibration mode"));
  categoryId_ = entry->category;
  categoryName_ = entry->categoryName;
  minimalPoints_ = entry->minimalPoints;
  suggestedPoints_ = entry->suggestedPoints;
}

void CalibrationMode::SetModeID(ModeId id) {
  // The error comes from SetDataFromModeID whichever operation met the id; the old id is put back
  // (its entry was not touched), so even a mode without an id yet stays as it was.
  ModeId const previous = id_;
  id_ = id;
  try {
    SetDataFromModeID();
  } catch (...) {
    id_ = previous;
    throw;
  }
}

}  // namespace qarn::calibration::Calibration
