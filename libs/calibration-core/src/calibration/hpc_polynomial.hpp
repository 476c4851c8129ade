#pragma once

#include <calibration-core/calibration/hpc_data.hpp>
#include <calibration-core/calibration/i_calibration_mode.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::calibration {

/// Determines the high-precision (HPC) correction of a time-of-flight calibration from spots:
/// independent measurements of the same reference masses, each with its peak masses (or raw values),
/// peak intensities and TOF transformation. The result is a polynomial of the remaining mass error
/// (Da) over the calibrant mass range, in the layout [minMass, maxMass, p0, p1, ..., pN] (constant
/// term first), together with corrected TOF constants c2 and c0.
///
/// One object serves one calibration: construct, optionally Set_Order, run GenerateFromRawLists (or
/// GenerateFromMassLists), read the result. Every step is written to the protocol texts, which only
/// grow; even the const operations append to them, so an object is used by one thread at a time.
/// Transformations handed in are cloned before they are changed, except where an operation says it
/// replaces the caller's.
class HPCPolynomial {
public:
  /// Device identifiers of the generation entry points; any value may be passed and none changes a
  /// result. The HPC calibrator passes ID_DEVICE_TOF.
  enum ID_DEVICE : std::int32_t {
    ID_DEVICE_TOF = 6,
  };

  HPCPolynomial();
  virtual ~HPCPolynomial();
  HPCPolynomial(HPCPolynomial const&) = delete;
  HPCPolynomial& operator=(HPCPolynomial const&) = delete;

  // Settings and results.

  /// Sets the order (unless fixed by Set_Order), the recalibration window (ppm), the matching
  /// tolerance (Da), the spots needed, the calibrants a spot needs to count and the assignments a
  /// reference mass needs to bound the range. A generation overwrites all of them.
  void Set_Criteria(std::uint32_t order, double ppm, double tolerance, std::uint32_t spots, std::uint32_t signalsPerSpot,
                    std::uint32_t referenceOccurrences);
  /// Fixes the order at n clamped to 4..19.
  void Set_Order(std::uint32_t n);
  /// Peaks outside [min, max] are ignored.
  void Set_GlobalMinMass(double mass) { globalMinMass_ = mass; }
  void Set_GlobalMaxMass(double mass) { globalMaxMass_ = mass; }
  void Set_Coefficients(std::vector<double> const& coefficients) { hpcCoefficients_ = coefficients; }
  /// The largest mean spot error (ppm) a generation accepts (20 unless set); a caller that accepts
  /// on its own measure of the result sets it to infinity (a mean that is not a number is still
  /// refused).
  void Set_MaxMeanSpotError(double ppm) { maxMeanSpotError_ = ppm; }
  /// The recalibration window (ppm) a generation sets for its spot recalibrations: 50 unless set. A
  /// calibrant whose mass misses its reference by more than the window after a spot recalibration
  /// takes no part in the polynomial, nor in its mass range.
  void Set_GenerationRecalibrationPpm(double ppm) { generationRecalibrationPpm_ = ppm; }
  /// Element 0 of the coefficient vector as minMass, element 1 as maxMass (0.0 when missing), the
  /// order, and the remaining elements (p0 first) as `coefficients`.
  void Get_HPCPolynomial(double& minMass, double& maxMass, std::uint32_t& order, std::vector<double>& coefficients) const;
  void Get_TOFCoefficients(double& c0, double& c2) const;
  /// The record of the last successful generation (reset by every generation).
  HPCData const& Get_HPCData() const { return hpcData_; }
  /// 7 for every device.
  std::uint32_t Get_MinSignalsPerSpot(ID_DEVICE device) const;
  void SwapD(double& a, double& b) const;
  void SwapUI(std::uint32_t& a, std::uint32_t& b) const;

  double Get_MeanSpotError() const { return meanSpotError_; }
  double Get_MinSpotError() const { return minSpotError_; }
  double Get_MaxSpotError() const { return maxSpotError_; }
  std::string Get_Protocol() const { return protocol_.str(); }
  std::string Get_DetailProtocol() const { return detailProtocol_.str(); }

  // Numerical and spot operations.

  /// The polynomial of an HPC vector [min, max, p0, ...] at x; 0.0 with fewer than 3 elements or
  /// outside [min - 1e-8, max + 1e-8].
  double EvalPolynom(double x, std::vector<double> const& v) const;
  /// Least-squares polynomial of degree `order`: `coefficients` gets order + 1 values, constant term
  /// first, all 0.0 when x is empty or the fit fails. Always 0; the fitter's errors (lists of
  /// different length, fewer points than coefficients) propagate.
  int PolyFit(std::uint32_t order, std::vector<double> const& x, std::vector<double> const& y,
              std::vector<double>& coefficients) const;
  /// Whether the TOF calibrator fits the raw values to the reference masses in the mode, starting
  /// from the transformation's TOF1 constants and physical constants. Failures of the fit are false;
  /// the transformation is not changed. A transformation without TOF physical constants throws
  /// std::invalid_argument.
  bool Calibrate(ICalibrationTransformatorPtr& transformation, ICalibrationMode::ModeId mode, std::vector<double> const& raw,
                 std::vector<double> const& reference) const;
  /// Recalibrates one spot with the calibration mode and the quadratic constant held at fixedC2,
  /// through the current HPC vector: `transformation` is replaced by the recalibrated one; for every
  /// reference mass assigned to a peak the three lists get the peak's mass before and after the
  /// recalibration and the reference mass. 0 on success, -1 when the recalibration failed (protocol
  /// lines appended). Needs TOF1 functional constants (else std::invalid_argument).
  int ReCalibMasses(ICalibrationTransformatorPtr& transformation, std::vector<double>& masses,
                    std::vector<double>& measuredMasses, std::vector<double>& recalibratedMasses,
                    std::vector<double>& referenceMasses, std::vector<double> const& allReferenceMasses,
                    std::vector<double> const& hpcVector, int calibMode, double fixedC2) const;

