// The fast index-to-m/z conversion: the lookup table and its reads at and beyond its ends, the
// index-correction fit, the approximation and its check at the test masses (a NaN error counts as
// too large), the errors in their order, the descriptions, and one activator serving many tasks.

#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/fast/fast_index_to_mz_activator.hpp>
#include <calibration-core/transformation/fast/linear_correction.hpp>
#include <calibration-core/transformation/fast/lookup_table_optimization.hpp>

#include <boost/make_shared.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>

#include <gtest/gtest.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::GenericIndexToMzFunctor;
using Transformation::Interpolator;
using Transformation::LinearCorrectionTransformator;
using Transformation::LookupTableOptimizedTransformator;

namespace {

using ConstPtr = ICalibrationTransformatorConstPtr;
// Used as a count of index points: the indices run from 0 to 99999, hence the kBins - 1 wherever a
// last index is passed.
constexpr std::size_t kBins = 100000;
// Compares unequal to everything, itself included, so results are tested with std::isnan or by
// their bits, not with EXPECT_EQ.
double const nan = std::numeric_limits<double>::quiet_NaN();

/// A frame calibrated slightly differently from the base: its flight times differ from the base's
/// by an offset and a factor, so the index correction is linear.
ConstPtr frame(double shift = 0.3, double relative = 1e-5) { return tofModel(150.0 + shift, 4e6 * (1 + relative)); }

// With identical models the fit has nothing to correct, so a and b are exactly 0, each index maps
// to itself and whole indices hit table entries without interpolation. That is why exact equality
// can be demanded here instead of a tolerance.
TEST(FastIndexToMz, ATargetEqualToTheBaseReadsTheTable) {
  ConstPtr const base = tofModel();
  FastIndexToMzActivator const activator(base, kBins);
  DeterminedLinearCorrection const c =
      determineLinearCorrection(*base, *base, base->IndexToMass(0), base->IndexToMass(int(kBins - 1)));
  EXPECT_EQ(c.a, 0.0);
  EXPECT_EQ(c.b, 0.0);
  EXPECT_EQ(c.rms, 0.0);

  ConstPtr const approximation = activator.approximateElseOriginal(base);
  // Compares pointers: even for the base itself the activator hands back a new object, not its
  // argument.
  ASSERT_NE(approximation, base);
  std::vector<double> exact, approximate;
  base->IndexToMass(0, int(kBins - 1), exact);
  approximation->IndexToMass(0, int(kBins - 1), approximate);
  EXPECT_EQ(approximate, exact);
  // The single-index form is a separate overload from the range form above, so it is checked at
  // both ends of the table and inside it.
  for (int i : {0, 1, 777, int(kBins - 1)}) EXPECT_EQ(approximation->IndexToMass(i), exact[i]) << i;
}

TEST(FastIndexToMz, TheApproximationFollowsAShiftedTarget) {
  ConstPtr const base = tofModel();
  ConstPtr const target = frame();
  FastIndexToMzActivator const activator(base, kBins, 1e-6);
  // Both outputs start at -1, which no absolute error can be, so a value that was never written
  // fails the checks below.
  double err = -1.0, mz = -1.0;
  ConstPtr const approximation = activator.approximateElseOriginal(target, &err, &mz);
  ASSERT_NE(approximation, target);
  EXPECT_GE(err, 0.0);
  EXPECT_LT(err, 1e-6);
  // std::find compares with ==, so the reported mass has to be one of the test masses to the last
  // bit, not merely near one.
  EXPECT_NE(std::find(activator.testMasses().begin(), activator.testMasses().end(), mz), activator.testMasses().end());
  // Every index of the frame, interpolated through the base's table.
  for (double d : spread(2000, 0.0, kBins - 1.0)) {
    // These indices are fractional, so the tolerance covers the residue of the linear fit and the
    // interpolation between two table entries together.
    ASSERT_NEAR(approximation->DIndexToMass(d), target->DIndexToMass(d), 1e-6) << d;
  }
  // Mass to index and raw values stay the target's own.
  EXPECT_EQ(approximation->MassToDIndex(700.0), target->MassToDIndex(700.0));
  EXPECT_EQ(approximation->MassToIndex(700.0), target->MassToIndex(700.0));
  EXPECT_EQ(approximation->RawToMass(9000.0), target->RawToMass(9000.0));

  // The approximation outlives the activator and its table's other holders.
  ConstPtr kept;
  {
    // The base is a temporary held by nobody else in the test. Once the block ends, the
    // approximation has to keep the table alive by itself.
    FastIndexToMzActivator const shortLived(tofModel(), kBins);
    kept = shortLived.approximateElseOriginal(target);
  }
  // Equal to the last bit, because both activators start from models with the same constants and
  // index count, and the allowed error selects a result without altering it.
  EXPECT_EQ(kept->DIndexToMass(5000.5), approximation->DIndexToMass(5000.5));
}

TEST(FastIndexToMz, TheAllowedErrorDecides) {
  ConstPtr const base = tofModel();
  ConstPtr const target = frame();
  // Any error above 0 keeps the exact target, the same object.
  EXPECT_EQ(FastIndexToMzActivator(base, kBins, 0.0).approximateElseOriginal(target), target);
  // Together with the 1e-3 case this brackets the error of the default frame: above 1e-12, yet
  // small enough to be accepted at 1e-3.
  EXPECT_EQ(FastIndexToMzActivator(base, kBins, 1e-12).approximateElseOriginal(target), target);
  EXPECT_NE(FastIndexToMzActivator(base, kBins, 1e-3).approximateElseOriginal(target), target);
  EXPECT_NE(FastIndexToMzActivator(base, kBins).approximateElseOriginal(target), target);

  // An error of exactly 0 passes an allowed error of 0: mass = index and test masses on whole
  // indices.
  ConstPtr const linear = linearModel();
  // Ten index points give the mass range 0 to 9 and test masses one apart. Each falls on a table
  // entry, so no rounding enters and the error is exactly 0. The comparison therefore has to let
  // an error equal to the allowed one pass.
  FastIndexToMzActivator const exact(linear, 10, 0.0);
  EXPECT_EQ(exact.testMasses(), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  double err = -1.0;
  ConstPtr const approximation = exact.approximateElseOriginal(linear, &err);
  EXPECT_EQ(err, 0.0);
  EXPECT_NE(approximation, linear);
}

// Counts the target's scalar MassToDIndex calls to see whether the check ran. The fit needs 10,
// one per test mass; the check costs another 10 and is due when an allowed error is set or the
// outputs are requested.
TEST(FastIndexToMz, TheErrorIsMeasuredOnlyWhenSomeoneAsks) {
  ConstPtr const base = tofModel();
  auto counted = [&](boost::optional<double> allowed, bool withOutputs) {
    // A new target for each call starts the counter at 0. The pointer keeps the concrete type so
    // that the counter can be read afterwards.
    auto const target = boost::make_shared<ForwardingFake const>(frame());
    FastIndexToMzActivator const activator(base, kBins, allowed);
    double err = 0, mz = 0;
    activator.approximateElseOriginal(target, withOutputs ? &err : nullptr, withOutputs ? &mz : nullptr);
    return target->massToDIndexCalls.load();
  };
  EXPECT_EQ(counted(boost::none, false), 10);  // the fit alone
  EXPECT_EQ(counted(boost::none, true), 20);   // and one per test mass
  EXPECT_EQ(counted(1.0, false), 20);          // an allowed error is checked without outputs
}

TEST(FastIndexToMz, ANaNErrorIsTooLarge) {
  ConstPtr const model = tofModel();
  FastIndexToMzActivator const probe(model, kBins);
  // Any test mass would do whose index lies between two table entries. The activator on the
  // unspoilt model supplies the masses, and the check of mz below relies on the spoilt base
  // yielding the same ones.
  double const testMass = probe.testMasses()[3];
  double const d = model->MassToDIndex(testMass);
  double const fraction = d - std::floor(d);
  // Keeps the index well inside its cell. Near a whole number, a tiny rounding in the fit could
  // move the read into a neighbouring cell, or the NaN entry could drop out of the interpolation.
  ASSERT_GT(fraction, 0.01);
  ASSERT_LT(fraction, 0.99);
  // A base whose table holds one NaN, next to the fourth test mass; the other nine are fine.
  ConstPtr const spoilt(new ForwardingFake(model, static_cast<int>(std::floor(d))));
  // A separate object with the same constants as the base, so apart from the spoilt entry the
  // approximation would be accepted.
  ConstPtr const target = frame(0.0, 0.0);

  // Allowed error set, no outputs (as the frame reader asks): the exact target.
  EXPECT_EQ(FastIndexToMzActivator(spoilt, kBins, 1.0).approximateElseOriginal(target), target);
  // Starts at a valid error, so the NaN seen below must have been written by the call.
  double err = 0.0, mz = 0.0;
  EXPECT_EQ(FastIndexToMzActivator(spoilt, kBins, 1.0).approximateElseOriginal(target, &err, &mz), target);
  EXPECT_TRUE(std::isnan(err));
  // Comparisons with NaN are false, so a plain search for the largest error would pass over it.
  // The reported mass shows that the NaN wins against the nine finite errors.
  EXPECT_EQ(mz, testMass);
  // Without an allowed error the approximation is kept whatever it gives.
  EXPECT_NE(FastIndexToMzActivator(spoilt, kBins).approximateElseOriginal(target), target);
}

TEST(FastIndexToMz, TestMasses) {
  struct Case {
    double from, to;
    std::size_t count;
  };
  // (100, 1700) and (164.342..., 1004.212...) lose their upper end in the repeated addition.
  std::vector<Case> const cases{{100.0, 1700.0, 10}, {164.34201236869131, 1004.2121067022214, 10},
                                {0.0, 9.0, 10},      {1000.0, 50.0, 10},
                                {300.0, 300.0, 2}};
  for (Case const& c : cases) {
    std::vector<double> const v = FastIndexToMzActivator::makeMz0(c.from, c.to);
    ASSERT_EQ(v.size(), c.count) << c.from << " " << c.to;
    EXPECT_EQ(v.front(), c.from);
    if (c.from != c.to) {
      // The last mass comes from adding the step repeatedly, so it may miss the end by some
      // rounding; the first is copied and compared exactly.
      EXPECT_NEAR(v.back(), c.to, 1e-9 * std::fabs(c.to));
    } else {
      EXPECT_EQ(v.back(), c.from);
    }
  }
}

TEST(FastIndexToMz, TableReadsAtAndBeyondTheTable) {
  ConstPtr const model = tofModel();
  int const last = 1000;
  // The constructor takes the last tabulated index, whereas enableLookupTableOptimization takes a
  // number of points. Here the table covers 0 to 1000, which is 1001 entries.
  LookupTableOptimizedTransformator const lut(model, last);
  Interpolator const interpolator = lut.GetInterpolator();
  EXPECT_EQ(interpolator.upper(), last);
  double const m2 = model->IndexToMass(2), m3 = model->IndexToMass(3);
  // Halfway between two entries the weights are 0.5 each, so the result is their mean. The model's
  // own value at 2.5 differs, because its mass is not linear in the index; this shows that the
  // table was read.
  EXPECT_EQ(lut.DIndexToMass(2.5), (m2 + m3) / 2);
  EXPECT_EQ(lut.DIndexToMass(2.0), m2);
  // At d = last there is no following entry to interpolate towards, so that point belongs with the
  // ones outside the table.
  for (double d : {-0.5, double(last), last + 3.25, -1e9}) EXPECT_EQ(lut.DIndexToMass(d), model->DIndexToMass(d)) << d;
  // A NaN fails both range comparisons and has no integer cell, so it must come out as NaN without
  // being used as a table position.
  EXPECT_TRUE(std::isnan(lut.DIndexToMass(nan)));
  // Single indices and index lists are exact, not read from the table.
  EXPECT_EQ(lut.IndexToMass(5), model->IndexToMass(5));

  // Ranges: exact below 0 and above the last index, the table in between.
  std::vector<double> got;
  // The range crosses both ends of the table. It holds 1002 - (-2) + 1 = 1005 masses, and index i
  // sits at position i + 2.
  lut.IndexToMass(-2, last + 2, got);
  ASSERT_EQ(got.size(), std::size_t(last + 5));
  for (int i = -2; i <= last + 2; ++i) ASSERT_EQ(got[i + 2], model->IndexToMass(i)) << i;
  // Wholly above the table. The vector still holds 1005 entries from the previous call, so this
  // also checks that it is cut down to 4.
  lut.IndexToMass(last + 1, last + 4, got);
  EXPECT_EQ(got, (std::vector<double>{model->IndexToMass(last + 1), model->IndexToMass(last + 2),
                                      model->IndexToMass(last + 3), model->IndexToMass(last + 4)}));
  lut.IndexToMass(-5, -4, got);
  EXPECT_EQ(got, (std::vector<double>{model->IndexToMass(-5), model->IndexToMass(-4)}));
  lut.IndexToMass(7, 7, got);
  EXPECT_EQ(got, std::vector<double>{model->IndexToMass(7)});
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { lut.IndexToMass(5, 4, got); }), "Expect 'last' >= 'first'.");
  // The largest int has no successor, so last + 1 would overflow. The call must refuse it before
  // sizing anything.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { lut.IndexToMass(0, std::numeric_limits<int>::max(), got); }),
            "index 'last' is too large.");

  // One index point: the table holds index 0 alone, and every D-index is computed exactly.
  auto const single = enableLookupTableOptimization(model, 1);
  for (double d : {0.0, 0.5, -0.25}) EXPECT_EQ(single->DIndexToMass(d), model->DIndexToMass(d)) << d;
  // Index 0 is the sole table entry and index 1 already lies beyond it, so the range is split
  // after its first element.
  single->IndexToMass(0, 1, got);
  EXPECT_EQ(got, (std::vector<double>{model->IndexToMass(0), model->IndexToMass(1)}));
}

