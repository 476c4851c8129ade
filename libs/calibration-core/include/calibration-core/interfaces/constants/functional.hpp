#pragma once

#include <calibration-core/interfaces/i_cloneable.hpp>

#include <boost/shared_ptr.hpp>

#include <string>

namespace qarn::calibration {

/// The fitted (functional) constants of a calibration model, with the calibration mode of the fit.
class ICalibrationConstantsFunctional : public virtual ICloneable {
public:
  virtual int GetCalibMode() const = 0;
  virtual void SetCalibMode(int const& calibMode) = 0;
  /// Same kind of record with equal values; an empty pointer or another kind gives false.
  virtual bool Equals(boost::shared_ptr<ICalibrationConstantsFunctional> const& other) const = 0;
  /// The strategy of the model these constants belong to (1 TOF1, 9 TOF1 temperature-compensated,
  /// 12 TOF2, 13 TOF2 temperature-compensated, ...).
  virtual int GetStrategyID() const = 0;
  /// Folds a model's index offset into the record (a no-op for records that do not depend on it).
  virtual void AssimilateIndexOffset(double indexOffset) = 0;
  /// A readable description for logs.
  virtual std::string ToString() const = 0;
};

using ICalibrationConstantsFunctionalPtr = boost::shared_ptr<ICalibrationConstantsFunctional>;

}  // namespace qarn::calibration
