/*
 * Implements the transformator interface once for the ZELT models. The model D supplies only the
 * step between mass and raw value, through massToRawElement() and rawToMassElement(); the step
 * between raw value and index belongs to the base transformator. A conversion from mass to index
 * chains the two, model first and base second, and the way back runs in the opposite order. The
 * layer owns a deep copy of the base, so a forwarded change such as a new index offset acts on
 * that copy and not on the transformator passed in.
 */
#pragma once

// Member definitions of the ZELT transformation layer; include in a ZELT model's source file and
// instantiate ZeltTransformator<Model> explicitly there.

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/sample_index.hpp>
#include <calibration-core/transformation/zelt/zelt_transformator.hpp>

#include "utilities/transformation_functors.hpp"

#include <cmath>
#include <cstdint>
#include <numeric>

namespace qarn::calibration::Transformation {

namespace detail {

// Must stay inline, since several model sources include this header and would otherwise each
// define the function.
inline ICalibrationTransformatorPtr deepCopyOfBase(ICalibrationTransformatorPtr const& base) {
  return ICalibrationTransformatorPtr(clone(base).release());
}

}  // namespace detail

// Only the base is set up here. derived() must not be used in this constructor, because the
// members of D do not exist yet.
template <class D>
ZeltTransformator<D>::ZeltTransformator(ICalibrationTransformatorPtr const& base) : base_(detail::deepCopyOfBase(base)) {}

// Cloning gives each copy its own base, so an index offset set on one transformator does not show
// up in the other.
template <class D>
ZeltTransformator<D>::ZeltTransformator(ZeltTransformator const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationTransformatorZELT(),
      ICalibrationSerializationTransformators(),
      base_(detail::deepCopyOfBase(other.base_)) {}

template <class D>
double ZeltTransformator<D>::GetIndexOffset() const {
  return base_->GetIndexOffset();
}
template <class D>
void ZeltTransformator<D>::SetIndexOffset(double indexOffset) {
  base_->SetIndexOffset(indexOffset);
}
template <class D>
void ZeltTransformator<D>::AssimilateIndexOffset() {
  base_->AssimilateIndexOffset();
}
template <class D>
void ZeltTransformator<D>::AdaptRawIndexTransform(double raw, double rawSecond) {
  base_->AdaptRawIndexTransform(raw, rawSecond);
}
template <class D>
ICalibrationConstantsFunctionalPtr ZeltTransformator<D>::GetFunctionalConstants() const {
  return base_->GetFunctionalConstants();
}
template <class D>
ICalibrationConstantsPhysicalPtr ZeltTransformator<D>::GetPhysicalConstants() const {
  return base_->GetPhysicalConstants();
}

// The model's own conversions: the element formulas of Derived.

template <class D>
double ZeltTransformator<D>::MassToRaw(double mass) const {
  return derived().massToRawElement(mass);
}
template <class D>
void ZeltTransformator<D>::MassToRaw(std::vector<double> const& masses, std::vector<double>& raws) const {
  Functors::BatchTransformation(Functors::MassRawTransformFunctor<D>(derived()), masses, raws);
}
template <class D>
void ZeltTransformator<D>::MassToRaw(std::vector<double>& values) const {
  Functors::BatchTransformation(Functors::MassRawTransformFunctor<D>(derived()), values);
}
template <class D>
double ZeltTransformator<D>::RawToMass(double raw) const {
  return derived().rawToMassElement(raw);
}
template <class D>
void ZeltTransformator<D>::RawToMass(std::vector<double> const& raws, std::vector<double>& masses) const {
  Functors::BatchTransformation(Functors::RawMassTransformFunctor<D>(derived()), raws, masses);
}
template <class D>
void ZeltTransformator<D>::RawToMass(std::vector<double>& values) const {
  Functors::BatchTransformation(Functors::RawMassTransformFunctor<D>(derived()), values);
}

// Compositions with the base.

template <class D>
double ZeltTransformator<D>::MassToDIndex(double mass) const {
  return base_->RawToDIndex(derived().massToRawElement(mass));
}
template <class D>
int ZeltTransformator<D>::MassToIndex(double mass) const {
  // Rounds through dIndexToSampleIndex(), whereas the vector overload below leaves it to the
  // base's RawToIndex(); a change to the rounding has to consider both.
  return dIndexToSampleIndex(MassToDIndex(mass));
}
template <class D>
void ZeltTransformator<D>::MassToIndex(std::vector<double> const& masses, std::vector<int>& indices) const {
  std::vector<double> raws;
  MassToRaw(masses, raws);
  base_->RawToIndex(raws, indices);
}
template <class D>
void ZeltTransformator<D>::MassToDIndex(std::vector<double> const& masses, std::vector<double>& dIndices) const {
  // With one vector as both input and output, the in-place overload does the work. Otherwise the
  // raw values go to a local vector, and dIndices is not touched before every mass has been
  // converted.
  if (&masses == &dIndices) {
    MassToDIndex(dIndices);
    return;
  }
  std::vector<double> raws;
  MassToRaw(masses, raws);
  base_->RawToDIndex(raws, dIndices);
}
template <class D>
void ZeltTransformator<D>::MassToDIndex(std::vector<double>& values) const {
  MassToRaw(values);
  base_->RawToDIndex(values);
}
template <class D>
double ZeltTransformator<D>::DIndexToMass(double dIndex) const {
  return derived().rawToMassElement(base_->DIndexToRaw(dIndex));
}
template <class D>
void ZeltTransformator<D>::DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const {
  // The output vector holds the raw values between the two steps, which saves a temporary one.
  base_->DIndexToRaw(dIndices, masses);
  RawToMass(masses);
}
template <class D>
void ZeltTransformator<D>::DIndexToMass(std::vector<double>& values) const {
  base_->DIndexToRaw(values);
  RawToMass(values);
}
template <class D>
double ZeltTransformator<D>::IndexToMass(int index) const {
  return DIndexToMass(static_cast<double>(index));
}
template <class D>
void ZeltTransformator<D>::IndexToMass(std::vector<int> const& indices, std::vector<double>& masses) const {
  base_->IndexToRaw(indices, masses);
  RawToMass(masses);
}
template <class D>
void ZeltTransformator<D>::IndexToMass(int first, int last, std::vector<double>& masses) const {
  // Both ends belong to the range, so equal ends give one mass and only a smaller last is an
  // error.
  if (last < first) Functors::detail::throwRangeInvalid(first, last);
  // The difference is taken in 64 bits because it can exceed an int: from -2000000000 to
  // 2000000000 there are 4000000001 elements. Indices 3 to 5 give 3.
  std::int32_t const n = Functors::detail::checkedElementCount(static_cast<std::uint64_t>(static_cast<std::int64_t>(last) - first + 1));
  std::vector<int> indices(static_cast<std::size_t>(n));
  std::iota(indices.begin(), indices.end(), first);
  std::vector<double> raws;
  // The base converts the whole range in one call beforehand, which leaves only the model's
  // formula for the loop below.
  base_->IndexToRaw(indices, raws);
  D const& model = derived();
  Functors::RangeTransformation(
      [&model, &raws, first](std::int32_t index) {
        // The functor receives the index itself, not the position: with first = 3, index 5 reads
        // raws[2]. The 64-bit difference keeps a negative first from overflowing.
        return model.rawToMassElement(raws[static_cast<std::size_t>(static_cast<std::int64_t>(index) - first)]);
      },
      first, last, masses);
}

template <class D>
double ZeltTransformator<D>::IndexWidthToMass(double mass, double indexWidth) const {
  double const d = MassToDIndex(mass);
  double lo = d - indexWidth / 2;
  double hi = d + indexWidth / 2;
  // A window that begins before index 0 is shifted, not cut, so it keeps its width: centre 2 and
  // width 10 give -3 to 7, which becomes 0 to 10.
  if (lo < 0) {
    hi = hi - lo;
    lo = 0;
  }
  // The absolute value keeps the width positive even where the mass falls with the index.
  return std::fabs(DIndexToMass(hi) - DIndexToMass(lo));
}

// Counterpart of IndexWidthToMass(): the window is laid around the mass, and the distance between
// its ends is measured in fractional indices.
template <class D>
double ZeltTransformator<D>::MassWidthToIndex(double mass, double massWidth) const {
  double lo = mass - massWidth / 2;
  double hi;
  double const m0 = IndexToMass(0);
  // The mass at index 0 is the lower limit, and a window reaching below it is shifted up with its
  // width kept. With m0 = 100, mass 102 and width 10, the window 97 to 107 becomes 100 to 110. If
  // lo equals m0, both branches give the same window.
  if (m0 >= lo) {
    lo = m0;
    hi = m0 + massWidth;
  } else {
    hi = mass + massWidth / 2;
  }
  return std::fabs(MassToDIndex(hi) - MassToDIndex(lo));
}

// Index and raw arithmetic: the base's.

template <class D>
double ZeltTransformator<D>::IndexToRaw(int index) const {
  // Raw values here are those of the base, without the model's time correction; the models apply
  // that inside their own element formulas.
  return base_->IndexToRaw(index);
}
template <class D>
void ZeltTransformator<D>::IndexToRaw(std::vector<int> const& indices, std::vector<double>& raws) const {
  base_->IndexToRaw(indices, raws);
}
template <class D>
double ZeltTransformator<D>::DIndexToRaw(double dIndex) const {
  return base_->DIndexToRaw(dIndex);
}
template <class D>
void ZeltTransformator<D>::DIndexToRaw(std::vector<double> const& dIndices, std::vector<double>& raws) const {
  base_->DIndexToRaw(dIndices, raws);
}
template <class D>
void ZeltTransformator<D>::DIndexToRaw(std::vector<double>& values) const {
  base_->DIndexToRaw(values);
}
template <class D>
int ZeltTransformator<D>::RawToIndex(double raw) const {
  return base_->RawToIndex(raw);
}
template <class D>
void ZeltTransformator<D>::RawToIndex(std::vector<double> const& raws, std::vector<int>& indices) const {
  base_->RawToIndex(raws, indices);
}
template <class D>
double ZeltTransformator<D>::RawToDIndex(double raw) const {
  return base_->RawToDIndex(raw);
}
template <class D>
void ZeltTransformator<D>::RawToDIndex(std::vector<double> const& raws, std::vector<double>& dIndices) const {
  base_->RawToDIndex(raws, dIndices);
}
template <class D>
void ZeltTransformator<D>::RawToDIndex(std::vector<double>& values) const {
  base_->RawToDIndex(values);
}

}  // namespace qarn::calibration::Transformation
