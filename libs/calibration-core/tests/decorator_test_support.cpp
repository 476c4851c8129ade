/*
 * Builds the models and the spoilt decorator that the decorator tests run against. The two
 * explicit instantiations generate the template code for a mass step without a square root; the
 * factories then hand such models out behind the shared interface pointer.
 */
#include "decorator_test_support.hpp"

#include "transformation/tof_transformator_base_impl.hpp"

#include <limits>
#include <random>

namespace qarn::calibration::Transformation {
template class Transformator<test::LinearTestModel, RMLinear<NoSquareRoot>, RILinear, ConstantsSettingNoAction>;
template class TofTransformator<test::LinearTestModel, RMLinear<NoSquareRoot>, RILinear>;
}  // namespace qarn::calibration::Transformation

namespace qarn::calibration::test {

ModelPtr tofModel(double c0, double c1) {
  return ModelPtr(new CalibrationTransformatorTOFLinear(tof1Linear(c0, c1, 0.0, Grid{2000.0, 0.25})));
}

LinearTestModel::LinearTestModel(double massPerRaw, Grid grid)
    : TofTransformator(1, createCalibrationConstantsFunctionalTOF1(0.0, 1e12 * massPerRaw, 0.0), physical(grid)) {}

// The virtual bases are initialised by the most derived class, so they are named here. Passing on
// the index offset keeps one set after construction in a clone.
LinearTestModel::LinearTestModel(LinearTestModel const& other)
    : ICloneable(),
      ICalibrationTransformator(),
      ICalibrationSerializationTransformators(),
      TofTransformator(1, other.GetFunctionalConstants(), other.GetPhysicalConstants(), other.GetIndexOffset(),
                       other.GetMeasurementModeInfo()) {}

std::unique_ptr<ICloneable> LinearTestModel::Clone() const { return std::make_unique<LinearTestModel>(*this); }

ModelPtr linearModel(double massPerRaw, Grid grid) { return ModelPtr(new LinearTestModel(massPerRaw, grid)); }

void ForwardingFake::IndexToMass(int first, int last, std::vector<double>& masses) const {
  GetInternalTransformator().IndexToMass(first, last, masses);
  // The vector starts at first, so with first = 10 and nanIndex_ = 12 the entry masses[2] is
  // spoilt. Ranges without that index pass through unchanged.
  if (nanIndex_ >= first && nanIndex_ <= last) masses[nanIndex_ - first] = std::numeric_limits<double>::quiet_NaN();
}

std::vector<double> spread(std::size_t n, double low, double high, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(low, high);
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(u(rng));
  return v;
}

}  // namespace qarn::calibration::test
