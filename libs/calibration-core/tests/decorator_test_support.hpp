#pragma once

// Fixtures of the decorator tests: models held as the decorators take them, a model whose mass is
// linear in the index (exact lookup tables), a forwarding decorator without a text form that counts
// and can spoil answers, and a scoped OpenMP thread count.

#include "model_test_support.hpp"

#include <calibration-core/transformation/decorators/decorator.hpp>
#include <calibration-core/transformation/decorators/throwing_setters.hpp>
#include <calibration-core/transformation/policies/raw_index_policies.hpp>
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>
#include <calibration-core/transformation/tof_transformator_base.hpp>

#include <boost/shared_ptr.hpp>

#include <omp.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qarn::calibration::test {

using ModelPtr = boost::shared_ptr<ICalibrationTransformator>;

/// A first-generation linear time-of-flight model on a 0.25 ns grid from 2 us, index offset 0:
/// about m/z 14 at index 0 and 2900 at index 100000.
ModelPtr tofModel(double c0 = 150.0, double c1 = 4e6);

/// Mass = massPerRaw * raw with raw = delay + base * (index + offset): the time-of-flight template
/// with the identity in place of the square root. With the defaults mass equals the index exactly.
class LinearTestModel
    : public Transformation::TofTransformator<LinearTestModel, Transformation::RMLinear<Transformation::NoSquareRoot>,
                                              Transformation::RILinear> {
public:
  LinearTestModel(double massPerRaw = 1.0, Grid grid = {0.0, 1.0});
  LinearTestModel(LinearTestModel const& other);
  std::unique_ptr<ICloneable> Clone() const override;
  char const* getName() const override { return "LinearTestModel"; }
  void SerializeToBlob(std::vector<unsigned char>&) const override {}
  int GetTransformatorSerializeType() const override { return 77; }
  std::string GetTransformatorSerializePraefix() const override { return "V9.9CLinearTestModel"; }
};

ModelPtr linearModel(double massPerRaw = 1.0, Grid grid = {0.0, 1.0});

/// A read-only decorator that forwards everything and has no text or binary form. It counts its
/// MassToDIndex calls and, when asked, answers NaN for one index of the range form of IndexToMass
/// (a spoilt table for a lookup table built over it).
class ForwardingFake : public virtual ICalibrationTransformator,
                       public Transformation::ConstDecorator,
                       public Transformation::ConstMethodsForwarder,
                       public Transformation::ThrowingSetters {
public:
  using ConstDecorator::GetInternalTransformator;
  using ConstMethodsForwarder::IndexToMass;

  explicit ForwardingFake(ICalibrationTransformatorConstPtr decoratee, int nanIndex = std::numeric_limits<int>::min())
      : ConstDecorator(std::move(decoratee)), nanIndex_(nanIndex) {}
  ForwardingFake(ForwardingFake const& other) : ConstDecorator(other), nanIndex_(other.nanIndex_) {}

  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<ForwardingFake>(*this); }
  bool Equals(ICalibrationTransformator const& other) const override { return &other == this; }
  std::string ToString() const override { return "ForwardingFake"; }
  double MassToDIndex(double mass) const override {
    ++massToDIndexCalls;
    return GetInternalTransformator().MassToDIndex(mass);
  }
  using ConstMethodsForwarder::MassToDIndex;
  void IndexToMass(int first, int last, std::vector<double>& masses) const override;

  mutable std::atomic<int> massToDIndexCalls{0};

private:
  int nanIndex_;
};

/// Sets the OpenMP thread count of the calling thread for one scope.
class OmpThreads {
public:
  explicit OmpThreads(int n) : previous_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~OmpThreads() { omp_set_num_threads(previous_); }
  OmpThreads(OmpThreads const&) = delete;
  OmpThreads& operator=(OmpThreads const&) = delete;

private:
  int previous_;
};

/// Values spread over [low, high] with a fixed seed.
std::vector<double> spread(std::size_t n, double low, double high, unsigned seed = 7);

}  // namespace qarn::calibration::test
