// The vector and range forms of every model: identical bits to the scalar conversions on one and on
// four OpenMP threads and inside an enclosing parallel region (within the inversion's tolerance
// where an inversion starts from a previous solution); one model shared by eight TBB tasks; the
// serial and parallel paths and how each reports a failing element; empty and shrinking
// destinations; ranges; the element-count limit.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include "utilities/transformation_functors.hpp"

#include <calibration-core/factories/transformator_factories.hpp>

#include <boost/numeric/conversion/converter_policies.hpp>

#include <gtest/gtest.h>

#include <omp.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;

namespace {

char const* const kFailed = "Transformation failed, most likely due to bad calibration constants.";
char const* const kComplex = "complex valued solution in computation due to invalid calibration constants/value range";

/// Sets the OpenMP thread count of the calling thread for one scope.
class OmpThreads {
public:
  explicit OmpThreads(int n) : previous_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~OmpThreads() { omp_set_num_threads(previous_); }

private:
  int previous_;
};

/// Values on both sides of the models' origins (flight time c0 = 150 ns, mass -dm = -2) and across
/// the digitizer grid, with a few exact edge values (those outside [low, high] left out when
/// `clipEdges`).
std::vector<double> mixedValues(std::size_t n, double low, double high, std::uint64_t seed, bool clipEdges = false) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(low, high);
  std::vector<double> v;
  for (double edge : {0.0, -0.0, 150.0, -2.0, 2000.0, 1.0}) {
    if (!clipEdges || (edge >= low && edge <= high)) v.push_back(edge);
  }
  while (v.size() < n) v.push_back(u(rng));
  return v;
}

/// The same bits, or with `tolerance` > 0 values within tolerance * max(1, |expected|) (integers
/// within 1).
template <class T>
void expectSameResults(std::vector<T> const& actual, std::vector<T> const& expected, std::string const& what,
                       double tolerance = 0.0) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if constexpr (std::is_same_v<T, double>) {
      if (tolerance > 0.0) {
        ASSERT_LE(std::fabs(actual[i] - expected[i]), tolerance * std::fmax(1.0, std::fabs(expected[i])))
            << what << " element " << i << ": " << actual[i] << " vs " << expected[i];
      } else {
        ASSERT_EQ(bitsOf(actual[i]), bitsOf(expected[i])) << what << " element " << i << ": " << actual[i] << " vs " << expected[i];
      }
    } else {
      if (tolerance > 0.0) {
        ASSERT_LE(std::abs(actual[i] - expected[i]), 1) << what << " element " << i;
      } else {
        ASSERT_EQ(actual[i], expected[i]) << what << " element " << i;
      }
    }
  }
}

template <class T>
void expectSameBits(std::vector<T> const& actual, std::vector<T> const& expected, std::string const& what) {
  expectSameResults(actual, expected, what, 0.0);
}

