#pragma once

#include "calibration/calibration_data.hpp"

namespace qarn::calibration::Calibration {

/// Ion-trap calibration data: the lists and ion-trap physical constants (begin raw mass and
/// measurements per raw mass are read and written there).
class CalibrationDataHalvery : public CalibrationData, public virtual ICalibrationDataHalvery {
public:
  /// Empty lists, default ion-trap physical constants.
  CalibrationDataHalvery();
  /// Copies of the lists, new ion-trap physical constants.
  CalibrationDataHalvery(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ, double beginRawMass,
                         double measurementsPerRawMass);
  CalibrationDataHalvery(CalibrationDataHalvery const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;
  double GetBeginRawMass() const override;
  void SetBeginRawMass(double const& beginRawMass) override;
  double GetMeasurementsPerRawMass() const override;
  void SetMeasurementsPerRawMass(double const& measurementsPerRawMass) override;
};

}  // namespace qarn::calibration::Calibration
