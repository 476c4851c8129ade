#pragma once

#include <lcms-calibration/lcms_calibration_tables.hpp>
#include <lcms-calibration/mass_tolerance.hpp>

#include <datastructures/data_frame.hpp>
#include <parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>

#include <limits>
#include <vector>

namespace qarn::algorithm {

/// Calibrant peaks of ion-mobility frames for the m/z recalibration: for each submitted frame,
/// the peaks near the reference masses (and the lock mass) found by selective projection, as one
/// row of a spectrum table (retention time, peaks with m/z, index and intensity, the frame's
/// transformation). Configured once, then fed the MS1 frames in acquisition order.
template <class Frame, class Table>
class TimsCalibrantExtraction;

template <>
class TimsCalibrantExtraction<DataFrame<int, int>, LCMSSpectrumTable> {
public:
  using Frame = DataFrame<int, int>;
  using Table = LCMSSpectrumTable;

  TimsCalibrantExtraction();
  TimsCalibrantExtraction(TimsCalibrantExtraction const&) = delete;
  TimsCalibrantExtraction& operator=(TimsCalibrantExtraction const&) = delete;

  /// Declares rawMassTolerance, rawMassToleranceUnit, refMZ, resolution and lockMZ.
  static void getParameterDefinition(mavo::IParameterSet& definition);

  /// Reads the parameters. Every reference list is sorted and freed of repeated values; a lock
  /// mass that is a number is appended as a last list of its own. A tolerance in points is
  /// accepted here and refused by the first submit.
  void setParameters(mavo::IParameterSet const& parameters);

  /// Finds the calibrant peaks of `frame` (its transformation `transformator`, a first- or
  /// second-generation time-of-flight one) and appends one row to `table`: the retention time,
  /// IndexRT and SpectrumId 0, the peaks in ascending index and the transformation (shared). A
  /// frame without peaks adds a row with an empty peak list. A failure leaves `table` unchanged.
  template <class RT>
  void submit(Frame const& frame, TrafoPtr const& transformator, RT retentionTime, Table& table) {
    submitFloat(frame, transformator, static_cast<float>(retentionTime), table);
  }

  MassTolerance<double> const& tolerance() const { return tolerance_; }
  std::vector<std::vector<double>> const& referenceLists() const { return referenceLists_; }
  double resolution() const { return resolution_; }
  double lockMass() const { return lockMass_; }

private:
  void submitFloat(Frame const& frame, TrafoPtr const& transformator, float retentionTime, Table& table);

  MassTolerance<double> tolerance_{MassToleranceUnit::Da, std::numeric_limits<double>::quiet_NaN()};
  std::vector<std::vector<double>> referenceLists_;
  double resolution_ = 0.0;
  double lockMass_ = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> positions_;
  std::vector<double> masses_;
  std::vector<float> intensities_;
  logging::Logger log_;
};

}  // namespace qarn::algorithm