/// Every vector and range form of the model against its scalar form, element by element, on values
/// of the model's domain.
void checkAllForms(NamedModel const& m, std::string const& label) {
  ICalibrationTransformator const& t = *m.model;
  Domain const& dom = m.domain;
  double const out = m.massOutTolerance;
  double const in = m.massInTolerance;
  std::size_t const n = 1000;
  std::vector<double> const masses = mixedValues(n, dom.massLow, dom.massHigh, 1, dom.clipEdges);
  std::vector<double> const raws = mixedValues(n, dom.rawLow, dom.rawHigh, 2, dom.clipEdges);
  std::vector<double> const dIndices = mixedValues(n, -10.0, 200000.0, 3);
  std::vector<int> indices;
  for (std::size_t i = 0; i < n; ++i) indices.push_back(static_cast<int>(i * 197) - 500);

  using D = std::function<double(double)>;
  using VD = std::function<void(std::vector<double> const&, std::vector<double>&)>;
  using VI = std::function<void(std::vector<double>&)>;
  struct DoubleForm {
    char const* name;
    std::vector<double> const* input;
    D scalar;
    VD sourceDest;
    VI inPlace;
    double tolerance;
  };
  std::vector<DoubleForm> const forms{
      {"MassToRaw", &masses, [&](double v) { return t.MassToRaw(v); }, [&](auto const& s, auto& d) { t.MassToRaw(s, d); },
       [&](auto& v) { t.MassToRaw(v); }, in},
      {"RawToMass", &raws, [&](double v) { return t.RawToMass(v); }, [&](auto const& s, auto& d) { t.RawToMass(s, d); },
       [&](auto& v) { t.RawToMass(v); }, out},
      {"MassToDIndex", &masses, [&](double v) { return t.MassToDIndex(v); }, [&](auto const& s, auto& d) { t.MassToDIndex(s, d); },
       [&](auto& v) { t.MassToDIndex(v); }, in},
      {"DIndexToMass", &dIndices, [&](double v) { return t.DIndexToMass(v); }, [&](auto const& s, auto& d) { t.DIndexToMass(s, d); },
       [&](auto& v) { t.DIndexToMass(v); }, out},
      {"DIndexToRaw", &dIndices, [&](double v) { return t.DIndexToRaw(v); }, [&](auto const& s, auto& d) { t.DIndexToRaw(s, d); },
       [&](auto& v) { t.DIndexToRaw(v); }, 0.0},
      {"RawToDIndex", &raws, [&](double v) { return t.RawToDIndex(v); }, [&](auto const& s, auto& d) { t.RawToDIndex(s, d); },
       [&](auto& v) { t.RawToDIndex(v); }, 0.0},
  };
  for (DoubleForm const& f : forms) {
    std::vector<double> expected;
    for (double v : *f.input) expected.push_back(f.scalar(v));
    std::vector<double> dest(3, 7.0);
    f.sourceDest(*f.input, dest);
    expectSameResults(dest, expected, label + " " + f.name + " source/destination", f.tolerance);
    std::vector<double> inPlace = *f.input;
    f.inPlace(inPlace);
    expectSameResults(inPlace, expected, label + " " + f.name + " in place", f.tolerance);
  }

  std::vector<int> expectedIndices;
  for (double mass : masses) expectedIndices.push_back(t.MassToIndex(mass));
  std::vector<int> gotIndices;
  t.MassToIndex(masses, gotIndices);
  expectSameResults(gotIndices, expectedIndices, label + " MassToIndex", in);
  expectedIndices.clear();
  for (double r : raws) expectedIndices.push_back(t.RawToIndex(r));
  t.RawToIndex(raws, gotIndices);
  expectSameBits(gotIndices, expectedIndices, label + " RawToIndex");

  std::vector<double> expected;
  for (int i : indices) expected.push_back(t.IndexToMass(i));
  std::vector<double> got;
  t.IndexToMass(indices, got);
  expectSameResults(got, expected, label + " IndexToMass of indices", out);
  expected.clear();
  for (int i : indices) expected.push_back(t.IndexToRaw(i));
  t.IndexToRaw(indices, got);
  expectSameBits(got, expected, label + " IndexToRaw of indices");

  for (int count : {1, 7, 8, 5000}) {
    expected.clear();
    for (int i = -3; i < -3 + count; ++i) expected.push_back(t.IndexToMass(i));
    got.assign(2, 1.0);
    t.IndexToMass(-3, -3 + count - 1, got);
    expectSameResults(got, expected, label + " IndexToMass range of " + std::to_string(count), out);
  }
}

/// TOF1 quadratic with A1 = 1 and A2 = -0.01 on the grid raw = index: raw values farther than 25
/// from c0 = 0 have no mass.
CalibrationTransformatorTOFQuadratic failingModel() { return tof1Quadratic(0.0, 1e12, -0.01); }

/// 0, 1, 2, ... with the value 30 (no mass) at `bad`.
std::vector<double> rawsWithFailureAt(std::size_t n, std::size_t bad) {
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<double>(i % 20));
  v[bad] = 30.0;
  return v;
}

/// A vector that claims more elements than one call may convert; it has no storage.
struct HugeVector {
  using value_type = double;
  std::size_t size() const { return std::size_t{1} << 31; }
  bool empty() const { return false; }
  double& operator[](std::size_t) {
    ADD_FAILURE() << "an element was touched";
    return dummy;
  }
  double const& operator[](std::size_t) const {
    ADD_FAILURE() << "an element was touched";
    return dummy;
  }
  void resize(std::size_t) { ADD_FAILURE() << "the destination was resized"; }
  double dummy = 0.0;
};

}  // namespace

