/*
 * Flattens m/z and mobility transformations into records: a model type plus a list of doubles and
 * integers whose order is the storage layout. The m/z entry points pick a maker by strategy
 * number, and the time-of-flight maker looks through an optional HPC decorator and chooses again
 * by the inner strategy. Digitizer constants leave either inside the record or through an output
 * argument, depending on the overload. Values are appended one after another without names, so
 * changing the order or number of appends changes the meaning of the stored columns. Combinations
 * that have no layout end in an exception.
 */
#include <calibration-table-writer/trafo_data_makers.hpp>

#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/functional_halvery.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_halvery.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/transformation/temperature_compensation.hpp>
#include <calibration-core/utilities/i_calibration_utilities.hpp>
#include <tims-calibration/transformators.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/format.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace qarn::io::calibration {

using namespace qarn::calibration;

namespace {

std::string withNumber(char const* format, int number) {
  return (boost::format(format) % number).str();
}

void appendDouble(TrafoData& record, double value) { record.values.emplace_back(value); }
void appendInteger(TrafoData& record, std::int64_t value) { record.values.emplace_back(value); }

/// The HPC decorator of the transformation's chain, null when it has none. The transformation is
/// only borrowed: the pointer handed to the utilities owns nothing.
ICalibrationTransformatorHPC const* findHpcDecorator(ICalibrationTransformator const& transformator) {
  // Built on the first call and shared by later ones; C++ makes this initialization happen once
  // even when several threads arrive together.
  static ICalibrationUtilitiesPtr const utilities = createCalibrationUtilities();
  ICalibrationTransformatorPtr const borrowed(ICalibrationTransformatorPtr(),
                                              const_cast<ICalibrationTransformator*>(&transformator));
  // The result is a bare pointer that keeps nothing alive, so callers use it only while the
  // transformation they passed in exists.
  return utilities->GetHPCCorrectionDecorator(borrowed).get();
}

/// Pads with 0.0 to two entries.
void appendTwo(TrafoData& record, std::vector<double> const& values) {
  for (std::size_t i = 0; i < 2; ++i) appendDouble(record, i < values.size() ? values[i] : 0.0);
}

}  // namespace

TrafoData makeMzTrafoData(ICalibrationTransformator const& transformator, bool isReference,
                          std::optional<DigitizerConstants>& constants) {
  // Digitizer constants stay out of the record and come back through `constants`, because the
  // database writer keeps them in a table of their own, one row per calibration state.
  return makeMzTrafoData(transformator, isReference, false, constants);
}

TrafoData makeMzTrafoData(ICalibrationTransformator const& transformator, bool isReference) {
  std::optional<DigitizerConstants> dropped;
  // Here the record carries time base and delay as its first two values, so the separate copy is
  // not needed and goes out of scope.
  return makeMzTrafoData(transformator, isReference, true, dropped);
}

TrafoData makeMzTrafoData(ICalibrationTransformator const& transformator, bool isReference, bool withDigitizerColumns,
                          std::optional<DigitizerConstants>& constants) {
  TrafoData record;
  // The strategy of the outermost transformation decides first. For strategies other than 1, 9, 12
  // and 13 `constants` is left as the caller passed it, which lets the caller tell that there is
  // nothing to store as digitizer constants.
  int const strategy = transformator.GetStrategyID();
  switch (strategy) {
    case 1:
    case 9:
    case 12:
    case 13:
      makeMzTrafoDataTof(transformator, isReference, withDigitizerColumns, record, constants);
      break;
    case 2:
      makeMzTrafoDataHalvery(transformator, record);
      break;
    case 3:
      if (isReference) QARN_THROW(std::runtime_error("ICR as reference trafo is not supported."));
      makeMzTrafoDataFtms(transformator, record);
      break;
    default:
      QARN_THROW(std::invalid_argument(withNumber("m/z transformator strategy %d not supported yet.", strategy)));
  }
  return record;
}