TEST(FastIndexToMz, VectorFormsMatchTheScalarOnesAtOneAndFourThreads) {
  ConstPtr const model = tofModel();
  auto const lut = enableLookupTableOptimization(model, 5000);
  // The clone gives the corrected model an owner of its own, while lut stays available for direct
  // comparison. The arguments are the base, the target, then a and b of the index correction.
  ConstPtr const corrected = linearCorrectionApproximation(ConstPtr(clone<ICalibrationTransformator>(*lut).release()), frame(), 1.5, 2e-5);
  ConstPtr const generic = linearCorrectionApproximation(model, frame(), 1.5, 2e-5);
  // The values reach 100 indices past either end of the 5000-point table, so the vector forms have
  // to switch between table and exact reads within one call.
  std::vector<double> dIndices = spread(3000, -100.0, 5100.0);
  dIndices.push_back(nan);
  // 4999 is the last tabulated index and 5000 the first beyond it.
  std::vector<int> indices{-3, 0, 17, 4999, 5000, 6000};
  // Splitting the work among threads must not change a single bit compared with one thread.
  for (int threads : {1, 4}) {
    OmpThreads scope(threads);
    for (ICalibrationTransformator const* t : {static_cast<ICalibrationTransformator const*>(lut.get()), corrected.get(), generic.get()}) {
      std::vector<double> out, inPlace = dIndices;
      t->DIndexToMass(dIndices, out);
      t->DIndexToMass(inPlace);
      for (std::size_t i = 0; i < dIndices.size(); ++i) {
        // The comparison is by bits because the last input is NaN, and NaN would fail EXPECT_EQ
        // even against itself.
        ASSERT_EQ(bitsOf(out[i]), bitsOf(t->DIndexToMass(dIndices[i]))) << t->ToString().substr(0, 40) << i;
        ASSERT_EQ(bitsOf(inPlace[i]), bitsOf(out[i])) << i;
      }
      t->IndexToMass(indices, out);
      for (std::size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(out[i], t->IndexToMass(indices[i])) << i;
      t->IndexToMass(-10, 5010, out);
      for (int i = -10; i <= 5010; ++i) ASSERT_EQ(out[i + 10], t->DIndexToMass(i)) << i;
    }
  }
  // The corrected target: each index moved onto the base's axis, a + (b + 1) t.
  EXPECT_EQ(generic->DIndexToMass(100.0), model->DIndexToMass(1.5 + (1 + 2e-5) * 100.0));
  // Index 100 moves to 1.5 + 1.00002 * 100 = 101.502 on the base's axis. A whole target index thus
  // becomes fractional, and the integer overload has to agree with the fractional one.
  EXPECT_EQ(generic->IndexToMass(100), generic->DIndexToMass(100.0));
  // Compared with the lookup table rather than the model: 101.502 is interpolated between entries
  // 101 and 102, which need not give the model's exact mass.
  EXPECT_EQ(corrected->DIndexToMass(100.0), lut->DIndexToMass(1.5 + (1 + 2e-5) * 100.0));
}

TEST(FastIndexToMz, ErrorsInTheirOrder) {
  ConstPtr const model = tofModel();
  ConstPtr const none;
  // The offset is set through the mutable pointer before the model is handed on as const.
  auto withOffset = [](double offset) {
    ModelPtr m = tofModel();
    m->SetIndexOffset(offset);
    return ConstPtr(m);
  };
  using Action = std::function<void()>;
  struct Case {
    char const* name;
    Action action;
    std::string message;
  };
  // Several actions break two rules at once, and the expected message fixes which check comes
  // first. A null base with b = -5 must report the base, although b + 1 = -4 would be refused as
  // well. A NaN offset has to count as different from 0. An offset in the target throws even with
  // a generous allowed error; there is no fallback to the exact target.
  std::vector<Case> const cases{
      {"no index points", [&] { FastIndexToMzActivator(model, 0); }, "num_index_points needs to be > 0."},
      {"negative allowed error", [&] { FastIndexToMzActivator(model, 100, -1e-9); }, "max_mz_abserr must be >= 0"},
      {"NaN allowed error", [&] { FastIndexToMzActivator(model, 100, nan); }, "max_mz_abserr must be >= 0"},
      {"no base", [&] { FastIndexToMzActivator(none, 100); }, "Decorator needs non-null decoratee."},
      {"no target", [&] { FastIndexToMzActivator(model, 100).approximateElseOriginal(none); },
       "Need non-null target transformator."},
      {"base with an index offset",
       [&] { FastIndexToMzActivator(withOffset(0.5), kBins).approximateElseOriginal(model); },
       "Base transformator needs to have index offset = 0."},
      {"target with an index offset, even with an allowed error",
       [&] { FastIndexToMzActivator(model, kBins, 1e6).approximateElseOriginal(withOffset(0.25)); },
       "Target transformator needs to have index offset = 0."},
      {"no base, before the slope", [&] { linearCorrectionApproximation(none, model, 0.0, -5.0); },
       "Need non-null base transformator."},
      {"base offset before the slope", [&] { linearCorrectionApproximation(withOffset(nan), model, 0.0, -5.0); },
       "Base transformator needs to have index offset = 0."},
      {"b + 1 = 0", [&] { linearCorrectionApproximation(model, model, 0.0, -1.0); },
       "The value 'b + 1.0' (here 0) needs to be > 0 to preserve monotonicity."},
      {"b + 1 < 0", [&] { linearCorrectionApproximation(model, model, 0.0, -3.5); },
       "The value 'b + 1.0' (here -2.5) needs to be > 0 to preserve monotonicity."},
      {"b + 1 NaN", [&] { linearCorrectionApproximation(model, model, 0.0, nan); },
       "The value 'b + 1.0' (here nan) needs to be finite."},
      {"b + 1 infinite", [&] { linearCorrectionApproximation(model, model, 0.0, 1e308 * 10); },
       "The value 'b + 1.0' (here inf) needs to be finite."},
      {"a NaN", [&] { linearCorrectionApproximation(model, model, nan, 0.0); }, "The value 'a' (here nan) needs to be finite."},
      {"no target for the correction", [&] { linearCorrectionApproximation(model, none, 0.0, 0.0); },
       "Decorator needs non-null decoratee."},
  };
  for (Case const& c : cases) EXPECT_EQ(messageOf<std::invalid_argument>(c.action), c.message) << c.name;

  // The shift binds before the |, so this asks for 2^31 + 1 points. The last index would be
  // 2147483648, one more than a 32-bit int can hold, and the checked conversion throws instead of
  // wrapping.
  EXPECT_THROW(enableLookupTableOptimization(model, std::size_t{1} << 31 | 1), boost::numeric::positive_overflow);
}

TEST(FastIndexToMz, ADegenerateFitFailsAfterALogLine) {
  ConstPtr const model = tofModel();
  // One index point: the test range is one mass, so every fit point has the same D-index.
  FastIndexToMzActivator const activator(model, 1);
  // Both ends of the mass range are the mass at index 0, so the list is that mass twice. The
  // regression has no spread in its abscissa and no slope can be determined.
  EXPECT_EQ(activator.testMasses().size(), 2u);
  std::string message;
  std::string const log = capturedLog([&] {
    // The exception is caught inside the callback so that capturedLog returns normally with the
    // text; the message is carried out in a variable.
    try {
      activator.approximateElseOriginal(frame());
    } catch (std::invalid_argument const& e) {
      message = e.what();
      EXPECT_TRUE(hasStackTrace(e));
    }
  });
  EXPECT_EQ(message, "something must be wrong with the transformators or m/z range");
  EXPECT_NE(log.find("linearRegression: coefficients ill-defined."), std::string::npos) << log;
}

TEST(FastIndexToMz, DescriptionsAndRefusedOperations) {
  ConstPtr const model = linearModel();
  // Raw values start at 0.5 instead of 0, so target index i has mass i + 0.5 and corresponds to
  // base index i + 0.5.
  ConstPtr const target = linearModel(1.0, Grid{0.5, 1.0});
  auto const lut = enableLookupTableOptimization(model, 10);
  EXPECT_EQ(lut->ToString(), "LookupTableOptimizedTransformator[ " + model->ToString() + " ]");

  auto const generic = linearCorrectionApproximation(model, target, 0.5, 0.25);
  // A cast to a reference throws std::bad_cast on a mismatch, so this line also checks that a base
  // without a lookup table gets the generic functor.
  auto const& typed = dynamic_cast<LinearCorrectionTransformator<GenericIndexToMzFunctor> const&>(*generic);
  EXPECT_EQ(typed.description(), "Generic [ Base=" + model->ToString() + " a = 0.5, b+1 = 1.25 ]");
  EXPECT_EQ(generic->ToString(), "LinearCorrectionTransformator[\n Target=" + target->ToString() +
                                     " Transform=" + typed.description() + "\n ]");

  FastIndexToMzActivator const activator(model, 10);
  ConstPtr const approximation = activator.approximateElseOriginal(target);
  // The text is compared up to "a = " and no further, because the numbers after it come from the
  // fit and their last digits may carry rounding.
  std::string const prefix = "LinearCorrectionTransformator[\n Target=" + target->ToString() +
                             " Transform=LUT-optimized [ Base=LookupTableOptimizedTransformator[ " + model->ToString() +
                             " ] a = ";
  EXPECT_EQ(approximation->ToString().substr(0, prefix.size()), prefix);

  for (ICalibrationTransformator const* t : {static_cast<ICalibrationTransformator const*>(lut.get()),
                                              static_cast<ICalibrationTransformator const*>(generic.get())}) {
    // Even comparing an object with itself is refused; there is no shortcut for identical
    // addresses.
    EXPECT_EQ(messageOf<std::logic_error>([&] { t->Equals(*t); }), "Equals is not implemented.");
    EXPECT_EQ(messageOf<std::logic_error>([&] { t->IndexWidthToMass(5.0, 1.0); }), "IndexWidthToMass is not implemented.");
  }
  ConstPtr const tof = tofModel();
  // The lookup table passes both range queries on to its model, while the corrected transformator
  // refuses the monotonic range, and does so with a runtime_error rather than the logic_error
  // above.
  EXPECT_EQ(enableLookupTableOptimization(tof, 10)->monotonicMassRange(500.0), tof->monotonicMassRange(500.0));
  EXPECT_EQ(enableLookupTableOptimization(tof, 10)->usableMassRange(500.0, 1e-3), tof->usableMassRange(500.0, 1e-3));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { generic->monotonicMassRange(5.0); }),
            "monotonicMassRange() not yet implemented for this particular transformator.");
  // Clones share what they read.
  auto const lutClone = clone<ICalibrationTransformator>(*lut);
  EXPECT_EQ(dynamic_cast<LookupTableOptimizedTransformator const&>(*lutClone).GetInterpolator().table(),
            dynamic_cast<LookupTableOptimizedTransformator const&>(*lut).GetInterpolator().table());
  // Compared through their text, since Equals throws for this type.
  EXPECT_EQ(clone<ICalibrationTransformator>(*generic)->ToString(), generic->ToString());
}