TEST(VectorForms, MatchTheScalarConversionsBitForBitOnOneAndFourThreads) {
  for (NamedModel const& m : allModels()) {
    for (int threads : {1, 4}) {
      OmpThreads scope(threads);
      checkAllForms(m, m.name + " on " + std::to_string(threads) + " thread(s)");
    }
  }
}

TEST(VectorForms, InsideAParallelRegionRunSeriallyWithTheSameResults) {
  OmpThreads scope(2);
  auto const models = allModels();
  // Each thread of an enclosing team converts on its own: the drivers must not open a nested
  // region, and a failing element reports its own error.
  int failures = 0;
#pragma omp parallel reduction(+ : failures)
  {
    EXPECT_TRUE(omp_in_parallel());
    if (omp_get_thread_num() == 0) {
      for (NamedModel const& m : models) checkAllForms(m, m.name + " nested");
    }
    std::vector<double> raws = rawsWithFailureAt(500, 400);
    if (messageOf<std::logic_error>([&] { failingModel().RawToMass(raws); }) != kComplex) ++failures;
  }
  EXPECT_EQ(failures, 0);
}

// Eight TBB tasks converting through one shared model, each with OpenMP limited to one thread as
// the program runs them, give what one thread converting the same values in turn gives (within the
// inversion's tolerance for the models whose inversion starts from the thread's last solution).
TEST(SharedModel, EightTbbTasksGiveTheSequentialResults) {
  constexpr int kTasks = 8;
  constexpr std::size_t kPerTask = 600;
  for (NamedModel const& m : allModels()) {
    SCOPED_TRACE(m.name);
    ICalibrationTransformator const& t = *m.model;
    std::vector<std::vector<double>> masses(kTasks);
    std::vector<std::vector<double>> raws(kTasks);
    for (int k = 0; k < kTasks; ++k) {
      masses[k] = mixedValues(kPerTask, m.domain.massLow, m.domain.massHigh, 100 + k, m.domain.clipEdges);
      raws[k] = mixedValues(kPerTask, m.domain.rawLow, m.domain.rawHigh, 200 + k, m.domain.clipEdges);
    }
    struct Results {
      std::vector<double> rawsOfMasses, massesOfRaws, rangeMasses, scalarRaws, scalarMasses;
    };
    auto convert = [&](int k, Results& r) {
      t.MassToRaw(masses[k], r.rawsOfMasses);
      t.RawToMass(raws[k], r.massesOfRaws);
      t.IndexToMass(k * 25000, k * 25000 + 999, r.rangeMasses);
      r.scalarRaws.clear();
      r.scalarMasses.clear();
      for (std::size_t i = 0; i < 50; ++i) {
        r.scalarRaws.push_back(t.MassToRaw(masses[k][i]));
        r.scalarMasses.push_back(t.RawToMass(raws[k][i]));
      }
    };

    std::vector<Results> sequential(kTasks);
    {
      OmpThreads one(1);
      for (int k = 0; k < kTasks; ++k) convert(k, sequential[k]);
    }
    std::vector<Results> shared(kTasks);
    tbb::task_arena arena(kTasks);
    arena.execute([&] {
      tbb::task_group group;
      for (int k = 0; k < kTasks; ++k) {
        group.run([&, k] {
          omp_set_num_threads(1);
          convert(k, shared[k]);
        });
      }
      group.wait();
    });
    for (int k = 0; k < kTasks; ++k) {
      std::string const task = " of task " + std::to_string(k);
      expectSameResults(shared[k].rawsOfMasses, sequential[k].rawsOfMasses, "MassToRaw" + task, m.massInTolerance);
      expectSameResults(shared[k].scalarRaws, sequential[k].scalarRaws, "scalar MassToRaw" + task, m.massInTolerance);
      expectSameResults(shared[k].massesOfRaws, sequential[k].massesOfRaws, "RawToMass" + task, m.massOutTolerance);
      expectSameResults(shared[k].scalarMasses, sequential[k].scalarMasses, "scalar RawToMass" + task, m.massOutTolerance);
      expectSameResults(shared[k].rangeMasses, sequential[k].rangeMasses, "IndexToMass range" + task, m.massOutTolerance);
    }
  }
}

