#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

#include <string>

namespace qarn::calibration {

/// The instrument (physical) constants of a calibration model: the map between sample index and
/// the model's raw axis, raw = A0 + A1 * (index + index offset).
class ICalibrationConstantsPhysical : public virtual ICloneable {
public:
  /// Same kind of record with equal values; an empty pointer or another kind gives false.
  virtual bool Equals(boost::shared_ptr<ICalibrationConstantsPhysical> const& other) const = 0;
  /// Moves the raw value of index 0 onto a new origin near the first raw value, keeping the old
  /// sampling grid.
  virtual void AdaptRawIndexTransform(double raw, double rawSecond) = 0;
  /// Folds a model's index offset into the record so the model can set its offset to 0.
  virtual void AssimilateIndexOffset(double indexOffset) = 0;
  /// A readable description for logs.
  virtual std::string ToString() const = 0;
};

using ICalibrationConstantsPhysicalPtr = boost::shared_ptr<ICalibrationConstantsPhysical>;

}  // namespace qarn::calibration
