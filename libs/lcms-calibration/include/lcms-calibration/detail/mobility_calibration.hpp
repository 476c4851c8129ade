#pragma once

#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <lcms-calibration/mass_tolerance_unit.hpp>

#include <tims-calibration/i_transformator.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

namespace qarn::algorithm::detail {

/// What the mobility fit needs: the m/z window of the calibrants, the reference ions (m/z, CCS
/// in square angstrom, charge whose sign is ignored; paired by index), the fewest accepted peaks
/// for a fit, the buffer gas and the optional check of the fit's standard deviation.
struct MobilityCalibrationParameters {
  MassToleranceUnit::Type rawMassToleranceUnit = MassToleranceUnit::Da;
  double rawMassTolerance = 0.05;
  std::vector<double> refMZ;
  std::vector<double> refCCS;
  std::vector<int> refCharge;
  std::size_t minNumberOfCalibrants = 2;
  double temperature = 305.0;
  double molWeightOfGas = 28.0134;
  bool checkStdDev = false;
  double maxStdDev = 0.0;
};

/// The 1/K0 (V s / cm^2) that the CCS of each reference ion predicts in a buffer gas of molecular
/// weight `molWeightOfGas` (Da) at `temperature` (K), one value per entry of refCCS. The m/z and
/// charge lists are read with a bounds check.
std::vector<double> predictedOneOverK0(MobilityCalibrationParameters const& parameters);

/// Refits a linear voltage-ramp mobility transformation to accepted calibrant peaks and fills the
/// diagnostics record.
class MobilityCalibration {
public:
  /// One accepted mobilogram peak: apex height, centroid in scans and that scan position through
  /// the current transformation.
  struct MobilityPeak {
    double intensity = 0.0;
    double scanNumber = 0.0;
    double oneOverK0 = 0.0;

    bool operator==(MobilityPeak const&) const = default;
  };
  /// Accepted peaks by reference index.
  using Peaks = std::map<unsigned long, MobilityPeak>;

  explicit MobilityCalibration(MobilityCalibrationParameters parameters);

  /// Fits a new transformation on the ramp of `oldTrafo` so that the peaks land on their predicted
  /// 1/K0. Too few peaks record NotEnoughCalibrants and leave `newTrafo` alone; a fit that the data
  /// do not admit records WeirdCalibrationData and gives `newTrafo` a copy of `oldTrafo`. On an
  /// accepted fit `newTrafo` holds the new transformation.
  void tryCalibration(Peaks const& peaks, CalibrationCharacteristicsMobility& characteristics,
                      calibration::tims::ITransformator const& oldTrafo,
                      std::shared_ptr<calibration::tims::ITransformator>& newTrafo) const;

  /// One row per reference, the found peaks through the old and new transformation, the fit's
  /// standard deviation where it can be computed, and the success flag (subject to the optional
  /// standard deviation check, which records FitTooBad).
  void updateCharacteristics(CalibrationCharacteristicsMobility& characteristics, Peaks const& peaks,
                             calibration::tims::ITransformator const& oldTrafo,
                             calibration::tims::ILinearVoltageRampBasedTransformator const& newTrafo,
                             std::vector<double> const& predicted) const;

  MobilityCalibrationParameters const& parameters() const { return parameters_; }

private:
  MobilityCalibrationParameters parameters_;
};

}  // namespace qarn::algorithm::detail