TEST(VectorForms, SerialAndParallelPathsReportAFailingElementDifferently) {
  CalibrationTransformatorTOFQuadratic const t = failingModel();
  struct Case {
    char const* name;
    int threads;
    std::function<void()> run;
    std::string message;
  };
  auto inPlace = [&t](std::size_t n) {
    return [&t, n] {
      std::vector<double> v = rawsWithFailureAt(n, n / 2);
      t.RawToMass(v);
    };
  };
  auto sourceDest = [&t](std::size_t n) {
    return [&t, n] {
      std::vector<double> out;
      t.RawToMass(rawsWithFailureAt(n, n / 2), out);
    };
  };
  auto range = [&t](int first, int last) {
    return [&t, first, last] {
      std::vector<double> out;
      t.IndexToMass(first, last, out);
    };
  };
  std::vector<Case> const cases{
      {"in place, 99 elements", 4, inPlace(99), kComplex},
      {"in place, 100 elements", 4, inPlace(100), kFailed},
      {"in place, 100 elements, one thread", 1, inPlace(100), kFailed},
      {"source/destination, 99 elements", 4, sourceDest(99), kComplex},
      {"source/destination, 100 elements", 4, sourceDest(100), kFailed},
      {"source/destination, 100 elements, one thread", 1, sourceDest(100), kComplex},
      {"range of 7 indices", 4, range(20, 26), kComplex},
      {"range of 8 indices", 4, range(20, 27), kFailed},
      {"range of 8 indices, one thread", 1, range(20, 27), kFailed},
      {"scalar index form", 4, [&t] { t.IndexToMass(30); }, kComplex},
      {"index vector", 4, [&t] {
         std::vector<double> out;
         t.IndexToMass(std::vector<int>(200, 26), out);
       },
       kFailed},
      {"mass width of a window that needs index 0", 4, [] { tof1Quadratic(0.0, 1e12, -0.01, {30.0, 1.0}).MassWidthToIndex(10.0, 1.0); },
       kComplex},
  };
  for (Case const& c : cases) {
    OmpThreads scope(c.threads);
    if (c.message == kFailed) {
      EXPECT_EQ(messageOf<std::runtime_error>(c.run), c.message) << c.name;
      try {
        c.run();
      } catch (std::runtime_error const& e) {
        EXPECT_TRUE(hasStackTrace(e)) << c.name;
      }
    } else {
      EXPECT_EQ(messageOf<std::logic_error>(c.run), c.message) << c.name;
    }
  }
}

TEST(VectorForms, ElementsBeforeAFailureKeepTheirNewValuesTheOthersTheirOld) {
  CalibrationTransformatorTOFQuadratic const t = failingModel();
  std::vector<double> v = rawsWithFailureAt(99, 40);
  std::vector<double> const original = v;
  EXPECT_THROW(t.RawToMass(v), std::logic_error);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(v[i], t.RawToMass(original[i])) << i;
  for (std::size_t i = 40; i < v.size(); ++i) EXPECT_EQ(v[i], original[i]) << i;

  std::vector<double> range{-1.0};
  EXPECT_THROW(t.IndexToMass(20, 26, range), std::logic_error);
  ASSERT_EQ(range.size(), 6u) << "the serial range appends up to the failing index";
  EXPECT_EQ(range.back(), t.IndexToMass(25));

  // On one thread the long forms convert in order and stop at the failing element, which they
  // report as the parallel loop does.
  {
    OmpThreads one(1);
    std::vector<double> w = rawsWithFailureAt(300, 120);
    std::vector<double> const old = w;
    EXPECT_THROW(t.RawToMass(w), std::runtime_error);
    for (std::size_t i = 0; i < 120; ++i) ASSERT_EQ(w[i], t.RawToMass(old[i])) << i;
    for (std::size_t i = 120; i < w.size(); ++i) ASSERT_EQ(w[i], old[i]) << i;
    std::vector<double> out(3, -1.0);
    EXPECT_THROW(t.IndexToMass(20, 40, out), std::runtime_error);
    ASSERT_EQ(out.size(), 21u) << "the range form sizes the destination before it converts";
    for (int i = 20; i < 26; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i - 20)], t.IndexToMass(i)) << i;
    EXPECT_EQ(out[6], 0.0) << "the failing index and those after it keep what the resize left";
    EXPECT_EQ(out[20], 0.0);
  }

  // In parallel every element is either converted or untouched, whatever the schedule.
  OmpThreads scope(4);
  std::vector<double> big = rawsWithFailureAt(10000, 5000);
  std::vector<double> const before = big;
  EXPECT_THROW(t.RawToMass(big), std::runtime_error);
  EXPECT_EQ(big[5000], 30.0);
  for (std::size_t i = 0; i < big.size(); ++i) {
    if (i == 5000) continue;
    ASSERT_TRUE(big[i] == before[i] || big[i] == t.RawToMass(before[i])) << i;
  }
}

