#pragma once

#include <calibration-core/transformation/decorators/decorator.hpp>
#include <calibration-core/transformation/decorators/throwing_setters.hpp>

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qarn::calibration::Transformation {

/// The masses of the indices 0..L of one transformation, read with linear interpolation. Copies
/// share the table and the transformation; the table is never written after construction.
class Interpolator {
public:
  /// Takes the masses of indices 0..lastIndex (lastIndex + 1 values) from the range form of
  /// `fallback`'s IndexToMass; its errors pass through.
  Interpolator(ICalibrationTransformatorConstPtr fallback, int lastIndex);

  /// For 0 <= d < L: the interpolation between table[int(d)] and the next entry. Everywhere else
  /// (below 0, at or beyond L, NaN) the exact DIndexToMass of the fallback, so the last index itself
  /// is computed exactly.
  double operator()(double dIndex) const {
    if (dIndex >= 0.0 && dIndex < upper_) {
      int const i = static_cast<int>(dIndex);  // 0 <= d < L < 2^31
      double const f = dIndex - i;
      return (1.0 - f) * table_[i] + f * table_[i + 1];
    }
    return fallback_->DIndexToMass(dIndex);
  }

  ICalibrationTransformatorConstPtr const& fallback() const { return fallback_; }
  /// L, the last index of the table.
  double upper() const { return upper_; }
  /// The L + 1 masses.
  double const* table() const { return table_.get(); }

private:
  ICalibrationTransformatorConstPtr fallback_;
  double upper_;
  boost::shared_array<double> table_;
};

/// A read-only decorator that answers index-to-mass from a lookup table of its decoratee over the
/// indices 0..L: DIndexToMass through the Interpolator, the range form IndexToMass(first, last) by
/// copying table entries (exact values outside the table). IndexToMass of single indices and
/// index lists, every mass-to-index and raw conversion and the getters stay exact (the
/// decoratee's), so do the mass ranges and the serialisation. The mutating operations throw
/// "This transformator is not mutable.", and IndexWidthToMass and Equals are not offered
/// (std::logic_error). Copies share the decoratee and the table.
class LookupTableOptimizedTransformator : public virtual ICalibrationTransformator,
                                          public ConstDecorator,
                                          public ConstMethodsForwarder,
                                          public SerializationForwarder,
                                          public ThrowingSetters {
public:
  using ConstDecorator::GetInternalTransformator;
  using ConstMethodsForwarder::IndexToMass;

  /// `exact` is shared (an empty pointer throws std::invalid_argument "Decorator needs non-null
  /// decoratee."); the table covers indices 0..lastIndex.
  LookupTableOptimizedTransformator(ICalibrationTransformatorConstPtr exact, int lastIndex);
  LookupTableOptimizedTransformator(LookupTableOptimizedTransformator const&) = default;

  std::unique_ptr<ICloneable> Clone() const override;
  /// Throws std::logic_error "Equals is not implemented.".
  bool Equals(ICalibrationTransformator const& other) const override;
  /// "LookupTableOptimizedTransformator[ " + the decoratee's description + " ]".
  std::string ToString() const override;
  std::pair<double, double> monotonicMassRange(double massInside) const override;
  std::pair<double, double> usableMassRange(double massInside, double acceptableError) const override;
  /// Throws std::logic_error "IndexWidthToMass is not implemented.".
  double IndexWidthToMass(double mass, double indexWidth) const override;
  double DIndexToMass(double dIndex) const override { return interpolator_(dIndex); }
  void DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const override;
  void DIndexToMass(std::vector<double>& values) const override;
  /// last < first throws std::invalid_argument "Expect 'last' >= 'first'.", last = 2147483647
  /// "index 'last' is too large."; more than 2^31 - 1 values are refused (ElementCountOverflow).
  /// Indices below 0 and above L come from the decoratee's IndexToMass, the rest from the table.
  void IndexToMass(int first, int last, std::vector<double>& masses) const override;

  /// A copy sharing the table.
  Interpolator GetInterpolator() const { return interpolator_; }

private:
  Interpolator interpolator_;
};

}  // namespace qarn::calibration::Transformation

namespace qarn::calibration {

/// A lookup-table transformation over `transformator` covering indices 0..numIndexPoints - 1.
/// numIndexPoints = 0 throws std::invalid_argument "num_index_points needs to be > 0.";
/// numIndexPoints - 1 above 2147483647 throws boost::numeric::positive_overflow.
std::unique_ptr<ICalibrationTransformator> enableLookupTableOptimization(ICalibrationTransformatorConstPtr transformator,
                                                                         std::size_t numIndexPoints);

}  // namespace qarn::calibration