TEST(FastIndexToMz, OneActivatorServesManyTasks) {
  constexpr std::size_t kSmallBins = 20000;
  FastIndexToMzActivator const activator(tofModel(), kSmallBins, 1e-3);
  std::vector<ConstPtr> targets;
  // The targets drift away from the base step by step: k = 0 equals it, and k = 47 has a shift of
  // 0.47 and a relative change of 4.7e-6. Different targets make a mix-up between tasks visible.
  for (int k = 0; k < 48; ++k) targets.push_back(frame(0.01 * k, 1e-7 * k));
  std::vector<std::vector<double>> expected(targets.size());
  for (std::size_t k = 0; k < targets.size(); ++k) {
    // The reference results are computed one after another with the same activator, before any
    // parallel use of it.
    activator.approximateElseOriginal(targets[k])->IndexToMass(0, int(kSmallBins - 1), expected[k]);
  }

  // Both vectors get their full size beforehand. Each task then writes to its own element k and
  // nothing is reallocated, so no lock is needed.
  std::vector<std::vector<double>> got(targets.size());
  std::vector<double> errors(targets.size());
  tbb::task_arena arena(8);
  arena.execute([&] {
    // A grain size of 1 lets the ranges be split down to single targets, giving the arena's 8
    // slots a chance to overlap inside the shared activator.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, targets.size(), 1), [&](tbb::blocked_range<std::size_t> const& r) {
      for (std::size_t k = r.begin(); k != r.end(); ++k) {
        ConstPtr const approximation = activator.approximateElseOriginal(targets[k], &errors[k]);
        approximation->IndexToMass(0, int(kSmallBins - 1), got[k]);
      }
    });
  });
  for (std::size_t k = 0; k < targets.size(); ++k) {
    // Exact equality: the result for a target may depend neither on the order of the tasks nor on
    // what runs beside it.
    EXPECT_EQ(got[k], expected[k]) << k;
    EXPECT_LT(errors[k], 1e-3) << k;
  }
}

}  // namespace
