/*
 * Creates the calibration records and the mode object on the heap and hands each back as a shared
 * pointer to its interface, so callers need not include the concrete classes. A record comes
 * either empty or filled from a raw list and a reference list, and its own constructor picks the
 * physical constants that fit its kind. Values go to the constructors as given, without a check
 * here.
 */
#include <calibration-core/calibration/calibration_factory.hpp>

#include "calibration/CalibrationData.hpp"
#include "calibration/CalibrationDataHPC.hpp"
#include "calibration/CalibrationDataHalvery.hpp"
#include "calibration/CalibrationDataTOF.hpp"
#include "calibration/CalibrationMode.hpp"

#include <boost/make_shared.hpp>

namespace qarn::calibration {

using namespace Calibration;

ICalibrationDataPtr createCalibrationData() { return boost::make_shared<CalibrationData>(); }

// Both lists are copied and their lengths are not compared, so matching them up is left to the
// caller.
ICalibrationDataPtr createCalibrationData(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ) {
  return boost::make_shared<CalibrationData>(rawValues, referenceMZ);
}

ICalibrationDataTOFPtr createCalibrationDataTOF() { return boost::make_shared<CalibrationDataTOF>(); }

ICalibrationDataTOFPtr createCalibrationDataTOF(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ,
                                                double timeDelay, double timeBase) {
  return boost::make_shared<CalibrationDataTOF>(rawValues, referenceMZ, timeDelay, timeBase);
}

ICalibrationDataHPCPtr createCalibrationDataHPC() { return boost::make_shared<CalibrationDataHPC>(); }

// The polynomial order is no argument and stays 0 until SetOrderPolynomial is called;
// CalibratorHPC then leaves the polynomial's own order in place.
ICalibrationDataHPCPtr createCalibrationDataHPC(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ,
                                                double timeDelay, double timeBase) {
  return boost::make_shared<CalibrationDataHPC>(rawValues, referenceMZ, timeDelay, timeBase);
}

ICalibrationDataHalveryPtr createCalibrationDataHalvery() { return boost::make_shared<CalibrationDataHalvery>(); }

ICalibrationDataHalveryPtr createCalibrationDataHalvery(std::vector<double> const& rawValues,
                                                        std::vector<double> const& referenceMZ, double beginRawMass,
                                                        double measurementsPerRawMass) {
  return boost::make_shared<CalibrationDataHalvery>(rawValues, referenceMZ, beginRawMass, measurementsPerRawMass);
}

ICalibrationModePtr createCalibrationMode() { return boost::make_shared<CalibrationMode>(); }

ICalibrationModePtr createCalibrationMode(ICalibrationMode::ModeId id) { return boost::make_shared<CalibrationMode>(id); }

}  // namespace qarn::calibration
