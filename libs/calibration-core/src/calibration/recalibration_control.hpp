#pragma once

#include "calibration/calibrant.hpp"

#include <calibration-core/calibration/i_calibration_mode.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::calibration::Calibration {

/// Recalibrates an existing m/z transformation against reference masses: matches the references to
/// the measured peaks within a ppm window, refits the transformation from the matched pairs with the
/// calibrator createCalibrator chooses for it, checks that the refit moves no peak too far, and
/// repeats with a narrowing window. Every fit starts from the transformation the recalibration began
/// with; later rounds match against the masses of the last accepted round. Each step is written to a
/// text log kept in the object (Get_Log).
///
/// Configure once, run one Recalibrate, then read the reports, which describe the last
/// recalibration. The measured masses are expected in ascending order: a calibrant's reference index
/// counts positions in the ascending order of the list it was matched against and indexes the stored
/// lists. One thread at a time.
class RecalibrationControl {
public:
  enum ENUM_ERROR_MODE : std::int32_t {
    /// Every recalibrated mass is checked against its measured mass.
    ERROR_MODE_CHECK = 0,
    /// The check is skipped. Any other value behaves as ERROR_MODE_CHECK.
    ERROR_MODE_NO_CHECK = 1,
  };

  RecalibrationControl() = default;

  /// The initial matching window and the tolerance of the shift check (ppm).
  void Set_InitialMassErrorPPM(double ppm) { initialMassErrorPpm_ = ppm; }
  void Set_NumberOfIterations(std::uint32_t iterations, double minimalMassErrorPpm) {
    iterations_ = iterations;
    minimalMassErrorPpm_ = minimalMassErrorPpm;
  }
  /// The mass spans (Da) that choose the fit mode.
  void Set_DeltaM(double lowSpan, double highSpan) {
    lowSpan_ = lowSpan;
    highSpan_ = highSpan;
  }
  void Set_ErrorMode(ENUM_ERROR_MODE mode) { errorMode_ = mode; }
  /// The quadratic constant kept by every fit while the calibration flag is set.
  void Define_CalibData(double value) { calibData_ = value; }
  void Define_CalibFlag(bool flag) { calibFlag_ = flag; }
  /// Takes the masses whose magnitude exceeds 1e-6, in the given order: the calibrant list is resized
  /// to their number (kept calibrants otherwise unchanged) and calibrant i gets the i-th of them.
  bool Set_ReferenceMasses(std::vector<double> const& masses);
  /// Measured and recalibrated masses both become copies of `masses`.
  void Set_MeasuredMasses(std::vector<double> const& masses);
  void Get_RecalMasses(std::vector<double>& masses) const { masses = recalibratedMasses_; }
  /// Keeps a clone as working and another as backup transformation. An empty pointer throws
  /// std::invalid_argument "clone(boost::shared_ptr<T>) expects a non-null pointer".
  void Set_Calibrator(ICalibrationTransformatorPtr const& transformator);
  /// A clone of the working transformation; the same error when there is none.
  void Get_Calibrator(ICalibrationTransformatorPtr& transformator) const;
  /// Writes nothing.
  void WriteInitialParameters(std::ostream&) const {}

  /// Set_Calibrator(transformator), Recalibrate(masses), then `transformator` becomes a clone of the
  /// working transformation (the recalibrated one on success, the given one otherwise). An exception
  /// leaves `transformator` and `masses` as they were.
  std::int32_t Recalibrate(std::vector<double>& masses, ICalibrationTransformatorPtr& transformator);
  /// Recalibrates the working transformation against the reference masses; 1 when a fit was
  /// accepted, else 0 (the working transformation is then the backup again). `masses` becomes the
  /// recalibrated masses (unchanged values on failure). Without a working transformation throws
  /// std::invalid_argument "clone(boost::shared_ptr<T>) expects a non-null pointer"; a strategy
  /// without recalibration mode std::runtime_error "unsupported calibration mode for recalibration".
  std::int32_t Recalibrate(std::vector<double>& masses);

