/*
 * Keeps the two ion-trap values in the physical constants object instead of in the record itself.
 * The constructors install constants of the right kind, and each accessor looks them up again
 * through physicalAs, because SetPhysicalConstants may have replaced them with another kind or
 * with none.
 */
#include "calibration/calibration_data_halvery.hpp"

#include <calibration-core/factories/halvery_constants_factory.hpp>

namespace qarn::calibration::Calibration {

namespace {
// Completes the error text "the physical constants are not ...", so it has to read as a noun
// phrase.
char const* const kTrapKind = "ion-trap constants (ICalibrationConstantsPhysicalHalvery)";
}  // namespace

CalibrationDataHalvery::CalibrationDataHalvery() : CalibrationData({}, {}, createCalibrationConstantsPhysicalHalvery()) {}

CalibrationDataHalvery::CalibrationDataHalvery(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ,
                                               double beginRawMass, double measurementsPerRawMass)
    : CalibrationData(rawValues, referenceMZ, createCalibrationConstantsPhysicalHalvery(beginRawMass, measurementsPerRawMass)) {}

// Overridden so that the copy keeps this type; the base version would produce a plain
// CalibrationData.
std::unique_ptr<ICloneable> CalibrationDataHalvery::Clone() const { return std::make_unique<CalibrationDataHalvery>(*this); }

double CalibrationDataHalvery::GetBeginRawMass() const {
  return physicalAs<ICalibrationConstantsPhysicalHalvery>("CalibrationDataHalvery::GetBeginRawMass", kTrapKind)
      .GetBeginRawMass();
}

// The write goes into the constants object, which copies share: setting 50 on a clone makes the
// original return 50 as well.
void CalibrationDataHalvery::SetBeginRawMass(double const& beginRawMass) {
  physicalAs<ICalibrationConstantsPhysicalHalvery>("CalibrationDataHalvery::SetBeginRawMass", kTrapKind)
      .SetBeginRawMass(beginRawMass);
}

double CalibrationDataHalvery::GetMeasurementsPerRawMass() const {
  return physicalAs<ICalibrationConstantsPhysicalHalvery>("CalibrationDataHalvery::GetMeasurementsPerRawMass", kTrapKind)
      .GetMeasurementsPerRawMass();
}

void CalibrationDataHalvery::SetMeasurementsPerRawMass(double const& measurementsPerRawMass) {
  physicalAs<ICalibrationConstantsPhysicalHalvery>("CalibrationDataHalvery::SetMeasurementsPerRawMass", kTrapKind)
      .SetMeasurementsPerRawMass(measurementsPerRawMass);
}

}  // namespace qarn::calibration::Calibration
