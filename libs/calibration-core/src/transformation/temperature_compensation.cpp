/*
 * Rescales time-of-flight calibration constants for the difference between the temperatures of a
 * reference calibration and those of a spectrum. The strategy id decides whether a record is
 * handled as TOF1 or TOF2. The transformator overloads of performTemperatureCompensation fetch the
 * functional constants, hand them down to the overload that does the arithmetic, and wrap the new
 * record in a transformator like the given one. addTemperatureCompensationInfo leaves the
 * coefficients as they are and attaches the temperatures and factors that a later compensation
 * reads. Inputs are const, and results are new objects.
 */
#include <calibration-core/transformation/temperature_compensation.hpp>

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/utilities/tof_reciprocal.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>
#include <boost/throw_exception.hpp>

#include <stdexcept>
#include <string>

namespace qarn::calibration {

namespace {

using TC = ICalibrationConstantsFunctionalTemperatureCompensation;
using TCPtr = std::unique_ptr<TC>;

// These two tests pick the interface a record is cast to, and callers throw for an id that neither
// accepts. An id added here must belong to records that implement the matching interface, or the
// reference casts throw std::bad_cast.
bool isTof1Strategy(int strategy) { return strategy == 1 || strategy == 9; }
bool isTof2Strategy(int strategy) { return strategy == 12 || strategy == 13; }

/// A new compensated TOF2 record; the mode is stored as given, unchecked (the record's setter takes
/// any int, where the factory takes the enumeration).
TCPtr compensatedTof2(double c0, double c1, double c2, double c3, double dm, std::vector<double> const& temperatures,
                      std::vector<double> const& factors, int mode) {
  TCPtr record = createCalibrationConstantsFunctionalTOF2TemperatureCompensation(c0, c1, c2, c3, dm, temperatures, factors,
                                                                                TC::TEMPERATURE_COMPENSATION_REFERENCE);
  record->SetCompensationMode(mode);
  return record;
}

// Unlike the TOF2 case, this factory accepts the mode as an int, so no second step through the
// setter is needed.
TCPtr compensatedTof1(double c0, double c1, double c2, std::vector<double> const& temperatures,
                      std::vector<double> const& factors, int mode) {
  return createCalibrationConstantsFunctionalTOF1TemperatureCompensation(c0, c1, c2, temperatures, factors, mode);
}

// An empty physical pointer reaches createTransformatorLike as nullptr, the value
// addTemperatureCompensationInfo passes outright.
std::unique_ptr<ICalibrationTransformator> compensatedLike(ICalibrationTransformator const& transformator,
                                                           ICalibrationConstantsFunctional const& compensated,
                                                           ICalibrationConstantsPhysicalPtr const& physical) {
  std::unique_ptr<ICalibrationTransformator> result = createTransformatorLike(transformator, &compensated, physical.get());
  // The spectrum's calibration is no reference calibration of a measurement mode.
  result->SetMeasurementModeInfo(IMeasurementModeInfoPtr());
  return result;
}

// Returns the owning pointer and not a bare reference, so the caller holds the constants while it
// dereferences them.
ICalibrationConstantsFunctionalPtr requireFunctional(ICalibrationTransformator const& transformator) {
  ICalibrationConstantsFunctionalPtr functional = transformator.GetFunctionalConstants();
  if (!functional) BOOST_THROW_EXCEPTION(std::runtime_error("Reference transformator needs non-null functional constants"));
  return functional;
}

}  // namespace

// Yields nullopt both for missing functional constants and for constants without compensation,
// since casting a null pointer gives null too.
std::optional<TemperatureCompensationInfo> getTemperatureCompensationInfo(ICalibrationTransformator const& transformator) {
  auto const compensated = boost::dynamic_pointer_cast<TC>(transformator.GetFunctionalConstants());
  if (!compensated) return std::nullopt;
  TemperatureCompensationInfo info;
  info.compensationMode = TC::compensationModeFromInt(compensated->GetCompensationMode());
  info.correctionFactors = compensated->GetCorrectionFactors();
  info.temperatures = compensated->GetTemperatures();
  return info;
}

TemperatureCompensationInfo getTemperatureCompensationInfoRequired(ICalibrationTransformator const& transformator) {
  std::optional<TemperatureCompensationInfo> info = getTemperatureCompensationInfo(transformator);
  if (!info) BOOST_THROW_EXCEPTION(std::runtime_error("Transformator has no temperature-compensation information"));
  // The optional is a local, so its vectors can be moved out instead of copied.
  return std::move(*info);
}

// Builds a record with the same coefficients plus the given temperatures, factors and mode;
// nothing is rescaled. The list lengths are checked in performTemperatureCompensation, when the
// info is put to use.
std::unique_ptr<ICalibrationTransformator> addTemperatureCompensationInfo(ICalibrationTransformator const& transformator,
                                                                          TemperatureCompensationInfo const& info, bool replace) {
  ICalibrationConstantsFunctionalPtr const functional = transformator.GetFunctionalConstants();
  if (!functional) BOOST_THROW_EXCEPTION(std::invalid_argument("need non-null functional constants"));
  // With replace set, existing info gives way to the new one, while the coefficients carry over
  // unchanged even if they were already compensated.
  if (!replace && dynamic_cast<TC const*>(functional.get()) != nullptr) {
    QARN_THROW(std::runtime_error("Already contains temp-comp info."));
  }
  // The id comes from the transformator here, whereas performTemperatureCompensation asks the
  // functional constants for theirs.
  int const strategy = transformator.GetStrategyID();
  TCPtr compensated;
  if (isTof2Strategy(strategy)) {
    auto const& tof2 = dynamic_cast<ICalibrationConstantsFunctionalTOF2 const&>(*functional);
    compensated = compensatedTof2(tof2.GetC0(), tof2.GetC1(), tof2.GetC2(), tof2.GetC3(), tof2.GetDM(), info.temperatures,
                                  info.correctionFactors, info.compensationMode);
  } else if (isTof1Strategy(strategy)) {
    auto const& tof1 = dynamic_cast<ICalibrationConstantsFunctionalTOF1 const&>(*functional);
    compensated = compensatedTof1(tof1.GetC0(), tof1.GetC1(), tof1.GetC2(), info.temperatures, info.correctionFactors,
                                  info.compensationMode);
  } else {
    BOOST_THROW_EXCEPTION(std::runtime_error("Cannot add temperature-compensation info to a transformator of strategy " +
                                             std::to_string(strategy) + "."));
  }
  return createTransformatorLike(transformator, compensated.get(), nullptr);
}

// Entries with the same index belong together: one reference temperature, one factor, one spectrum
// temperature. The returned record stores the spectrum temperatures with the same factors, so
// compensating it again starts from those temperatures and not from the original reference.
std::unique_ptr<TC> performTemperatureCompensation(ICalibrationConstantsFunctional const& functional,
                                                   std::vector<double> const& referenceTemperatures,
                                                   std::vector<double> const& correctionFactors,
                                                   std::vector<double> const& spectrumTemperatures) {
  std::size_t const n = referenceTemperatures.size();
  if (correctionFactors.size() != n) {
    BOOST_THROW_EXCEPTION(std::runtime_error("Number of reference temperatures (" + std::to_string(n) +
                                             ") must match number of compensation factors (" +
                                             std::to_string(correctionFactors.size()) + ")."));
  }
  // The check above has made the factor count equal to n, so the n quoted in this message holds
  // for both lists.
  if (spectrumTemperatures.size() != correctionFactors.size()) {
    BOOST_THROW_EXCEPTION(std::runtime_error("Number of reference temperatures (" + std::to_string(n) +
                                             ") must match number of spectrum temperatures (" +
                                             std::to_string(spectrumTemperatures.size()) + ")."));
  }

  int const strategy = functional.GetStrategyID();
  bool const tof2 = isTof2Strategy(strategy);
  if (!tof2 && !isTof1Strategy(strategy)) {
    BOOST_THROW_EXCEPTION(std::runtime_error("Unexpected strategy ID " + std::to_string(strategy) + "."));
  }
  // A record without the interface of its strategy fails here with std::bad_cast.
  auto const& coefficients = tof2 ? static_cast<ICalibrationConstantsFunctionalComputationQuadratic const&>(
                                        dynamic_cast<ICalibrationConstantsFunctionalTOF2 const&>(functional))
                                  : static_cast<ICalibrationConstantsFunctionalComputationQuadratic const&>(
                                        dynamic_cast<ICalibrationConstantsFunctionalTOF1 const&>(functional));
  // Both record kinds offer these three through the quadratic interface; the cubic term exists for
  // TOF2 alone and is read further down.
  double const a0 = coefficients.GetA0();
  double const a1 = coefficients.GetA1();
  double const a2 = coefficients.GetA2();

  // The three lists have equal length by now, so this catches the case where all are empty. An
  // empty spectrum list next to non-empty factors has already failed as a mismatch.
  if (spectrumTemperatures.empty()) QARN_THROW(std::runtime_error("Number of temperatures must be > 0."));
  // The mode follows from the number of temperatures alone; a mode stored in the input record is
  // not consulted.
  int const mode = spectrumTemperatures.size() == 1 ? TC::TEMPERATURE_COMPENSATION_ONE_TEMPERATURE
                                                    : TC::TEMPERATURE_COMPENSATION_SEVERAL_TEMPERATURES;

  // The factors act as parts per million per unit of temperature. Reference 30, spectrum 28 and
  // factor 50 give sum = 100 and g = 1.0001; equal temperatures give g = 1, which leaves the
  // coefficients unscaled.
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += (referenceTemperatures[i] - spectrumTemperatures[i]) * correctionFactors[i];
  double const g = 1.0 + sum / 1e6;

  // The division by g comes before the conversion because c1 is a reciprocal form: the linear
  // coefficient is sqrt(1e12 / c1). Dividing c1 itself by g would change the flight times in the
  // wrong direction. With g = 1.0001, a linear coefficient of 1000 becomes about 999.9.
  double const c1 = tofReciprocal(a1 / g);
  if (tof2) {
    auto const& tof2Record = dynamic_cast<ICalibrationConstantsFunctionalTOF2 const&>(functional);
    // The constant term a0 and the mass shift dm pass through unscaled; the linear, quadratic and
    // cubic terms are all divided by g.
    return compensatedTof2(a0, c1, a2 / g, tof2Record.GetA3() / g, tof2Record.GetDM(), spectrumTemperatures, correctionFactors,
                           mode);
  }
  return compensatedTof1(a0, c1, a2 / g, spectrumTemperatures, correctionFactors, mode);
}

// Takes the reference temperatures and factors from the record itself, which therefore has to be a
// compensated one.
std::unique_ptr<TC> performTemperatureCompensation(ICalibrationConstantsFunctional const& functional,
                                                   std::vector<double> const& spectrumTemperatures) {
  auto const* compensated = dynamic_cast<TC const*>(&functional);
  if (compensated == nullptr) {
    BOOST_THROW_EXCEPTION(std::invalid_argument("Reference functional constants must have temperature-compensation info."));
  }
  return performTemperatureCompensation(functional, compensated->GetTemperatures(), compensated->GetCorrectionFactors(),
                                        spectrumTemperatures);
}

// Missing functional constants give std::runtime_error, while constants without compensation info
// give std::invalid_argument from the inner overload.
std::unique_ptr<ICalibrationTransformator> performTemperatureCompensation(ICalibrationTransformator const& transformator,
                                                                          std::vector<double> const& spectrumTemperatures,
                                                                          ICalibrationConstantsPhysicalPtr const& physical) {
  ICalibrationConstantsFunctionalPtr const functional = requireFunctional(transformator);
  TCPtr const compensated = performTemperatureCompensation(*functional, spectrumTemperatures);
  return compensatedLike(transformator, *compensated, physical);
}

// Accepts reference constants without compensation info, as the temperatures and factors come from
// the caller.
std::unique_ptr<ICalibrationTransformator> performTemperatureCompensation(ICalibrationTransformator const& transformator,
                                                                          std::vector<double> const& referenceTemperatures,
                                                                          std::vector<double> const& correctionFactors,
                                                                          std::vector<double> const& spectrumTemperatures,
                                                                          ICalibrationConstantsPhysicalPtr const& physical) {
  ICalibrationConstantsFunctionalPtr const functional = requireFunctional(transformator);
  // The record lives until this function returns, so it outlasts the createTransformatorLike call
  // that receives its bare pointer.
  TCPtr const compensated =
      performTemperatureCompensation(*functional, referenceTemperatures, correctionFactors, spectrumTemperatures);
  return compensatedLike(transformator, *compensated, physical);
}

}  // namespace qarn::calibration
