#pragma once

// The vector drivers of the calibration models: they apply a transform functor to every element of
// a vector or to a range of sample indices, serially or in one OpenMP parallel loop.
//
// - In place: parallel when not already inside a parallel region and at least 100 elements.
// - In place and range: where the parallel loop would run on a team of one thread (one OpenMP
//   thread allowed), the same loop runs serially without opening a parallel region, whose set-up
//   costs more than converting a scan's peaks; results and failure reports are those of the
//   parallel loop on one thread.
// - Source/destination: the destination is resized to the source's length; parallel when not
//   nested, at least 100 elements and more than one OpenMP thread allowed.
// - Range first..last: last < first throws std::invalid_argument. Parallel (destination resized to
//   the count) when not nested and at least 8 indices; otherwise the destination is emptied,
//   reserved once and appended to.
// - Every form refuses more than 2^31 - 1 elements (the parallel loop counts with a signed 32-bit
//   integer) with ElementCountOverflow before it touches anything.
// - Serially an element's exception reaches the caller unchanged. In the parallel loop a failing
//   element stops its thread's further work; after the region std::runtime_error "Transformation
//   failed, most likely due to bad calibration constants." is thrown. Nothing escapes the region.
//   Either way elements converted before the failure keep their new values, the rest their old.
//
// The functors hold a pointer to the model and call its element formulas directly: no virtual call
// and no allocation per element. The drivers are generic over the container so long as it offers
// size, empty, operator[], resize (and clear, reserve and push_back for the serial range).

#include <boost/numeric/conversion/converter_policies.hpp>

#include <omp.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace qarn::calibration::Functors {

/// More elements than one call converts (2^31 - 1). Derives from Boost's positive overflow, which
/// the element-count conversion of the parallel loop reports, with a message that names the count.
class ElementCountOverflow : public boost::numeric::positive_overflow {
public:
  explicit ElementCountOverflow(std::uint64_t count);
  char const* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

namespace detail {

[[noreturn]] void throwElementCountOverflow(std::uint64_t count);
[[noreturn]] void throwTransformationFailed();
[[noreturn]] void throwRangeInvalid(std::int32_t first, std::int32_t last);

constexpr std::size_t kMinParallelElements = 100;
constexpr std::int64_t kMinParallelRange = 8;

inline std::int32_t checkedElementCount(std::uint64_t count) {
  if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) throwElementCountOverflow(count);
  return static_cast<std::int32_t>(count);
}

/// True when the vector drivers convert `n` elements in the calling thread: inside a parallel
/// region, below the parallel threshold or with one OpenMP thread allowed (and `n` within the
/// element-count limit, so that the drivers' refusal stays theirs).
inline bool driverRunsSerially(std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  return n < kMinParallelElements || omp_in_parallel() || omp_get_max_threads() == 1;
}

/// op(k) for k in [first, n) in one parallel region with guided scheduling. A thread whose element
/// throws converts nothing further; after the region the failure is reported once.
template <class Op>
void parallelLoop(std::int32_t first, std::int32_t n, Op const& op) {
  int failed = 0;
#pragma omp parallel
  {
    bool threadFailed = false;
#pragma omp for schedule(nonmonotonic : guided, 1)
    for (std::int32_t k = first; k < n; ++k) {
      if (threadFailed) continue;
      try {
        op(k);
      } catch (...) {
        threadFailed = true;
      }
    }
    if (threadFailed) {
#pragma omp atomic update
      failed |= 1;
    }
  }
  if (failed != 0) throwTransformationFailed();
}

/// What parallelLoop does on a team of one thread, without opening a parallel region (whose
/// set-up costs more than converting a short vector): op(k) for k in [first, n) in order; the first
/// element that throws stops the loop and the failure is reported as the parallel loop reports it.
template <class Op>
void serialLoop(std::int32_t first, std::int32_t n, Op const& op) {
  bool failed = false;
  try {
    for (std::int32_t k = first; k < n; ++k) op(k);
  } catch (...) {
    failed = true;
  }
  if (failed) throwTransformationFailed();
}

}  // namespace detail