// The time-of-flight quadratic converts whole D-index vectors at once where the driver would run
// serially: every length (full vector widths and tails), both signs of A1, an index offset, values
// on both sides of the origin and the special values give the scalar conversion's bits; a vector
// with one element that has no mass fails as the driver fails and converts what the driver converts.
TEST(VectorForms, TofQuadraticDIndexToMassOfWholeVectorsHasTheScalarBits) {
  OmpThreads one(1);
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Model {
    char const* name;
    CalibrationTransformatorTOFQuadratic model;
  };
  std::vector<Model> models{{"instrument-like", tof1Quadratic(150.0, 4e5, 1e-3, instrumentGrid())},
                            {"negative A1", tof1Quadratic(-20.0, -3e5, 2e-4, {10.0, 0.5})},
                            {"no quadratic term", tof1Quadratic(0.0, 1e12, 0.0)}};
  models[0].model.SetIndexOffset(0.37);
  std::vector<double> const special{0.0, -0.0, -1e-300, 5e-324, -7.5, 1e6, 1e300, -1e300, inf, -inf, nan, 12345.678};
  for (Model const& m : models) {
    ICalibrationTransformator const& t = m.model;
    for (std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{15},
                          std::size_t{17}, std::size_t{99}, std::size_t{100}, std::size_t{5003}}) {
      std::vector<double> in = mixedValues(n, -500.0, 300000.0, n);
      for (std::size_t i = 0; i < special.size() && i < n; ++i) in[(i * 7) % n] = special[i];
      // Values without a mass in this model (far beyond the digitizer range) are left out here.
      std::vector<double> expected;
      std::erase_if(in, [&t](double d) {
        try {
          t.DIndexToMass(d);
          return false;
        } catch (std::logic_error const&) {
          return true;
        }
      });
      for (double d : in) expected.push_back(t.DIndexToMass(d));
      std::string const label = std::string(m.name) + ", " + std::to_string(n) + " elements";
      std::vector<double> dest(2, -1.0);
      t.DIndexToMass(in, dest);
      expectSameBits(dest, expected, label + " source/destination");
      std::vector<double> inPlace = in;
      t.DIndexToMass(inPlace);
      expectSameBits(inPlace, expected, label + " in place");
    }
  }

  // The failing model on the grid raw = index: indices farther than 25 from 0 have no mass.
  // Failing elements first in, inside and last in a group of eight, in the shorter last group,
  // and in a vector below the parallel threshold (whose driver passes the element's error on).
  CalibrationTransformatorTOFQuadratic const failing = failingModel();
  struct Failure {
    std::size_t length;
    std::size_t bad;
  };
  for (Failure const f : {Failure{160, 0}, Failure{160, 9}, Failure{160, 16}, Failure{160, 157}, Failure{163, 159},
                          Failure{163, 161}, Failure{50, 20}}) {
    std::string const label = std::to_string(f.length) + " elements, " + std::to_string(f.bad);
    std::vector<double> v = rawsWithFailureAt(f.length, f.bad);
    std::vector<double> const old = v;
    if (f.length < 100) {
      EXPECT_EQ(messageOf<std::logic_error>([&] { failing.DIndexToMass(v); }), kComplex) << label;
    } else {
      EXPECT_EQ(messageOf<std::runtime_error>([&] { failing.DIndexToMass(v); }), kFailed) << label;
    }
    for (std::size_t i = 0; i < f.bad; ++i) ASSERT_EQ(bitsOf(v[i]), bitsOf(failing.DIndexToMass(old[i]))) << label << " " << i;
    for (std::size_t i = f.bad; i < v.size(); ++i) ASSERT_EQ(bitsOf(v[i]), bitsOf(old[i])) << label << " " << i;
    std::vector<double> out;
    EXPECT_EQ(messageOf<std::logic_error>([&] { failing.DIndexToMass(old, out); }), kComplex) << label;
    ASSERT_EQ(out.size(), old.size());
    for (std::size_t i = 0; i < f.bad; ++i) ASSERT_EQ(bitsOf(out[i]), bitsOf(failing.DIndexToMass(old[i]))) << label << " " << i;
    // One vector as source and destination converts as in place, up to the failing element.
    std::vector<double> same = old;
    EXPECT_EQ(messageOf<std::logic_error>([&] { failing.DIndexToMass(same, same); }), kComplex) << label;
    for (std::size_t i = 0; i < f.bad; ++i) ASSERT_EQ(bitsOf(same[i]), bitsOf(failing.DIndexToMass(old[i]))) << label << " " << i;
    for (std::size_t i = f.bad; i < same.size(); ++i) ASSERT_EQ(bitsOf(same[i]), bitsOf(old[i])) << label << " " << i;
  }
}

