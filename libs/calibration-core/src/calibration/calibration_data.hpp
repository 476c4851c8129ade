#pragma once

#include <calibration-core/calibration/i_calibration_data.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::Calibration {

/// Calibration data of the linear calibrator, and the lists and physical constants every data record
/// holds. Copies copy the lists and share the physical constants.
class CalibrationData : public virtual ICalibrationData {
public:
  /// Empty lists, default linear physical constants.
  CalibrationData();
  /// Copies of both lists, default linear physical constants.
  CalibrationData(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ);
  CalibrationData(CalibrationData const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;
  std::vector<double> GetRawValues() const override { return rawValues_; }
  void SetRawValues(std::vector<double> const& rawValues) override { rawValues_ = rawValues; }
  std::vector<double> GetReferenceMZ() const override { return referenceMZ_; }
  void SetReferenceMZ(std::vector<double> const& referenceMZ) override { referenceMZ_ = referenceMZ; }
  ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override { return physical_; }
  void SetPhysicalConstants(ICalibrationConstantsPhysicalPtr const& physical) override { physical_ = physical; }

protected:
  CalibrationData(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ,
                  ICalibrationConstantsPhysicalPtr physical);

  /// The physical constants as T for the delegating accessors; none, or another kind, throws
  /// std::runtime_error naming the record's operation and the kind it needs.
  template <class T>
  T& physicalAs(char const* operation, char const* kind) const;

private:
  std::vector<double> rawValues_;
  std::vector<double> referenceMZ_;
  ICalibrationConstantsPhysicalPtr physical_;
};

namespace detail {
[[noreturn]] void throwUnusablePhysicalConstants(char const* operation, char const* kind, bool missing);
}  // namespace detail

template <class T>
T& CalibrationData::physicalAs(char const* operation, char const* kind) const {
  T* typed = rememberedCast<T*>(physical_.get());
  if (typed == nullptr) detail::throwUnusablePhysicalConstants(operation, kind, !physical_);
  return *typed;
}

}  // namespace qarn::calibration::Calibration
