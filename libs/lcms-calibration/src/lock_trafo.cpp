/*
 * Builds a corrected copy of an m/z transformation so that the measured lock mass moves towards
 * its reference m/z. lockTrafo clones the functional constants, changes one of them (C1 for TOF,
 * the high frequency for FTMS) and creates a new transformation from the result. applyStrength
 * blends the old and the corrected value, so strength 0 keeps the constant and strength 1 applies
 * the full correction.
 */
#include <lcms-calibration/detail/lock_trafo.hpp>

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace qarn::algorithm::lcms_calibration_detail {

namespace cal = qarn::calibration;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

double applyStrength(double a, double b, double s) {
  // The negated test rejects NaN as well.
  if (!(s >= 0.0 && s <= 1.0)) QARN_THROW(std::out_of_range("Strength out of range."));
  // Returned directly because b may be infinite, as when correctFrequency divides by a measured
  // m/z of 0; 0 times infinity would give NaN.
  if (s == 0.0) return a;
  return (1.0 - s) * a + s * b;
}

namespace {

[[noreturn]] void unknownStrategy(int strategy) {
  QARN_THROW(std::runtime_error("Don't know how to apply lock-mass calibration to transformator strategy " +
                                std::to_string(strategy)));
}

/// c1 scaled so that the TOF flight-time factor sqrt(1e12 / c1) moves by sqrt(measured / reference).
template <class Constants>
void correctC1(Constants& constants, LockMassParameter const& p) {
  // The blend works on the square-root factor, not on C1 itself. With C1 = 1e8 the factor a is
  // 100; measured 1020.1 against reference 1000 gives b = 101, strength 0.5 blends them to 100.5,
  // and C1 becomes about 9.90e7.
  double const length = 1e12 / constants.GetC1();
  double const a = std::sqrt(length);
  double const b = std::sqrt(p.measuredMz / p.referenceMz) * std::sqrt(length);
  double const blend = applyStrength(a, b, p.strength);
  constants.SetC1(1e12 / (blend * blend));
}

template <class Constants>
void correctFrequency(Constants& constants, LockMassParameter const& p) {
  // With reference 1000, measured 1001 and a high frequency of 500500, strength 1 gives 500000 and
  // strength 0.5 gives 500250.
  double const high = constants.GetFrequencyHigh();
  constants.SetFrequencyHigh(applyStrength(high, (p.referenceMz * high) / p.measuredMz, p.strength));
}

}  // namespace

TrafoPtr lockTrafo(cal::ICalibrationTransformator const& transformator, LockMassParameter const& parameter,
                   bool& warnHpc) {
  // The caller's flag is cleared with the first notice, which also spares later calls the cast.
  if (warnHpc) {
    auto const* hpc = dynamic_cast<cal::ICalibrationTransformatorHPC const*>(&transformator);
    if (hpc != nullptr && hpc->GetUseHPC()) {
      auto logger = qarn::logging::Logger::getLogger("qarn.lcms_calibration.lockTrafo");
      LoggerStream(logger, Level::INFO) << "Transformator has HPC data; ignoring.";
      warnHpc = false;
    }
  }
  int const strategy = transformator.GetStrategyID();
  cal::ICalibrationConstantsFunctionalPtr const original = transformator.GetFunctionalConstants();
  if (!original) unknownStrategy(strategy);
  // A copy of the constants is changed; the given transformation stays as it is.
  cal::ICalibrationConstantsFunctionalPtr const functional(cal::clone<cal::ICalibrationConstantsFunctional>(*original).release());
  // The strategy number selects the expected type of constants and the cast confirms it; a
  // mismatch throws instead of returning an uncorrected transformation.
  switch (strategy) {
    case 1:
    case 9: {
      auto* c = dynamic_cast<cal::ICalibrationConstantsFunctionalTOF1*>(functional.get());
      if (c == nullptr) unknownStrategy(strategy);
      correctC1(*c, parameter);
      break;
    }
    case 12:
    case 13: {
      auto* c = dynamic_cast<cal::ICalibrationConstantsFunctionalTOF2*>(functional.get());
      if (c == nullptr) unknownStrategy(strategy);
      correctC1(*c, parameter);
      break;
    }
    case 3: {
      // Strategy 3 can carry either of two constant types, so both are tried before giving up.
      if (auto* c04 = dynamic_cast<cal::ICalibrationConstantsFunctionalFTMS04*>(functional.get()))
        correctFrequency(*c04, parameter);
      else if (auto* c1356 = dynamic_cast<cal::ICalibrationConstantsFunctionalFTMS1356*>(functional.get()))
        correctFrequency(*c1356, parameter);
      else
        unknownStrategy(strategy);
      break;
    }
    default:
      unknownStrategy(strategy);
  }
  // release() gives up ownership so that TrafoPtr can take it over.
  return TrafoPtr(cal::createTransformatorLike(transformator, functional, cal::ICalibrationConstantsPhysicalPtr()).release());
}

}  // namespace qarn::algorithm::lcms_calibration_detail
