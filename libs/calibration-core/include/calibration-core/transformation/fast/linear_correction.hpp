#pragma once

#include <calibration-core/transformation/decorators/decorator.hpp>
#include <calibration-core/transformation/decorators/throwing_setters.hpp>
#include <calibration-core/transformation/fast/lookup_table_optimization.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration {

/// The linear map from a target's index axis onto a base's: base D-index = a + (b + 1) * target
/// D-index; `rms` is the root-mean-square residual of the fit in index units.
struct DeterminedLinearCorrection {
  double a = 0.0;
  double b = 0.0;
  double rms = 0.0;
};

}  // namespace qarn::calibration

namespace qarn::calibration::Transformation {

/// Target D-index t to m/z through a base's lookup table: Interpolator(a + (b + 1) t).
class LookupTableIndexToMzFunctor {
public:
  LookupTableIndexToMzFunctor(Interpolator interpolator, double a, double bPlusOne)
      : interpolator_(std::move(interpolator)), a_(a), bPlusOne_(bPlusOne) {}
  double operator()(double t) const { return interpolator_(a_ + bPlusOne_ * t); }

private:
  Interpolator interpolator_;
  double a_;
  double bPlusOne_;
};

/// Target D-index t to m/z through any base: base.DIndexToMass(a + (b + 1) t).
class GenericIndexToMzFunctor {
public:
  GenericIndexToMzFunctor(ICalibrationTransformatorConstPtr base, double a, double bPlusOne)
      : base_(std::move(base)), a_(a), bPlusOne_(bPlusOne) {}
  double operator()(double t) const { return base_->DIndexToMass(a_ + bPlusOne_ * t); }

private:
  ICalibrationTransformatorConstPtr base_;
  double a_;
  double bPlusOne_;
};

/// A read-only decorator over a target whose index-to-mass answers come from the functor
/// (DIndexToMass, IndexToMass of an index, a list and a range, each index taken as a D-index);
/// every other question (mass to index, raw values, constants, serialisation) goes to the exact
/// target. The mutating operations throw "This transformator is not mutable."; IndexWidthToMass,
/// Equals and the mass ranges are not offered. Copies share the target and the functor's table or
/// base.
template <class IndexToMzFunctor>
class LinearCorrectionTransformator : public virtual ICalibrationTransformator,
                                      public ConstDecorator,
                                      public ConstMethodsForwarder,
                                      public SerializationForwarder,
                                      public ThrowingSetters {
public:
  using ConstDecorator::GetInternalTransformator;

  /// An empty target throws std::invalid_argument "Decorator needs non-null decoratee."; a target
  /// with an index offset other than 0 (NaN included) "Target transformator needs to have index
  /// offset = 0.".
  LinearCorrectionTransformator(ICalibrationTransformatorConstPtr target, IndexToMzFunctor functor, std::string description);
  LinearCorrectionTransformator(LinearCorrectionTransformator const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;
  /// Throws std::logic_error "Equals is not implemented.".
  bool Equals(ICalibrationTransformator const& other) const override;
  /// "LinearCorrectionTransformator[\n Target=<target> Transform=<description>\n ]".
  std::string ToString() const override;
  /// Throws std::logic_error "IndexWidthToMass is not implemented.".
  double IndexWidthToMass(double mass, double indexWidth) const override;
  double DIndexToMass(double dIndex) const override { return functor_(dIndex); }
  void DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const override;
  void DIndexToMass(std::vector<double>& values) const override;
  void IndexToMass(int first, int last, std::vector<double>& masses) const override;
  double IndexToMass(int index) const override { return functor_(static_cast<double>(index)); }
  void IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const override;

  std::string const& description() const { return description_; }

private:
  IndexToMzFunctor functor_;
  std::string description_;
};

extern template class LinearCorrectionTransformator<LookupTableIndexToMzFunctor>;
extern template class LinearCorrectionTransformator<GenericIndexToMzFunctor>;

}  // namespace qarn::calibration::Transformation

namespace qarn::calibration {

/// Fits the linear map from the target's index axis onto the base's over ten masses
/// mzFrom + i (mzTo - mzFrom) / 10, i = 0..9: x = target.MassToDIndex(m), y = base.MassToDIndex(m) - x,
/// y = a + b x by least squares. A degenerate fit (all x equal) throws std::invalid_argument
/// "something must be wrong with the transformators or m/z range".
DeterminedLinearCorrection determineLinearCorrection(ICalibrationTransformator const& base,
                                                     ICalibrationTransformator const& target, double mzFrom, double mzTo);

/// The target with its index-to-mass answers taken from the base at a + (b + 1) t: through the
/// base's table when the base is a LookupTableOptimizedTransformator ("LUT-optimized"), through the
/// base's DIndexToMass otherwise ("Generic"). Checks in order, each std::invalid_argument: an empty
/// base ("Need non-null base transformator."); a base index offset other than 0 ("Base
/// transformator needs to have index offset = 0."); b + 1 <= 0 ("The value 'b + 1.0' (here <b + 1>)
/// needs to be > 0 to preserve monotonicity."); b + 1 infinite or NaN ("The value 'b + 1.0' (here
/// <b + 1>) needs to be finite."); a infinite or NaN ("The value 'a' (here <a>) needs to be
/// finite."); then the target's checks (LinearCorrectionTransformator).
std::unique_ptr<ICalibrationTransformator> linearCorrectionApproximation(ICalibrationTransformatorConstPtr base,
                                                                         ICalibrationTransformatorConstPtr target, double a,
                                                                         double b);

}  // namespace qarn::calibration
