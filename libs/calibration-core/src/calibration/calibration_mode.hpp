#pragma once

#include <calibration-core/calibration/i_calibration_mode.hpp>

#include <memory>
#include <string>

namespace qarn::calibration::Calibration {

/// A calibration mode: the id and its fixed table entry (category, category name, minimal and
/// suggested number of points). The technical and user names are never filled.
class CalibrationMode : public virtual ICalibrationMode {
public:
  /// No id yet: id -1, category 0, point counts 0, empty names.
  CalibrationMode() = default;
  /// The id and its table entry; an unknown id throws std::runtime_error "Unknown calibration mode".
  explicit CalibrationMode(ModeId id);
  CalibrationMode(CalibrationMode const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;
  ModeId GetModeID() const override { return id_; }
  /// An unknown id throws and leaves id and entry as they were.
  void SetModeID(ModeId id) override;
  std::int32_t GetCategoryID() const override { return categoryId_; }
  std::string GetCategoryName() const override { return categoryName_; }
  std::string GetModeTechnicalName() const override { return technicalName_; }
  std::string GetModeUserName() const override { return userName_; }
  std::uint32_t GetMinimalNumberOfPoints() const override { return minimalPoints_; }
  std::uint32_t GetSuggestedNumberOfPoints() const override { return suggestedPoints_; }

  /// Fills category, category name and point counts from the table for the current id; an unknown
  /// id throws std::runtime_error "Unknown calibration mode" and changes nothing.
  void SetDataFromModeID();

private:
  ModeId id_ = static_cast<ModeId>(-1);
  std::int32_t categoryId_ = 0;
  std::string categoryName_;
  std::string technicalName_;
  std::string userName_;
  std::uint32_t minimalPoints_ = 0;
  std::uint32_t suggestedPoints_ = 0;
};

}  // namespace qarn::calibration::Calibration
