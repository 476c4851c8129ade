/*
 * Reads the time delay, the time base and c0 out of a transformator's constants, which works only
 * for time-of-flight models. The struct's constructor checks its pointer, then fills its fields
 * through the free function, so a constructed object holds all three values.
 */
#include <calibration-core/utilities/tof_info.hpp>

#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>
#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace qarn::calibration {

void getTofInfo(ICalibrationTransformator const& transformator, double& timeDelay, double& timeBase, double& c0) {
  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(transformator.GetPhysicalConstants());
  if (!physical) QARN_THROW(std::runtime_error("No TOF physical constants available."));
  timeDelay = physical->GetTimeDelay();
  timeBase = physical->GetTimeBase();

  // The physical constants have set two outputs by now, so a caller that catches the throw below
  // finds those changed and c0 untouched.
  auto const functional = transformator.GetFunctionalConstants();
  if (auto const tof1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(functional)) {
    c0 = tof1->GetC0();
  } else if (auto const tof2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(functional)) {
    c0 = tof2->GetC0();
  } else {
    QARN_THROW(std::runtime_error("Expected TOF1 or TOF2 functional constants."));
  }
}

TofTransformatorInfo::TofTransformatorInfo(boost::shared_ptr<ICalibrationTransformator> const& t) : transformator(t) {
  // This check has to come before the dereference in the next statement.
  if (!transformator) BOOST_THROW_EXCEPTION(std::invalid_argument("need non-null trafo"));
  getTofInfo(*transformator, timeDelay, timeBase, c0);
}

}  // namespace qarn::calibration