/// Converts every element of `values` in place; with `first`, those before it are converted
/// already (by a vectorised form) and the driver goes on from there as it would have.
template <class TTransformationFunctor, class TVector>
void BatchTransformation(TTransformationFunctor transFunctor, TVector& values, std::size_t first = 0) {
  if (values.empty()) return;
  std::int32_t const n = detail::checkedElementCount(values.size());
  auto const from = static_cast<std::int32_t>(first);
  if (!omp_in_parallel() && values.size() >= detail::kMinParallelElements) {
    auto const op = [&](std::int32_t k) { values[k] = transFunctor(values[k]); };
    if (omp_get_max_threads() == 1) {
      detail::serialLoop(from, n, op);
    } else {
      detail::parallelLoop(from, n, op);
    }
    return;
  }
  for (std::int32_t k = from; k < n; ++k) values[k] = transFunctor(values[k]);
}

/// Resizes `dest` to the source's length and fills it with the converted elements; with `first`,
/// those before it are filled already.
template <class TTransformationFunctor, class TSource, class TDest>
void BatchTransformation(TTransformationFunctor transFunctor, TSource const& source, TDest& dest, std::size_t first = 0) {
  std::int32_t const n = detail::checkedElementCount(source.size());
  dest.resize(source.size());
  if (n == 0) return;
  auto const from = static_cast<std::int32_t>(first);
  if (!omp_in_parallel() && source.size() >= detail::kMinParallelElements && omp_get_max_threads() != 1) {
    detail::parallelLoop(from, n, [&](std::int32_t k) { dest[k] = transFunctor(source[k]); });
    return;
  }
  for (std::int32_t k = from; k < n; ++k) dest[k] = transFunctor(source[k]);
}

/// Fills `dest` with the conversions of the indices first, first + 1, ..., last.
template <class TTransformationFunctor, class TDest>
void RangeTransformation(TTransformationFunctor transFunctor, std::int32_t first, std::int32_t last, TDest& dest) {
  if (last < first) detail::throwRangeInvalid(first, last);
  std::int64_t const count = static_cast<std::int64_t>(last) - first + 1;
  std::int32_t const n = detail::checkedElementCount(static_cast<std::uint64_t>(count));
  if (count >= detail::kMinParallelRange && !omp_in_parallel()) {
    dest.resize(static_cast<std::size_t>(n));
    auto const op = [&](std::int32_t k) { dest[k] = transFunctor(first + k); };
    if (omp_get_max_threads() == 1) {
      detail::serialLoop(0, n, op);
    } else {
      detail::parallelLoop(0, n, op);
    }
    return;
  }
  dest.clear();
  dest.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) dest.push_back(transFunctor(first + k));
}

// Transform functors: one per conversion, each holding the model and calling its element formula.

#define QARN_CALIBRATION_TRANSFORM_FUNCTOR(Name, In, Out, element)            \
  template <class TTransformator>                                             \
  class Name {                                                                \
  public:                                                                     \
    explicit Name(TTransformator const& transformator) : t_(&transformator) {} \
    Out operator()(In value) const { return t_->element(value); }             \
                                                                              \
  private:                                                                    \
    TTransformator const* t_;                                                 \
  };

QARN_CALIBRATION_TRANSFORM_FUNCTOR(MassRawTransformFunctor, double, double, massToRawElement)
QARN_CALIBRATION_TRANSFORM_FUNCTOR(RawMassTransformFunctor, double, double, rawToMassElement)
QARN_CALIBRATION_TRANSFORM_FUNCTOR(MassIndexTransformFunctor, double, int, massToIndexElement)
QARN_CALIBRATION_TRANSFORM_FUNCTOR(MassDIndexTransformFunctor, double, double, massToDIndexElement)
QARN_CALIBRATION_TRANSFORM_FUNCTOR(DIndexMassTransformFunctor, double, double, dIndexToMassElement)
QARN_CALIBRATION_TRANSFORM_FUNCTOR(IndexMassTransformFunctor, int, double, indexToMassElement)
QARN_CALIBRATION_TRANSFORM_FUNCTOR(IndexRawTransformFunctor, int, double, indexToRawElement)
QARN_CALIBRATION_TRANSFORM_FUNCTOR(DIndexRawTransformFunctor, double, double, dIndexToRawElement)
QARN_CALIBRATION_TRANSFORM_FUNCTOR(RawIndexTransformFunctor, double, int, rawToIndexElement)
QARN_CALIBRATION_TRANSFORM_FUNCTOR(RawDIndexTransformFunctor, double, double, rawToDIndexElement)
QARN_CALIBRATION_TRANSFORM_FUNCTOR(ApparentMassToMassTransformFunctor, double, double, apparentMassToMassElement)

#undef QARN_CALIBRATION_TRANSFORM_FUNCTOR

}  // namespace qarn::calibration::Functors
