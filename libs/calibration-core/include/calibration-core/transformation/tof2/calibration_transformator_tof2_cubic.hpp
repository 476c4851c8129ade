#pragma once

#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>
#include <calibration-core/transformation/tof_transformator_base.hpp>

#include <qarn/logging/logger.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::Transformation {

class CalibrationTransformatorTOF2Cubic;

extern template class Transformator<CalibrationTransformatorTOF2Cubic, RMShift<RMCubic<SquareRoot>>, RILinear,
                                    ConstantsSettingNoAction>;
extern template class TofTransformator<CalibrationTransformatorTOF2Cubic, RMShift<RMCubic<SquareRoot>>, RILinear>;

/// Second-generation cubic time-of-flight model: t = c0 + b x + c2 x^2 + c3 x^3 with x the signed
/// root of m + dm and b the signed root of 1e12 / c1. Raw to mass takes the quadratic estimate and
/// corrects it a fixed three times (exact for c3 = 0, approximate otherwise); a negative
/// discriminant throws std::logic_error. Strategy 12, or 13 with temperature-compensated constants.
///
/// The range operations log on "qarn.calibration_core.CalibrationTransformatorTOF2Cubic" (TRACE for
/// the search, WARN for a bad quadratic approximation).
class CalibrationTransformatorTOF2Cubic
    : public TofTransformator<CalibrationTransformatorTOF2Cubic, RMShift<RMCubic<SquareRoot>>, RILinear> {
public:
  /// Default constants of both records: time delay 0, time base 1, c0 0, c1 1e12, c2 c3 dm 0.
  CalibrationTransformatorTOF2Cubic();
  CalibrationTransformatorTOF2Cubic(ICalibrationConstantsFunctionalTOF2Ptr const& functional,
                                    ICalibrationConstantsPhysicalTOFPtr const& physical);
  /// Copies the source's constants, index offset and measurement mode.
  CalibrationTransformatorTOF2Cubic(CalibrationTransformatorTOF2Cubic const& other);

  std::unique_ptr<ICloneable> Clone() const override;
  /// The mass range around the mass on which the cubic flight time grows (no round-trip repair).
  std::pair<double, double> monotonicMassRange(double massInside) const override;
  /// The mass range around the mass where the model and its quadratic approximation both grow and
  /// cover the flight times, and where the fast raw-to-mass conversion gives every mass back within
  /// `acceptableError`. A round trip without a result (NaN, as where the flight time overflows)
  /// counts as unacceptable. An error of 0 skips that restriction. Non-overlapping flight-time
  /// ranges give (0, 0) and a warning.
  std::pair<double, double> usableMassRange(double massInside, double acceptableError) const override;
  char const* getName() const override { return "CalibrationTransformatorTOF2Cubic"; }
  /// Appends the legacy record of the model (by compensation and measurement mode, SerializeTof2ToBlob).
  void SerializeToBlob(std::vector<unsigned char>& blob) const override;
  /// 9, 10, 11 or 12 (second-generation rule of the time-of-flight layer).
  int GetTransformatorSerializeType() const override;
  std::string GetTransformatorSerializePraefix() const override { return "V1.0CTOF2CalibrationConstants"; }

  /// c0 + sqrt(1e12 / c1) x + c2 x^2 with the plain root x = sqrt(m + dm): the model without its
  /// cubic term (NaN below -dm).
  double quadraticMassToRaw(double mass) const;
  /// The intersection of the monotonic ranges of the model (virtual monotonicMassRange) and of its
  /// quadratic approximation around the mass; collapsed onto its lower end when empty.
  std::pair<double, double> getUsableMonotonicMassRange(double massInside) const;
  /// The flight times both the model (virtual MassToRaw) and its approximation reach over the mass
  /// range; may be empty (lower >= upper).
  std::pair<double, double> getUsableMonotonicTimeRange(std::pair<double, double> const& massRange) const;
  /// The mass in [massLow, massHigh] whose model flight time is exactly `raw`, from the real roots
  /// of the polynomial (the smallest qualifying root wins); when no root qualifies, the limit nearer
  /// by flight time. Throws std::runtime_error when c2 = c3 = 0 ("Failed to determine roots of
  /// polynomial: order < 2.") or when the root finder fails.
  double exactRawToMass(double raw, double massLow, double massHigh) const;
  /// c0, c1, c2, c3 and dm at 20 significant digits, separated by blanks.
  std::string getHighAccuracyString() const;

private:
  ICalibrationConstantsFunctionalTOF2 const& tof2Constants() const;

  mutable logging::Logger log_;  // a shared handle; logging through it changes nothing of the model
};

}  // namespace qarn::calibration::Transformation