  /// The search for the TOF quadratic constant common to all spots (and a matching c0) from the
  /// raw-time errors left after recalibrating each spot with c2 = 0. 0, or -1 when a spot
  /// recalibration failed; found is 1 when a fit settled the value.
  int FindC2Value(std::vector<std::vector<double>> const& spotMasses, std::vector<std::vector<double>> const& spotIntensities,
                  std::vector<ICalibrationTransformatorPtr> const& spotTransformations,
                  std::vector<double> const& allReferenceMasses, double& c2, double& c0, int& found,
                  std::vector<double> const& hpcVector) const;
  /// One polynomial pass: every spot recalibrated with c2 held at fixedC2, the remaining mass errors
  /// of all spots fitted with a polynomial of degree `order` over the range of the reference masses
  /// found often enough. 0 with newHpcVector written, or -1 (a spot recalibration failed or too few
  /// points lie in the range). The per-spot lists are resized to the number of transformations.
  int GeneratePolynomial(std::vector<std::vector<double>> const& spotMasses,
                         std::vector<std::vector<double>> const& spotIntensities,
                         std::vector<ICalibrationTransformatorPtr> const& spotTransformations,
                         std::vector<double> const& allReferenceMasses, double& fixedC2, std::vector<double>& hpcVector,
                         std::vector<double>& newHpcVector, std::vector<double>& spotRms,
                         std::vector<std::uint32_t>& spotCounts, std::vector<double>& spotC1) const;

  // Generation.

  /// Turns every spot's raw values into sorted masses with its transformation (a TOF2 one converted
  /// to TOF1 first, replacing the caller's entry; a failed conversion leaves the entry as it was and
  /// the spot out), then GenerateFromMassLists with the sorted reference masses. A rejection throws
  /// std::runtime_error; on success `message` becomes empty. Missing intensities count as 0.0 (such
  /// peaks never match a reference mass).
  void GenerateFromRawLists(ID_DEVICE device, std::vector<std::vector<double>> const& spotRawValues,
                            std::vector<std::vector<double>> const& spotIntensities,
                            std::vector<ICalibrationTransformatorPtr>& spotTransformations,
                            std::vector<double> const& referenceMasses, double unused, std::string& message);
  /// GenerateFromMassListsInternal with its own spot statistics and the detail protocol switched on.
  void GenerateFromMassLists(ID_DEVICE device, std::vector<std::vector<double>> const& spotMasses,
                             std::vector<std::vector<double>> const& spotIntensities,
                             std::vector<ICalibrationTransformatorPtr> const& spotTransformations,
                             std::vector<double> const& referenceMasses, double unused, std::string& message);
  /// The generation: validation, the simple recalibration of every spot, four quadratic-term searches
  /// each followed by 3 to 10 polynomial passes, a final pass, the protocol of the result and the
  /// acceptance tests.
  void GenerateFromMassListsInternal(ID_DEVICE device, std::vector<std::vector<double>> const& spotMasses,
                                     std::vector<std::vector<double>> const& spotIntensities,
                                     std::vector<ICalibrationTransformatorPtr> const& spotTransformations,
                                     std::vector<double> const& referenceMasses, double unused, std::string& message,
                                     std::vector<double>& spotRms, std::vector<std::uint32_t>& spotCounts, bool verbose);

private:
  /// What the preparation of one spot yields for the search and the pass.
  struct PreparedSpot;
  /// Steps shared by the search and the pass for one spot: clones, window peaks, matching to the
  /// reference masses.
  void prepareSpot(std::vector<double> const& masses, std::vector<double> const& intensities,
                   ICalibrationTransformatorPtr const& transformation, std::vector<double> const& allReferenceMasses,
                   PreparedSpot& spot) const;
  /// The window masses through B and A, then ReCalibMasses of A.
  int recalibratePrepared(PreparedSpot& spot, std::vector<double> const& allReferenceMasses,
                          std::vector<double> const& hpcVector, double fixedC2) const;
  /// Appends the protocol line and throws std::runtime_error with the text.
  [[noreturn]] void reject(char const* protocolLine, char const* text);
  /// The protocol of the result (table of values, polynomial data).
  void writeResultProtocol(double c2, double c0, bool verbose);

  double initialMassErrorPpm_ = 300.0;
  double recalibrationPpm_ = 300.0;
  double generationRecalibrationPpm_ = 50.0;
  HPCData hpcData_;
  std::vector<double> hpcCoefficients_;
  std::uint32_t order_ = 10;
  bool orderFixed_ = false;
  double c2Value_ = 0.0;
  double c0Value_ = 0.0;
  double massTolerance_ = 1.0;
  double globalMinMass_ = 0.0;
  double globalMaxMass_ = 4000.0;
  double maxMeanSpotError_ = 20.0;
  double meanSpotError_ = -1.0;
  double minSpotError_ = -1.0;
  double maxSpotError_ = -1.0;
  std::uint32_t minSpots_ = 15;
  std::uint32_t minSignalsPerSpot_ = 40;
  std::uint32_t minReferenceOccurrences_ = 5;
  mutable std::ostringstream protocol_;
  mutable std::ostringstream detailProtocol_;
};

}  // namespace qarn::calibration