namespace {

/// DIndexToMassInOrder from a copy of `values` into `values`, which holds other values before.
ICalibrationTransformator::MassOrder inOrderIntoAnother(ICalibrationTransformator const& t, std::vector<double>& values) {
  std::vector<double> const source = values;
  values.assign(3, -1.0);
  return t.DIndexToMassInOrder(source, values);
}

/// The order test of the element formulas: each value >= the one before it, none NaN.
bool ascendsByElement(std::vector<double> const& v) {
  if (!v.empty() && std::isnan(v[0])) return false;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (!(v[i] >= v[i - 1])) return false;
  }
  return true;
}

/// What a conversion did: its error message (empty without one) and the values it left.
struct Outcome {
  std::string error;
  std::vector<double> values;
};

template <class F>
Outcome outcomeOf(std::vector<double> values, F&& convert) {
  Outcome o;
  try {
    convert(values);
  } catch (std::exception const& e) {
    o.error = e.what();
  }
  o.values = std::move(values);
  return o;
}

/// Ascending D-indices spread over the model's raw domain, `n` of them.
std::vector<double> ascendingDIndices(ICalibrationTransformator const& t, Domain const& d, std::size_t n) {
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) {
    double const raw = d.rawLow + (d.rawHigh - d.rawLow) * (static_cast<double>(i) + 0.5) / static_cast<double>(n);
    v.push_back(t.RawToDIndex(raw));
  }
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// The in-place conversion that also reports the order of the masses: for every model, the same
// bits and failures as DIndexToMass; an order verdict, where one is given, as the element test
// gives it, with disorder and NaN placed first, last and inside a group of eight, across the
// border of two groups and in the shorter last group. The vectorised time-of-flight quadratic
// gives a verdict wherever the processor has the vector unit. The form converting into another
// vector (of another length before) leaves there what the in-place form leaves in its vector,
// fails alike and gives the same verdict.
TEST(VectorForms, InOrderConversionHasTheInPlaceBitsAndTheElementOrder) {
  OmpThreads one(1);
  std::vector<NamedModel> models = allModels();
  models.push_back({"TOF1 compensated",
                    std::shared_ptr<ICalibrationTransformator>(createTransformator(compensatedTOF1(150.0, 4e5, 1e-3), physical(instrumentGrid())).release()),
                    Domain{}});
  models.push_back({"TOF2 compensated",
                    std::shared_ptr<ICalibrationTransformator>(
                        createTransformator(compensatedTOF2(150.0, 4e5, 1e-3, 1e-7, 2.0), physical(instrumentGrid())).release()),
                    Domain{}});
  bool const vectorUnit = __builtin_cpu_supports("avx512f");
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Each case changes ascending D-indices: swaps the pair at `at` and `at` + 1, repeats the value
  // at `at` (equal neighbours ascend), or puts NaN at `at`; `at` counts from the end when negative.
  enum class Change { None, Swap, Repeat, NaN };
  struct Case {
    Change change;
    long at;
  };
  std::vector<Case> const cases{{Change::None, 0},  {Change::Swap, 0},  {Change::Swap, 6},   {Change::Swap, 7},
                                {Change::Swap, 8},  {Change::Swap, -2}, {Change::Repeat, 7}, {Change::Repeat, -2},
                                {Change::NaN, 0},   {Change::NaN, 7},   {Change::NaN, 8},    {Change::NaN, -1}};
  for (NamedModel const& m : models) {
    ICalibrationTransformator const& t = *m.model;
    bool const quadratic = m.name == "TOF1 quadratic";
    for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{16},
                          std::size_t{17}, std::size_t{99}, std::size_t{5003}}) {
      for (Case const& c : cases) {
        std::vector<double> in = ascendingDIndices(t, m.domain, n);
        std::size_t const at = c.at < 0 ? n - static_cast<std::size_t>(-c.at) : static_cast<std::size_t>(c.at);
        if (c.change != Change::None && (at >= n || (c.change != Change::NaN && at + 1 >= n))) continue;
        if (c.change == Change::Swap) std::swap(in[at], in[at + 1]);
        if (c.change == Change::Repeat) in[at + 1] = in[at];
        if (c.change == Change::NaN) in[at] = nan;
        std::string const label = m.name + ", " + std::to_string(n) + " elements, case at " + std::to_string(c.at) +
                                  " change " + std::to_string(static_cast<int>(c.change));
        Outcome const expected = outcomeOf(in, [&t](std::vector<double>& v) { t.DIndexToMass(v); });
        ICalibrationTransformator::MassOrder order = ICalibrationTransformator::MassOrder::Unchecked;
        Outcome const got = outcomeOf(in, [&](std::vector<double>& v) { order = t.DIndexToMassInOrder(v); });
        ICalibrationTransformator::MassOrder copiedOrder = ICalibrationTransformator::MassOrder::Unchecked;
        Outcome const copied = outcomeOf(in, [&](std::vector<double>& v) { copiedOrder = inOrderIntoAnother(t, v); });
        ASSERT_EQ(copied.error, expected.error) << label << " into another vector";
        if (m.massOutTolerance == 0.0) expectSameBits(copied.values, expected.values, label + " into another vector");
        if (expected.error.empty()) {
          EXPECT_EQ(copiedOrder, order) << label;
        }
        ASSERT_EQ(got.error, expected.error) << label;
        // An iterative inversion may land apart by its tolerance from call to call.
        ASSERT_EQ(got.values.size(), expected.values.size()) << label;
        for (std::size_t i = 0; i < got.values.size(); ++i) {
          double const a = got.values[i];
          double const b = expected.values[i];
          bool const same = bitsOf(a) == bitsOf(b) ||
                            (m.massOutTolerance > 0.0 && ((std::isnan(a) && std::isnan(b)) ||
                                                          std::fabs(a - b) <= m.massOutTolerance * std::fmax(1.0, std::fabs(b))));
          ASSERT_TRUE(same) << label << " element " << i << ": " << a << " vs " << b;
        }
        if (!expected.error.empty()) continue;
        if (order != ICalibrationTransformator::MassOrder::Unchecked) {
          EXPECT_EQ(order == ICalibrationTransformator::MassOrder::Ascending, ascendsByElement(expected.values)) << label;
        }
        if (quadratic && vectorUnit) {
          EXPECT_NE(order, ICalibrationTransformator::MassOrder::Unchecked) << label;
        }
      }
    }
  }

  // Elements without a mass first in, inside and last in a group of eight and in the shorter last
  // group: the same error and the same values left as the in-place form.
  CalibrationTransformatorTOFQuadratic const failing = failingModel();
  for (auto const& [length, bad] : {std::pair<std::size_t, std::size_t>{160, 0}, {160, 9}, {160, 15}, {160, 157},
                                   {163, 159}, {163, 162}, {50, 20}}) {
    std::string const label = std::to_string(length) + " elements, failing at " + std::to_string(bad);
    std::vector<double> const in = rawsWithFailureAt(length, bad);
    Outcome const expected = outcomeOf(in, [&](std::vector<double>& v) { failing.DIndexToMass(v); });
    Outcome const got = outcomeOf(in, [&](std::vector<double>& v) { failing.DIndexToMassInOrder(v); });
    ASSERT_FALSE(expected.error.empty()) << label;
    EXPECT_EQ(got.error, expected.error) << label;
    expectSameBits(got.values, expected.values, label);
    Outcome const copied = outcomeOf(in, [&](std::vector<double>& v) { inOrderIntoAnother(failing, v); });
    EXPECT_EQ(copied.error, expected.error) << label << " into another vector";
    expectSameBits(copied.values, expected.values, label + " into another vector");
  }
}