void makeMzTrafoDataTof(ICalibrationTransformator const& transformator, bool isReference, bool withDigitizerColumns,
                        TrafoData& record, std::optional<DigitizerConstants>& constants) {
  ICalibrationTransformatorHPC const* const hpc = findHpcDecorator(transformator);
  // With a decorator, physical constants, temperature data and functional constants are all read
  // from the wrapped transformation; the decorator itself contributes only its polynomial and its
  // on/off switch.
  ICalibrationTransformator const& inner = hpc != nullptr ? hpc->GetInternalTransformator() : transformator;

  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(inner.GetPhysicalConstants());
  if (!physical) QARN_THROW(std::runtime_error("No TOF physical constants available."));
  // Filled in before the later checks, so it can hold a value even when this function then throws.
  // Callers should use it only after a normal return.
  constants = DigitizerConstants{physical->GetTimeBase(), physical->GetTimeDelay()};

  if (withDigitizerColumns) {
    appendDouble(record, constants->timebase);
    appendDouble(record, constants->delay);
  }
  // Frame records without digitizer columns skip the temperature block, so their first value is
  // C0. A reference record has four values in front: two temperatures, then two correction
  // factors.
  if (withDigitizerColumns || isReference) {
    TemperatureCompensationInfo info;
    // Without compensation data `info` stays empty, and the four columns are still written, as
    // 0.0, to keep the positions of the values behind them.
    if (auto found = getTemperatureCompensationInfo(inner)) info = std::move(*found);
    // The layout has exactly two temperature columns, so a third temperature could not be stored.
    if (info.temperatures.size() > 2) {
      QARN_THROW(std::runtime_error("Temperature-compensated trafo can't have more than two temperatures."));
    }
    // Padding would hide a mismatch: two temperatures with one factor would be stored as if the
    // second factor were 0.0.
    if (isReference && info.temperatures.size() != info.correctionFactors.size()) {
      QARN_THROW(std::runtime_error("Reference trafo must have as many coeffs as temperatures."));
    }
    appendTwo(record, info.temperatures);
    appendTwo(record, info.correctionFactors);
  }

  int const strategy = inner.GetStrategyID();
  auto const functional = inner.GetFunctionalConstants();
  switch (strategy) {
    case 12:
    case 13: {
      // The HPC layout exists for TOF1 constants only. The check needs just the presence of a
      // decorator, even one that is switched off.
      if (hpc != nullptr) QARN_THROW(std::runtime_error("TOF2+HPC not supported."));
      auto const tof2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(functional);
      if (!tof2) QARN_THROW(std::invalid_argument("No TOF2 functional constants available."));
      makeMzTrafoDataTof2(record, *tof2);
      break;
    }
    case 1:
    case 9: {
      auto const tof1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(functional);
      if (!tof1) QARN_THROW(std::invalid_argument("No TOF1 functional constants available."));
      // A decorator that is switched off is ignored, and the record becomes a plain TOF1 one of
      // model type 1.
      if (hpc != nullptr && hpc->GetUseHPC()) {
        makeMzTrafoDataTof1Hpc(record, *tof1, *hpc);
      } else {
        makeMzTrafoDataTof1(record, *tof1);
      }
      break;
    }
    default:
      QARN_THROW(std::invalid_argument(withNumber("tof m/z transformator strategy %d not supported yet.", strategy)));
  }
}

void makeMzTrafoDataTof1(TrafoData& record, ICalibrationConstantsFunctionalTOF1 const& constants) {
  record.modelType = 1;
  appendDouble(record, constants.GetC0());
  appendDouble(record, constants.GetC1());
  appendDouble(record, constants.GetC2());
  // Two zeros stand where makeMzTrafoDataTof2 writes C3 and DM, so both kinds share model type 1
  // with five values.
  appendDouble(record, 0.0);
  appendDouble(record, 0.0);
}

void makeMzTrafoDataTof1Hpc(TrafoData& record, ICalibrationConstantsFunctionalTOF1 const& constants,
                            ICalibrationTransformatorHPC const& hpc) {
  record.modelType = 2;
  appendDouble(record, constants.GetC0());
  appendDouble(record, constants.GetC1());
  appendDouble(record, constants.GetC2());
  auto const polynomial = hpc.GetHPCPolynomial();
  appendDouble(record, polynomial->GetC0());
  appendDouble(record, polynomial->GetC2());
  appendDouble(record, polynomial->GetGlobalMinMass());
  appendDouble(record, polynomial->GetGlobalMaxMass());
  std::vector<double> const coefficients = polynomial->GetPolynomialCoefficients();
  // The count goes in front of the coefficients because their number varies. Three coefficients
  // give 3 + 4 + 1 + 3 = 11 values, the eighth being the integer 3.
  appendInteger(record, static_cast<std::int64_t>(coefficients.size()));
  for (double const coefficient : coefficients) appendDouble(record, coefficient);
}