  /// The iteration: rounds with a shrinking window, each refitting the start transformation from the
  /// matched pairs; `transformator`, `calibrants` and `masses` are updated by every accepted round.
  /// True when a round was accepted.
  bool Calibrate(double initialMassErrorPpm, std::uint32_t minCalibrants, ENUM_ERROR_MODE errorMode, std::uint32_t iterations,
                 double minimalMassErrorPpm, ICalibrationMode::ModeId mode, ICalibrationTransformatorPtr& transformator,
                 std::vector<Calibrant>& calibrants, std::vector<double>& masses);
  /// One fit: the calibrator of createCalibrator refits the transformation (its Recalibrate) and the
  /// transformation becomes a clone of the result. False, the transformation unchanged, when any
  /// standard exception is raised on the way or the result is empty.
  bool Calibrate(ICalibrationTransformatorPtr& transformator, ICalibrationMode::ModeId mode,
                 std::vector<double> const& rawValues, std::vector<double> const& referenceMasses) const;
  /// The assignment: each calibrant gets the peak with the smallest ppm distance strictly below the
  /// window (ties to the lower peak); one peak may serve several calibrants. Appends the peak and the
  /// calibrant mass of every assignment to the two lists (cleared first); returns their number.
  std::uint32_t FindCalibrants(double windowPpm, std::vector<Calibrant>& calibrants, std::vector<double> const& peaks,
                               std::vector<double>& matchedPeaks, std::vector<double>& matchedCalibrantMasses) const;
  /// ID_MODE_QUADRATIC_C1 for the strategies 1, 8, 9, 12 and 13; 0 for 4 (linear); any other
  /// strategy throws std::runtime_error "unsupported calibration mode for recalibration". An empty
  /// pointer throws the clone error.
  ICalibrationMode::ModeId GetCalibModeByCalibratorType(ICalibrationTransformatorPtr const& transformator) const;

  /// Number and ppm deviations of the calibrants used by the accepted fit, optionally after keeping
  /// the fraction with the smallest recalibrated errors (SigmaFilter). Returns the last result.
  std::int32_t Get_StdDevActive(std::uint32_t& count, double& deviationMeasured, double& deviationRecalibrated,
                                double fraction) const;
  /// Get_StdDevActive with fraction 1, reported as: the recalibration mode field, the count, 0, the
  /// count, the recalibrated deviation, 10.0, the recalibrated deviation, the measured deviation.
  std::int32_t Get_ActiveMethod(ICalibrationMode::ModeId& mode, std::uint32_t& used, std::uint32_t& rejected,
                                std::uint32_t& usedAgain, double& deviation, double& limit, double& deviationAgain,
                                double& deviationMeasured) const;
  /// A fresh assignment with the window of copies of the calibrants against the recalibrated masses:
  /// for every assigned calibrant k its measured and recalibrated mass, its mass, k and the difference
  /// mass - recalibrated mass (Da); `meanAbsoluteDifference` is the mean of the differences' magnitudes
  /// (0 without assignment).
  void Get_AssignedMasses(double windowPpm, std::vector<double>& measured, std::vector<double>& recalibrated,
                          std::vector<double>& reference, std::vector<std::uint32_t>& calibrantIndex,
                          std::vector<double>& difference, double& meanAbsoluteDifference) const;
  /// Keeps round(fraction * n) of the n values (at least one, fraction at most 1) by removing the one
  /// with the largest magnitude (on ties the later one) until that many remain; `kept` gets their
  /// indices in ascending order. Returns their number.
  std::uint32_t SigmaFilter(std::vector<double> const& values, std::vector<std::uint32_t>& kept, double fraction) const;

  /// The log text of the last recalibration.
  std::string Get_Log() const { return log_.str(); }
  std::vector<Calibrant> const& Get_Calibrants() const { return calibrants_; }
  std::vector<double> const& Get_MeasuredMasses() const { return measuredMasses_; }

private:
  /// The fallback of a round without an accepted fit while the calibration flag is set: the start
  /// transformation with c2 replaced.
  ICalibrationTransformatorPtr withCalibData(ICalibrationTransformatorPtr const& start) const;
  /// The shift check; on success `newMasses` holds the candidate's masses of `current`.
  bool check(ICalibrationTransformator const& candidate, ICalibrationTransformator const& current,
             std::vector<double> const& currentMasses, std::vector<double> const& measured, double initialMassErrorPpm,
             ENUM_ERROR_MODE errorMode, bool logFailure, std::vector<double>& newMasses);

  std::vector<double> measuredMasses_;
  std::vector<double> recalibratedMasses_;
  std::vector<Calibrant> calibrants_;
  double calibData_ = 0.0;
  bool calibFlag_ = false;
  ENUM_ERROR_MODE errorMode_ = ERROR_MODE_CHECK;
  ICalibrationTransformatorPtr working_;
  ICalibrationTransformatorPtr backup_;
  double initialMassErrorPpm_ = 320.0;
  double shrinkFactor_ = 0.5;
  std::uint32_t iterations_ = 5;
  double minimalMassErrorPpm_ = 30.0;
  std::uint32_t minCalibrants_ = 1;
  double lowSpan_ = 500.0;
  double highSpan_ = 1000.0;
  ICalibrationMode::ModeId recalibrationMode_ = static_cast<ICalibrationMode::ModeId>(0);
  std::int32_t lastResult_ = 0;
  std::ostringstream log_;
};

}  // namespace qarn::calibration::Calibration