TEST(VectorForms, DestinationTakesTheSourceLength) {
  for (int threads : {1, 4}) {
    OmpThreads scope(threads);
    CalibrationTransformatorTOF2Cubic const t = tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0);
    std::vector<double> dest(500, 3.0);
    t.RawToMass(std::vector<double>{}, dest);
    EXPECT_TRUE(dest.empty()) << "an empty source empties the destination";
    dest.assign(500, 3.0);
    t.MassToRaw(std::vector<double>(150, 100.0), dest);
    ASSERT_EQ(dest.size(), 150u) << "a longer destination is shortened";
    EXPECT_EQ(dest.back(), t.MassToRaw(100.0));
    std::vector<int> idx(3, 9);
    t.MassToIndex(std::vector<double>{}, idx);
    EXPECT_TRUE(idx.empty());
    std::vector<double> empty;
    t.RawToMass(empty);
    EXPECT_TRUE(empty.empty());
    // Source and destination may be one vector.
    std::vector<double> same(300, 500.0);
    t.MassToRaw(same, same);
    EXPECT_EQ(same[299], t.MassToRaw(500.0));
  }
}

TEST(RangeForm, BoundsAndReversedRange) {
  CalibrationTransformatorTOFLinear const t = tof1Linear(0.0, 1e12);
  std::vector<double> out(4, 1.0);
  t.IndexToMass(5, 5, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], 25.0);

  out.assign(4, 1.0);
  try {
    t.IndexToMass(5, 4, out);
    FAIL() << "a reversed range was accepted";
  } catch (std::invalid_argument const& e) {
    EXPECT_EQ(std::string(e.what()),
              "Qarn::CCO::Functors::RangeTransformation(TTransformationFunctor transFunctor, boost::int32_t first, boost::int32_t "
              "last, TDest & dest): invalid transformation: range invalid: last < first with last = 4 and first = 5");
    EXPECT_TRUE(hasStackTrace(e));
  }
  EXPECT_EQ(out, std::vector<double>(4, 1.0)) << "a refused range leaves the destination alone";

  // The ends of the int range: the count is formed without overflow.
  t.IndexToMass(std::numeric_limits<int>::max() - 9, std::numeric_limits<int>::max(), out);
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out[9], t.IndexToMass(std::numeric_limits<int>::max()));
  t.IndexToMass(std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 2, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], t.IndexToMass(std::numeric_limits<int>::min()));
}