void makeMzTrafoDataTof2(TrafoData& record, ICalibrationConstantsFunctionalTOF2 const& constants) {
  record.modelType = 1;
  appendDouble(record, constants.GetC0());
  appendDouble(record, constants.GetC1());
  appendDouble(record, constants.GetC2());
  appendDouble(record, constants.GetC3());
  appendDouble(record, constants.GetDM());
}

// Gives five values: three functional constants, then two physical ones. Both casts yield null for
// a missing or different kind of constants, which is reported instead of being dereferenced.
void makeMzTrafoDataHalvery(ICalibrationTransformator const& transformator, TrafoData& record) {
  auto const functional =
      boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalHalvery>(transformator.GetFunctionalConstants());
  if (!functional) QARN_THROW(std::runtime_error("No Halvery functional constants available."));
  record.modelType = 3;
  appendDouble(record, functional->GetC0());
  appendDouble(record, functional->GetC1());
  appendDouble(record, functional->GetC2());
  auto const physical =
      boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalHalvery>(transformator.GetPhysicalConstants());
  if (!physical) QARN_THROW(std::runtime_error("No Halvery pysical constants available."));
  appendDouble(record, physical->GetBeginRawMass());
  appendDouble(record, physical->GetMeasurementsPerRawMass());
}

void makeMzTrafoDataFtms(ICalibrationTransformator const& transformator, TrafoData& record) {
  auto const functional = transformator.GetFunctionalConstants();
  // The type of the functional constants, not the strategy number, selects between model types 4
  // and 5. Type 5 has one value more, alpha in front of beta, so the shared physical values start
  // one position later.
  if (auto const ftms04 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS04>(functional)) {
    record.modelType = 4;
    appendInteger(record, ftms04->GetCalibMode());
    appendDouble(record, ftms04->GetBeta());
    appendDouble(record, ftms04->GetFrequencyHigh());
    appendInteger(record, ftms04->GetFTMSRawMode());
  } else if (auto const ftms1356 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS1356>(functional)) {
    record.modelType = 5;
    appendInteger(record, ftms1356->GetCalibMode());
    appendDouble(record, ftms1356->GetAlpha());
    appendDouble(record, ftms1356->GetBeta());
    appendDouble(record, ftms1356->GetFrequencyHigh());
    appendInteger(record, ftms1356->GetFTMSRawMode());
  } else {
    QARN_THROW(std::invalid_argument("No FTMS functional constants available."));
  }
  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalFTMS>(transformator.GetPhysicalConstants());
  if (!physical) QARN_THROW(std::runtime_error("No FTMS pysical constants available."));
  appendDouble(record, physical->GetFrequencyLow());
  appendDouble(record, physical->GetFrequencyWidth());
  appendInteger(record, physical->GetSize());
}

TrafoData makeMobTrafoData(tims::ITransformator const& transformator) {
  int const strategy = transformator.getStrategy();
  // Tested before the conversion below, so that an unsupported kind is reported with its strategy
  // number.
  if (strategy != 2) {
    QARN_THROW(std::invalid_argument(withNumber("mobility transformator strategy %d not supported yet.", strategy)));
  }
  return makeMobTrafoData(tims::asLinearVoltageRampBased(transformator));
}

TrafoData makeMobTrafoData(tims::ILinearVoltageRampBasedTransformator const& transformator) {
  TrafoData record;
  record.modelType = 2;
  tims::LinearVoltageRamp const ramp = transformator.getVoltageRamp();
  appendInteger(record, ramp.ndelay());
  appendInteger(record, ramp.ncycles());
  appendDouble(record, ramp.vstart());
  appendDouble(record, ramp.vend());
  appendDouble(record, transformator.getTransitTime());
  // The degree is stored as an integer ahead of the coefficients, which follow in the order the
  // transformation returns them; with three coefficients the record has nine values.
  appendInteger(record, transformator.getPolynomialDegree());
  for (double const coefficient : transformator.getCoefficients()) appendDouble(record, coefficient);
  return record;
}

}  // namespace qarn::io::calibration
