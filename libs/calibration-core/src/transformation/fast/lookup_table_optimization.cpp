/*
 * Speeds up index-to-mass conversion by tabulating the masses of indices 0 to lastIndex once, at
 * construction. enableLookupTableOptimization validates the number of points and creates the
 * transformator, whose interpolator owns the table and shares the exact model as fallback. D-index
 * vectors go through the interpolator, while integer ranges copy table entries directly and ask
 * the exact model for indices outside the table.
 */
#include <calibration-core/transformation/fast/lookup_table_optimization.hpp>

#include "utilities/transformation_functors.hpp"

#include <boost/numeric/conversion/converter_policies.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::Transformation {

namespace {

/// The masses of indices 0..lastIndex, held where the exact model wrote them: the shared array
/// owns the vector, so the table exists once in memory, also while it is built.
boost::shared_array<double> readTable(ICalibrationTransformator const& exact, int lastIndex) {
  auto masses = std::make_shared<std::vector<double>>();
  exact.IndexToMass(0, lastIndex, *masses);
  // Widened before adding one, so the largest int does not overflow.
  std::size_t const expected = static_cast<std::size_t>(lastIndex) + 1;
  // Later reads use a bare pointer without a size, so a table of another length must be refused
  // here.
  if (masses->size() != expected) {
    BOOST_THROW_EXCEPTION(std::logic_error("lookup table: the exact model gave " + std::to_string(masses->size()) +
                                           " masses for " + std::to_string(expected) + " indices"));
  }
  // Fetched before masses is moved into the deleter below. Moving the shared pointer leaves the
  // vector where it is, so the address stays valid.
  double* const data = masses->data();
  // The deleter ignores the pointer it gets and drops its share in the vector, which then frees
  // the memory. It is mutable because reset() changes the captured owner.
  return boost::shared_array<double>(data, [owner = std::move(masses)](double*) mutable { owner.reset(); });
}

/// The interpolator as a transform functor of the vector drivers.
class InterpolatorFunctor {
public:
  explicit InterpolatorFunctor(Interpolator const& interpolator) : interpolator_(&interpolator) {}
  double operator()(double dIndex) const { return (*interpolator_)(dIndex); }

private:
  Interpolator const* interpolator_;
};

}  // namespace

// upper_ is the last tabulated index, not the count: lastIndex 99 means 100 entries. The table is
// read through fallback_, as the parameter is already empty, so fallback_ must be declared before
// table_.
Interpolator::Interpolator(ICalibrationTransformatorConstPtr fallback, int lastIndex)
    : fallback_(std::move(fallback)), upper_(lastIndex), table_(readTable(*fallback_, lastIndex)) {}

// The base class is constructed first and throws on a null model, so the interpolator never starts
// filling its table from one.
LookupTableOptimizedTransformator::LookupTableOptimizedTransformator(ICalibrationTransformatorConstPtr exact, int lastIndex)
    : ConstDecorator(std::move(exact)), interpolator_(sharedDecoratee(), lastIndex) {}

std::unique_ptr<ICloneable> LookupTableOptimizedTransformator::Clone() const {
  return std::make_unique<LookupTableOptimizedTransformator>(*this);
}

bool LookupTableOptimizedTransformator::Equals(ICalibrationTransformator const&) const {
  BOOST_THROW_EXCEPTION(std::logic_error("Equals is not implemented."));
}

std::string LookupTableOptimizedTransformator::ToString() const {
  return "LookupTableOptimizedTransformator[ " + GetInternalTransformator().ToString() + " ]";
}

std::pair<double, double> LookupTableOptimizedTransformator::monotonicMassRange(double massInside) const {
  // Mass ranges are those of the exact model and are not narrowed to the tabulated part.
  return GetInternalTransformator().monotonicMassRange(massInside);
}

std::pair<double, double> LookupTableOptimizedTransformator::usableMassRange(double massInside, double acceptableError) const {
  return GetInternalTransformator().usableMassRange(massInside, acceptableError);
}

double LookupTableOptimizedTransformator::IndexWidthToMass(double, double) const {
  BOOST_THROW_EXCEPTION(std::logic_error("IndexWidthToMass is not implemented."));
}

void LookupTableOptimizedTransformator::DIndexToMass(std::vector<double> const& dIndices, std::vector<double>& masses) const {
  Functors::BatchTransformation(InterpolatorFunctor(interpolator_), dIndices, masses);
}

void LookupTableOptimizedTransformator::DIndexToMass(std::vector<double>& values) const {
  Functors::BatchTransformation(InterpolatorFunctor(interpolator_), values);
}

// Fills masses for first to last, both inclusive, in three stretches. With a table up to 99, the
// range -2 to 101 gives 104 values: -2 and -1 from the exact model, 0 to 99 copied, then 100 and
// 101 from the exact model again.
void LookupTableOptimizedTransformator::IndexToMass(int first, int last, std::vector<double>& masses) const {
  if (last < first) BOOST_THROW_EXCEPTION(std::invalid_argument("Expect 'last' >= 'first'."));
  // With the largest int as last, index <= last could never become false and ++index would
  // overflow.
  if (last == std::numeric_limits<int>::max()) BOOST_THROW_EXCEPTION(std::invalid_argument("index 'last' is too large."));
  // Computed in 64 bits because a range from a negative to a large positive index can hold more
  // elements than an int can count.
  std::int64_t const count = static_cast<std::int64_t>(last) - first + 1;
  Functors::detail::checkedElementCount(static_cast<std::uint64_t>(count));
  masses.resize(static_cast<std::size_t>(count));

  ICalibrationTransformator const& exact = GetInternalTransformator();
  auto const tableLast = static_cast<int>(interpolator_.upper());
  int index = first;
  for (; index <= last && index < 0; ++index) masses[index - first] = exact.IndexToMass(index);
  // Skipped if the range ends below zero or starts beyond the table; the loops around it then do
  // all the work.
  if (index <= last && index <= tableLast) {
    int const end = std::min(last, tableLast);
    // The table end is inclusive and std::copy wants one past the end, hence the + 1.
    std::copy(interpolator_.table() + index, interpolator_.table() + end + 1, masses.begin() + (index - first));
    index = end + 1;
  }
  for (; index <= last; ++index) masses[index - first] = exact.IndexToMass(index);
}

}  // namespace qarn::calibration::Transformation

namespace qarn::calibration {

std::unique_ptr<ICalibrationTransformator> enableLookupTableOptimization(ICalibrationTransformatorConstPtr transformator,
                                                                         std::size_t numIndexPoints) {
  // Must precede the next check, where subtracting one from an unsigned zero would wrap to the
  // largest value.
  if (numIndexPoints == 0) BOOST_THROW_EXCEPTION(std::invalid_argument("num_index_points needs to be > 0."));
  if (numIndexPoints - 1 > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    BOOST_THROW_EXCEPTION(boost::numeric::positive_overflow());
  }
  // The whole table is computed here, not on first use. It takes one double per point, so a
  // million points need about 8 MB.
  return std::make_unique<Transformation::LookupTableOptimizedTransformator>(std::move(transformator),
                                                                             static_cast<int>(numIndexPoints - 1));
}

}  // namespace qarn::calibration
