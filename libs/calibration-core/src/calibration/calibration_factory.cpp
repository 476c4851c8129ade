/*
 * Makes the calibrators, data records and modes and hands them out through interface pointers, so
 * callers need none of the concrete headers. Each call makes a new object in a shared pointer, and
 * nothing is kept between calls. A caller builds a data record and a mode and passes both to a
 * calibrator's Calibrate. The HPC calibrator itself comes back here for the TOF calibrator and the
 * mode of its first fit.
 */
#include <calibration-core/calibration/calibration_factory.hpp>

#include "calibration/calibration_data.hpp"
#include "calibration/calibration_data_hpc.hpp"
#include "calibration/calibration_data_halvery.hpp"
#include "calibration/calibration_data_tof.hpp"
#include "calibration/calibration_mode.hpp"
#include "calibration/calibrator_hpc.hpp"
#include "calibration/calibrator_halvery.hpp"
#include "calibration/calibrator_linear.hpp"
#include "calibration/calibrator_tof.hpp"
#include "calibration/calibrator_tof2.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace qarn::calibration {

using namespace Calibration;

ICalibratorPtr createCalibratorTOF() { return boost::make_shared<CalibratorTOF>(); }

ICalibratorPtr createCalibratorTOF2() { return boost::make_shared<CalibratorTOF2>(); }

ICalibratorPtr createCalibratorLinear() { return boost::make_shared<CalibratorLinear>(); }

ICalibratorPtr createCalibratorHalvery() { return boost::make_shared<CalibratorHalvery>(); }

// Its Calibrate accepts only an HPC data record, so pair it with createCalibrationDataHPC; other
// records end in std::invalid_argument.
ICalibratorPtr createCalibratorHPC() { return boost::make_shared<CalibratorHPC>(); }

// Picks the calibrator from the strategy id of an existing model: 1 gives the TOF calibrator, 12
// the TOF2 one. The linear, Halvery and HPC calibrators are not reachable this way and have to be
// requested by their own functions.
ICalibratorPtr createCalibrator(ICalibrationTransformator const& transformation) {
  switch (transformation.GetStrategyID()) {
    case 1:
      return createCalibratorTOF();
    case 12:
      return createCalibratorTOF2();
    default:
      // No return follows the switch, so this branch has to leave by throwing.
      QARN_THROW(std::invalid_argument("Not implemented yet. Contact MAVO office."));
  }
}

ICalibrationDataPtr createCalibrationData() { return boost::make_shared<CalibrationData>(); }

ICalibrationDataPtr createCalibrationData(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ) {
  return boost::make_shared<CalibrationData>(rawValues, referenceMZ);
}

ICalibrationDataTOFPtr createCalibrationDataTOF() { return boost::make_shared<CalibrationDataTOF>(); }

// The two trailing arguments are both double, so swapping delay and base compiles without a
// warning; keep the order in step with the constructor.
ICalibrationDataTOFPtr createCalibrationDataTOF(std::vector<double> const& rawValues, std::vector<double> const& referenceMZ,
                                                double timeDelay, double timeBase) {
  return boost::make_shared<CalibrationDataTOF>(rawValues, referenceMZ, timeDelay, timeBase);
}

ICalibrationDataHPCPtr createCalibrationDataHPC() { return boost::make_shared<CalibrationDataHPC>(); }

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

// The constructor looks the id up in the mode table. Id 19 gives category 3 with 1 minimal and 4
// suggested points, while id 10 has no entry and throws std::runtime_error.
ICalibrationModePtr createCalibrationMode(ICalibrationMode::ModeId id) { return boost::make_shared<CalibrationMode>(id); }

}  // namespace qarn::calibration
