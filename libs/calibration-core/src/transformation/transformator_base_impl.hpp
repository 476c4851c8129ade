/*
 * Converts between mass, raw value and index, for single widths as well as whole vectors, using
 * constants the transformator owns. The constructor deep-copies the constants, lets the settings
 * policy adjust them and then loads them into the mass and index policies; a later change to a
 * record has to be followed by the matching refresh. The vector methods wrap an element formula in
 * a functor and pass it to a common driver. For one pairing of policies, index-to-mass conversion
 * first tries a vectorised batch and leaves to the driver whatever the batch did not convert.
 */
#pragma once

// Member definitions of the transformation template. Include this in the source file of a model and
// instantiate the template there explicitly:
//   template class Transformator<MyModel, MyMassRawPolicy, RILinear, ConstantsSettingNoAction>;

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/transformator_base.hpp>

#include "utilities/transformation_functors.hpp"
#include "utilities/quadratic_batch.hpp"

#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <type_traits>

namespace qarn::calibration::Transformation {

namespace detail {

/// A new shared deep copy of the record; an empty pointer throws std::invalid_argument.
template <class T>
boost::shared_ptr<T> cloneShared(boost::shared_ptr<T> const& record) {
  return boost::shared_ptr<T>(clone<T>(record).release());
}

/// The time-of-flight quadratic on a linear raw axis, whose D-index-to-mass conversion of a whole
/// vector has a vectorised form with the element formula's bits.
template <class MR, class RI>
inline constexpr bool kVectorisedDIndexToMass = std::is_same_v<MR, RMQuadratic<SquareRoot>> && std::is_same_v<RI, RILinear>;

// Collects the scalars the batch needs from both policies and the offset. The values are matched
// by position, so their order has to follow that of QuadraticDIndexToMass.
inline Functors::QuadraticDIndexToMass quadraticConstants(RMQuadratic<SquareRoot> const& massRaw, RILinear const& rawIndex,
                                                          double indexOffset) {
  return {indexOffset,        rawIndex.GetRawStep(), rawIndex.GetRawOrigin(),     massRaw.GetA0(),
          massRaw.GetA2(),    massRaw.GetSigma(),    massRaw.GetQuadraticB(),     massRaw.GetQuadraticDelta()};
}

}  // namespace detail

// Shorthand for the head of each member definition. Both macros are undefined again at the end, so
// they do not reach the including source file.
#define QARN_TRANSFORMATOR_TEMPLATE template <class TT, class MR, class RI, class CS>
#define QARN_TRANSFORMATOR Transformator<TT, MR, RI, CS>

// Functional and physical constants are required, since cloning an empty pointer throws; the mode
// info may be empty. Because the records are cloned first, adjustments by the settings policy do
// not touch the caller's objects.
QARN_TRANSFORMATOR_TEMPLATE
QARN_TRANSFORMATOR::Transformator(ICalibrationConstantsFunctionalPtr const& functional,
                                  ICalibrationConstantsPhysicalPtr const& physical, double indexOffset,
                                  IMeasurementModeInfoPtr const& measurementModeInfo)
    : functional_(detail::cloneShared(functional)), physical_(detail::cloneShared(physical)) {
  // The settings policy has to run before the two refreshes, because it may alter the records that
  // the mass and index policies then read.
  constantsSetting_.Apply(functional_, physical_);
  massRaw_.UpdateFunctionalConstants(functional_);
  UpdatePhysicalConstants();
  if (measurementModeInfo) measurementModeInfo_ = detail::cloneShared(measurementModeInfo);
  indexOffset_ = indexOffset;
}

QARN_TRANSFORMATOR_TEMPLATE
int QARN_TRANSFORMATOR::GetStrategyID() const { return functional_->GetStrategyID(); }

// Returns a deep copy, so editing the result does not change this transformator. The empty case is
// handled first because cloneShared throws on an empty pointer.
QARN_TRANSFORMATOR_TEMPLATE
ICalibrationConstantsFunctionalPtr QARN_TRANSFORMATOR::GetFunctionalConstants() const {
  if (!functional_) return {};
  return detail::cloneShared(functional_);
}

QARN_TRANSFORMATOR_TEMPLATE
ICalibrationConstantsPhysicalPtr QARN_TRANSFORMATOR::GetPhysicalConstants() const {
  if (!physical_) return {};
  return detail::cloneShared(physical_);
}

QARN_TRANSFORMATOR_TEMPLATE
IMeasurementModeInfoPtr QARN_TRANSFORMATOR::GetMeasurementModeInfo() const {
  if (!measurementModeInfo_) return {};
  return detail::cloneShared(measurementModeInfo_);
}

// Stores a deep copy, so later edits to the caller's object have no effect here. An empty pointer
// clears the stored info instead of reaching cloneShared, which would throw.
QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::SetMeasurementModeInfo(IMeasurementModeInfoPtr const& info) {
  if (info) {
    measurementModeInfo_ = detail::cloneShared(info);
  } else {
    measurementModeInfo_.reset();
  }
}

QARN_TRANSFORMATOR_TEMPLATE
int QARN_TRANSFORMATOR::GetCalibMode() const { return functional_->GetCalibMode(); }

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::SetCalibMode(int const& calibMode) { functional_->SetCalibMode(calibMode); }

// The other object must be a TT with equal functional and physical constants; index offset and
// measurement mode info are not compared. A type mismatch returns false, whereas a TT whose
// getters return null constants throws std::logic_error.
QARN_TRANSFORMATOR_TEMPLATE
bool QARN_TRANSFORMATOR::Equals(ICalibrationTransformator const& other) const {
  if (rememberedCast<TT const*>(&other) == nullptr) return false;
  ICalibrationConstantsFunctionalPtr const functional = other.GetFunctionalConstants();
  if (!functional) BOOST_THROW_EXCEPTION(std::logic_error("The 'other' transformator has null functional constants."));
  if (!functional->Equals(GetFunctionalConstants())) return false;
  ICalibrationConstantsPhysicalPtr const physical = other.GetPhysicalConstants();
  if (!physical) BOOST_THROW_EXCEPTION(std::logic_error("The 'other' transformator has null physical constants."));
  return physical->Equals(GetPhysicalConstants());
}

// Moves the index offset into the constants. The offset is then set to zero so that it is not
// counted a second time, and the index policy is refreshed because the physical record has
// changed.
QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::AssimilateIndexOffset() {
  double const offset = indexOffset_;
  if (physical_) physical_->AssimilateIndexOffset(offset);
  if (functional_) functional_->AssimilateIndexOffset(offset);
  indexOffset_ = 0.0;
  UpdatePhysicalConstants();
}

// The physical record does the adapting; rawIndex_ must be refreshed afterwards or conversions
// would go on with the earlier values.
QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::AdaptRawIndexTransform(double raw, double rawSecond) {
  physical_->AdaptRawIndexTransform(raw, rawSecond);
  UpdatePhysicalConstants();
}

// Loads the current physical record into the index policy. Call it after each change to physical_.
QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::UpdatePhysicalConstants() { rawIndex_.UpdatePhysicalConstants(physical_); }

// Repeats the constructor's sequence on the records already held: settings policy first, then the
// mass policy, then the index policy.
QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::ReapplyConstants() {
  constantsSetting_.Apply(functional_, physical_);
  massRaw_.UpdateFunctionalConstants(functional_);
  UpdatePhysicalConstants();
}

// Centres a window of indexWidth on the index of the given mass and returns the mass distance
// between its ends. The absolute value keeps the width positive even if mass falls as the index
// rises.
QARN_TRANSFORMATOR_TEMPLATE
double QARN_TRANSFORMATOR::IndexWidthToMass(double mass, double indexWidth) const {
  double const d = MassToDIndex(mass);
  double const h = indexWidth * 0.5;
  double lo = d - h;
  double hi = h + d;
  // A window reaching below index 0 is shifted up, not cut, so it keeps its width. With d = 3 and
  // width 10 the ends are -2 and 8; hi becomes 8 + 2 = 10 and lo becomes 0.
  if (lo < 0) {
    hi = hi - lo;
    lo = 0;
  }
  return std::fabs(DIndexToMass(hi) - DIndexToMass(lo));
}

// Counterpart of IndexWidthToMass: the window is centred on the mass, and its two ends are
// converted to indices and subtracted.
QARN_TRANSFORMATOR_TEMPLATE
double QARN_TRANSFORMATOR::MassWidthToIndex(double mass, double massWidth) const {
  double const h = 0.5 * massWidth;
  double lo = mass - h;
  double hi;
  double const m0 = IndexToMass(0);
  // The mass at index 0 is the lower limit, and a window starting at or below it is moved to begin
  // there with its full width. With m0 = 100, mass 101 and width 4, the ends 99 and 103 become 100
  // and 104.
  if (m0 >= lo) {
    lo = m0;
    hi = m0 + massWidth;
  } else {
    hi = mass + h;
  }
  return std::fabs(MassToDIndex(hi) - MassToDIndex(lo));
}

// Vector and range forms: each hands the element formula of this template to a driver.

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::MassToRaw(std::vector<double> const& masses, std::vector<double>& raws) const {
  // The driver may run in parallel, so the element formula behind the functor must only read the
  // state of this object.
  Functors::BatchTransformation(Functors::MassRawTransformFunctor<Transformator>(*this), masses, raws);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::MassToRaw(std::vector<double>& values) const {
  Functors::BatchTransformation(Functors::MassRawTransformFunctor<Transformator>(*this), values);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::RawToMass(std::vector<double> const& raws, std::vector<double>& masses) const {
  Functors::BatchTransformation(Functors::RawMassTransformFunctor<Transformator>(*this), raws, masses);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::RawToMass(std::vector<double>& values) const {
  Functors::BatchTransformation(Functors::RawMassTransformFunctor<Transformator>(*this), values);
}

// Masses are doubles and indices are ints, so the result needs its own vector and there is no
// in-place form.
QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const {
  Functors::BatchTransformation(Functors::MassIndexTransformFunctor<Transformator>(*this), masses, indices);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const {
  Functors::BatchTransformation(Functors::MassDIndexTransformFunctor<Transformator>(*this), masses, dIndices);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::MassToDIndex(std::vector<double>& values) const {
  Functors::BatchTransformation(Functors::MassDIndexTransformFunctor<Transformator>(*this), values);
}

// Where the driver would convert in the calling thread, the time-of-flight quadratic converts the
// vector eight elements at a time (same bits); from the first group holding an element without a
// mass the driver goes on, element by element, and fails as it always does.
QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const {
  // Number of leading elements that already hold masses; the driver starts at this position.
  std::size_t converted = 0;
  // The constexpr test is needed for more than speed: quadraticConstants accepts only this pair of
  // policies, so the call would not compile for others.
  if constexpr (detail::kVectorisedDIndexToMass<MR, RI>) {
    std::size_t const n = dIndices.size();
    if (n != 0 && Functors::detail::driverRunsSerially(n)) {
      // The batch writes through a raw pointer, so the destination must have its full size
      // beforehand.
      masses.resize(n);
      converted = Functors::quadraticDIndexToMassBatch(detail::quadraticConstants(massRaw_, rawIndex_, indexOffset_),
                                                       dIndices.data(), masses.data(), n);
      if (converted == n) return;
    }
  }
  // Suppose 24 elements with the first one lacking a mass at position 10. The batch stops after
  // the first group of eight and returns 8; the driver then converts 8 and 9 and fails at 10.
  Functors::BatchTransformation(Functors::DIndexMassTransformFunctor<Transformator>(*this), dIndices, masses, converted);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::DIndexToMass(std::vector<double>& values) const {
  std::size_t converted = 0;
  if constexpr (detail::kVectorisedDIndexToMass<MR, RI>) {
    if (!values.empty() && Functors::detail::driverRunsSerially(values.size())) {
      // Source and destination are the same memory, so the count returned is essential: starting
      // the driver at 0 again would treat finished masses as indices and convert them twice.
      converted = Functors::quadraticDIndexToMassBatch(detail::quadraticConstants(massRaw_, rawIndex_, indexOffset_),
                                                       values.data(), values.data(), values.size());
      if (converted == values.size()) return;
    }
  }
  Functors::BatchTransformation(Functors::DIndexMassTransformFunctor<Transformator>(*this), values, converted);
}

// As the in-place form; the vector conversion of the time-of-flight quadratic compares each mass
// with the one before it as it goes. The element path (no vector unit, a parallel driver, a group
// holding an element without a mass) does not look.
QARN_TRANSFORMATOR_TEMPLATE
ICalibrationTransformator::MassOrder QARN_TRANSFORMATOR::DIndexToMassInOrder(std::vector<double>& values) const {
  std::size_t converted = 0;
  if constexpr (detail::kVectorisedDIndexToMass<MR, RI>) {
    if (!values.empty() && Functors::detail::driverRunsSerially(values.size())) {
      bool ascending = false;
      converted = Functors::quadraticDIndexToMassBatchInOrder(
          detail::quadraticConstants(massRaw_, rawIndex_, indexOffset_), values.data(), values.size(), ascending);
      // The order is reported only when the batch covered the whole vector, since a check that
      // stopped early says nothing about the rest.
      if (converted == values.size()) return ascending ? MassOrder::Ascending : MassOrder::NotAscending;
    }
  }
  // Finishes the remaining elements, or does all of them if the batch did not run. An empty vector
  // also ends here and yields Unchecked.
  Functors::BatchTransformation(Functors::DIndexMassTransformFunctor<Transformator>(*this), values, converted);
  return MassOrder::Unchecked;
}

// As the in-place form on a copy; the vector conversion of the time-of-flight quadratic writes
// the masses straight into the destination instead of copying first. When it stops at a group
// holding an element without a mass, the rest of the copy is made and the driver goes on in place
// from there, as the in-place form does.
QARN_TRANSFORMATOR_TEMPLATE
ICalibrationTransformator::MassOrder QARN_TRANSFORMATOR::DIndexToMassInOrder(std::vector<double> const& dIndices,
                                                                           std::vector<double>& masses) const {
  if constexpr (detail::kVectorisedDIndexToMass<MR, RI>) {
    std::size_t const n = dIndices.size();
    // The same vector passed twice is excluded, because the tail copy below would then copy a
    // range onto itself. That case goes to the in-place form at the end.
    if (n != 0 && &dIndices != &masses && Functors::detail::driverRunsSerially(n)) {
      masses.resize(n);
      bool ascending = false;
      std::size_t const converted = Functors::quadraticDIndexToMassBatchInOrder(
          detail::quadraticConstants(massRaw_, rawIndex_, indexOffset_), dIndices.data(), masses.data(), n, ascending);
      if (converted == n) return ascending ? MassOrder::Ascending : MassOrder::NotAscending;
      // Up to converted the destination holds masses; the in-place driver expects indices after
      // that. With n = 24 and converted = 8, elements 8 to 23 are copied from the source and then
      // converted where they stand.
      std::copy(dIndices.begin() + static_cast<std::ptrdiff_t>(converted), dIndices.end(),
                masses.begin() + static_cast<std::ptrdiff_t>(converted));
      Functors::BatchTransformation(Functors::DIndexMassTransformFunctor<Transformator>(*this), masses, converted);
      return MassOrder::Unchecked;
    }
  }
  // The in-place form makes its own choice between batch and driver, so a vector passed as both
  // arguments can still get an order result.
  masses = dIndices;
  return DIndexToMassInOrder(masses);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const {
  Functors::BatchTransformation(Functors::IndexMassTransformFunctor<Transformator>(*this), indices, masses);
}

// Takes the two ends of an index range, so the caller need not build a vector of consecutive
// indices.
QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::IndexToMass(int first, int last, std::vector<double>& masses) const {
  Functors::RangeTransformation(Functors::IndexMassTransformFunctor<Transformator>(*this), first, last, masses);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::IndexToRaw(std::vector<int> const& indices, std::vector<double>& raws) const {
  Functors::BatchTransformation(Functors::IndexRawTransformFunctor<Transformator>(*this), indices, raws);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::DIndexToRaw(std::vector<double> const& dIndices, std::vector<double>& raws) const {
  Functors::BatchTransformation(Functors::DIndexRawTransformFunctor<Transformator>(*this), dIndices, raws);
}

// Overwrites each index with its raw value; a caller who still needs the indices should use the
// two-vector form.
QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::DIndexToRaw(std::vector<double>& values) const {
  Functors::BatchTransformation(Functors::DIndexRawTransformFunctor<Transformator>(*this), values);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::RawToIndex(std::vector<double> const& raws, std::vector<int>& indices) const {
  Functors::BatchTransformation(Functors::RawIndexTransformFunctor<Transformator>(*this), raws, indices);
}

QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::RawToDIndex(std::vector<double> const& raws, std::vector<double>& dIndices) const {
  Functors::BatchTransformation(Functors::RawDIndexTransformFunctor<Transformator>(*this), raws, dIndices);
}

// The reverse of the in-place DIndexToRaw, with the same loss of the input values.
QARN_TRANSFORMATOR_TEMPLATE
void QARN_TRANSFORMATOR::RawToDIndex(std::vector<double>& values) const {
  Functors::BatchTransformation(Functors::RawDIndexTransformFunctor<Transformator>(*this), values);
}

#undef QARN_TRANSFORMATOR
#undef QARN_TRANSFORMATOR_TEMPLATE

}  // namespace qarn::calibration::Transformation