TEST(ElementCount, MoreThanTwoToThe31MinusOneElementsAreRefusedInEveryForm) {
  std::string const message = "Transformation of 2147483648 elements refused: one call converts at most 2147483647 elements.";
  auto identity = [](double v) { return v; };
  auto expectRefused = [&](std::function<void()> const& run, char const* form) {
    try {
      run();
      ADD_FAILURE() << form << ": no exception";
    } catch (boost::numeric::positive_overflow const& e) {
      EXPECT_EQ(std::string(e.what()), message) << form;
    }
  };
  for (int threads : {1, 4}) {
    OmpThreads scope(threads);
    HugeVector huge;
    expectRefused([&] { Functors::BatchTransformation(identity, huge); }, "in place");
    std::vector<double> dest(3, 1.0);
    expectRefused([&] { Functors::BatchTransformation(identity, static_cast<HugeVector const&>(huge), dest); }, "source/destination");
    EXPECT_EQ(dest.size(), 3u) << "the destination is not resized";

    CalibrationTransformatorTOFLinear const t = tof1Linear(0.0, 1e12);
    std::vector<double> out(2, 1.0);
    expectRefused([&] { t.IndexToMass(0, std::numeric_limits<int>::max(), out); }, "range");
    EXPECT_EQ(out.size(), 2u);
    try {
      t.IndexToMass(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), out);
      ADD_FAILURE() << "full int range: no exception";
    } catch (boost::numeric::positive_overflow const& e) {
      EXPECT_EQ(std::string(e.what()), "Transformation of 4294967296 elements refused: one call converts at most 2147483647 elements.");
      EXPECT_TRUE(hasStackTrace(e));
    }
  }
}
