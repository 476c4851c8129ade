#pragma once

#include <datastructures/ftms_variables.hpp>
#include <datastructures/instrument_family.hpp>
#include <datastructures/peak_width_behavior.hpp>

#include <cstddef>

namespace qarn::algorithm {

/// Expected peak width of an instrument: a model and its one parameter (resolving power R for
/// constant resolution, width in Da for constant width, FTMS constant c for FTMS).
struct PeakWidthEstimator {
  PeakWidthBehavior::type behavior = PeakWidthBehavior::constantResolution;
  double parameter = 50000.0;

  /// Full width at half maximum in Da at `mz`: mz · (1/R), the width, or mz · (c · mz). An
  /// undefined model logs a WARN line and gives a quiet NaN.
  double getEstimatedPeakWidthInDa(double mz) const;

  /// The widths of `count` m/z values from `mz` into `widths` (which may be `mz`), each with the
  /// bits getEstimatedPeakWidthInDa gives it, without a call per value.
  void getEstimatedPeakWidthsInDa(double const* mz, double* widths, std::size_t count) const;

  /// c = 1024 / ((MW_low · 300) · TD), halved when AMP with windowing mode 2w is on. A detection
  /// method other than broadband throws std::runtime_error.
  static double calculateFTMSconstant(FtmsVariables const& variables);
};

/// Constant-resolution estimator with the resolving power of the instrument family and revision.
PeakWidthEstimator makePeakWidthEstimator(QARN::InstrumentFamily family, int revision);

}  // namespace qarn::algorithm
