#pragma once

#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

namespace qarn::calibration {

/// Stateless helpers around transformations: calibration errors against reference masses, and the
/// index-bounds and HPC decorators inside a chain of decorators. Raw values are the detector's raw
/// values, references are masses (m/z). Obtained from createCalibrationUtilities.
///
/// The standard deviations never throw: a failing mass conversion (or no transformation) gives -1.
class ICalibrationUtilities {
public:
  /// (RawToMass(raw) - reference) / reference * 1e6 when the reference is greater than 0, else 0.
  /// The conversion's exceptions pass through; an empty transformation (with a reference greater
  /// than 0) throws std::invalid_argument.
  virtual double CalcErrorInPPM(ICalibrationTransformatorPtr transformer, double raw, double reference) const = 0;
  /// Clears `errors` and appends the error of each pair i < min(|raws|, |references|), in order.
  virtual void CalcErrorInPPM(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                              std::vector<double> const& references, std::vector<double>& errors) const = 0;

  /// sqrt(S / (n - 1)) with n = min(|raws|, |references|) and S the sum of (reference - mass)^2 over
  /// the n pairs; 0 for n < 2; -1 when the mass conversion throws.
  virtual double CalcStdDev(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                            std::vector<double> const& references) const = 0;
  /// The bias-corrected standard deviation of a fit with `parameters` fitted parameters:
  /// s * Gamma((n-1)/2) * sqrt((n-1)/2) / Gamma(n/2) with s = sqrt(S / (n - parameters)), S summed
  /// over the pairs whose reference is greater than 0 (the others still count in n). -1 when the
  /// mass conversion throws, n = 0, parameters >= n, or a gamma value overflows, has a pole (n = 1)
  /// or Gamma(n/2) is 0 (so also for more than 343 pairs, where Gamma(n/2) overflows).
  virtual double CalcStdDev(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                            std::vector<double> const& references, std::uint32_t parameters) const = 0;
  /// As CalcStdDev with the relative errors (reference - mass) / reference * 1e6, summed over the
  /// pairs whose reference is greater than 0 (the others still count in n).
  virtual double CalcStdDevInPPM(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                                 std::vector<double> const& references) const = 0;
  virtual double CalcStdDevInPPM(ICalibrationTransformatorPtr transformer, std::vector<double> const& raws,
                                 std::vector<double> const& references, std::uint32_t parameters) const = 0;

  /// A transformation with the index bounds [lower, upper]; the given transformation is not changed.
  /// When the chain holds an index-bounds checker, the result is a deep copy of the whole chain (the
  /// decorators outside the checker included) with the copy's checker set to the new bounds;
  /// otherwise a new checker over a deep copy of the transformation. Finding the checker walks the
  /// chain as GetIndexBoundsCheckingDecorator does and fails where that fails.
  virtual ICalibrationTransformatorPtr SetIndexBounds(ICalibrationTransformatorPtr transformer, int lower,
                                                      int upper) const = 0;
  /// When the chain holds an index-bounds checker: its bounds truncated toward zero and true, as the
  /// checker clamps integer indices (saturating at the int range; a NaN bound, which clamps nothing,
  /// gives the int range's end). Otherwise false, with both outputs unchanged.
  virtual bool GetIndexBounds(ICalibrationTransformatorPtr transformer, int& lower, int& upper) const = 0;
  virtual bool HasHPCCorrection(ICalibrationTransformatorPtr const& transformer) const = 0;
  /// The HPC decorator of the chain (the transformation itself or the first decoratee that is one,
  /// stepping through decorators by read access), sharing ownership with `transformer`; empty when
  /// there is none or `transformer` is empty.
  virtual boost::shared_ptr<ICalibrationTransformatorHPC const> GetHPCCorrectionDecorator(
      ICalibrationTransformatorPtr const& transformer) const = 0;

  virtual ~ICalibrationUtilities() = default;

  /// The index-bounds checker of the chain, found as the HPC decorator is but stepping by mutable
  /// access, so a read-only decorator (lookup table, linear correction) on the way throws
  /// std::logic_error "ConstDecoratorBase has no mutable decoratee.". It shares ownership with
  /// `transformer`; empty when there is none or `transformer` is empty.
  boost::shared_ptr<ICalibrationTransformatorIndexBoundsChecker> GetIndexBoundsCheckingDecorator(
      ICalibrationTransformatorPtr const& transformer) const;
};

using ICalibrationUtilitiesPtr = boost::shared_ptr<ICalibrationUtilities>;

/// A new calibration utilities object.
ICalibrationUtilitiesPtr createCalibrationUtilities();

}  // namespace qarn::calibration
