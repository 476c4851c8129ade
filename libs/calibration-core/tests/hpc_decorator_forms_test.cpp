// The HPC decorator's list and range forms against its single-value forms, element by element,
// over the inner models the calibrations build (plain and temperature-compensating TOF1, TOF2),
// with and without an index offset, at one and four OpenMP threads and inside the decorators that
// wrap it; and masses that are not finite, which pass through every form as the plain models pass
// them.

#include "calibration_test_support.hpp"
#include "calibrator_test_support.hpp"
#include "decorator_test_support.hpp"

#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using Transformation::CalibrationPolynomialHPC;
using Transformation::CalibrationTransformatorHPC;
using Transformation::CalibrationTransformatorIndexBoundsChecker;

// NaN compares unequal to everything, itself included, so the checks below test for it with
// std::isnan and use == just for the infinities.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/// A correction of a few mDa with curvature over 100..2000.
boost::shared_ptr<ICalibrationPolynomialHPC> polynomial() {
  // Coefficients run from the constant term upwards. At mass 500 the correction is 0.002 + 0.00075
  // - 0.00025 = 0.0025, and at 2000 it is 0.002 + 0.003 - 0.004 = 0.001.
  return boost::shared_ptr<ICalibrationPolynomialHPC>(
      new CalibrationPolynomialHPC({2e-3, 1.5e-6, -1e-9}, 0.0, 0.0, 100.0, 2000.0));
}

// release() hands the object made by the factory over to the shared pointer, which from then on is
// its owner.
ICalibrationTransformatorPtr compensatedTof1() {
  return modelOf(ICalibrationConstantsFunctionalPtr(
      createCalibrationConstantsFunctionalTOF1TemperatureCompensation(150, 4e5, 0.002, std::vector<double>{}).release()));
}

// Holds a recipe rather than a model. Each make() builds a new instance, so an index offset set in
// one combination cannot carry over into the next.
struct Model {
  char const* name;
  std::function<ICalibrationTransformatorPtr()> make;
};

/// The HPC decorator alone and inside (and around) an index-bounds checker.
std::vector<Model> models() {
  // Each call creates its own polynomial, so no two decorators are handed the same correction
  // object.
  auto hpcOver = [](ICalibrationTransformatorPtr const& inner) {
    return ICalibrationTransformatorPtr(new CalibrationTransformatorHPC(inner, polynomial()));
  };
  // The lambdas capture by value because they outlive this function; a reference to the local
  // hpcOver would dangle once the list is returned.
  return {
      {"HPC over TOF1", [=] { return hpcOver(modelOf(tof1Of({150, 4e5, 0.002}))); }},
      {"HPC over compensating TOF1", [=] { return hpcOver(compensatedTof1()); }},
      {"HPC over TOF2", [=] { return hpcOver(modelOf(tof2Of({150, 4e5, 0.002, 1e-5, 0.03}))); }},
      {"HPC over a bounds checker",
       [=] {
         // The largest index used below is 1000 + 250.3 * 299 = 75839.7, which stays within
         // 0..90000 even with the offset of 12.5, so the bounds do not come into play.
         return hpcOver(ICalibrationTransformatorPtr(
             new CalibrationTransformatorIndexBoundsChecker(modelOf(tof1Of({150, 4e5, 0.002})), 0.0, 90000.0)));
       }},
      {"bounds checker over HPC",
       [=] {
         // Here the checker is outermost, so the list and range calls enter through it and not
         // directly through the HPC decorator.
         return ICalibrationTransformatorPtr(
             new CalibrationTransformatorIndexBoundsChecker(hpcOver(compensatedTof1()), 0.0, 90000.0));
       }},
  };
}

// Results are compared with ==, without a tolerance: a list form has to reach exactly the double
// that the single-value form returns, whatever the thread count.
TEST(HpcDecoratorForms, EveryListAndRangeFormEqualsTheSingleValueForm) {
  std::vector<double> dIndices;
  std::vector<int> indices;
  for (int i = 0; i < 300; ++i) {  // beyond the lists the vector drivers convert in parallel
    // The step of 250.3 gives fractional indices for the double forms; the integer list beside it
    // has the same length, so one size check fits both.
    dIndices.push_back(1000.0 + 250.3 * i);
    indices.push_back(1000 + 250 * i);
  }
  for (int const threads : {1, 4}) {
    // Must be a named object that lives to the end of the loop body, so that the thread count
    // covers all conversions of this pass.
    OmpThreads const scoped(threads);
    for (Model const& m : models()) {
      for (double const offset : {0.0, 12.5}) {
        SCOPED_TRACE(testing::Message() << m.name << ", offset " << offset << ", " << threads << " threads");
        ICalibrationTransformatorPtr const t = m.make();
        // The offset has to be set before raws and masses are computed, since those are the inputs
        // of the reverse conversions and should belong to the same index scale.
        t->SetIndexOffset(offset);
        std::vector<double> raws, masses;
        for (double const d : dIndices) raws.push_back(t->DIndexToRaw(d));
        for (double const d : dIndices) masses.push_back(t->DIndexToMass(d));

        // Pairs a list call with the single-value call for element i. All results are carried as
        // double so that one loop can check integer and floating-point forms alike.
        struct Form {
          char const* name;
          std::function<std::vector<double>()> list;
          std::function<double(std::size_t)> single;
        };
        // The lambdas refer to t, raws and masses of this iteration and are used up within it. The
        // in-place forms work on a copy, which keeps the shared inputs unchanged for the entries
        // that follow. The range 1000..1299 includes both ends and so yields 300 values, as many
        // as the lists.
        std::vector<Form> const forms{
            {"DIndexToMass (in, out)", [&] { std::vector<double> out; t->DIndexToMass(dIndices, out); return out; },
             [&](std::size_t i) { return t->DIndexToMass(dIndices[i]); }},
            {"DIndexToMass (in place)", [&] { std::vector<double> v = dIndices; t->DIndexToMass(v); return v; },
             [&](std::size_t i) { return t->DIndexToMass(dIndices[i]); }},
            {"IndexToMass (list)", [&] { std::vector<double> out; t->IndexToMass(indices, out); return out; },
             [&](std::size_t i) { return t->IndexToMass(indices[i]); }},
            {"IndexToMass (range)", [&] { std::vector<double> out; t->IndexToMass(1000, 1299, out); return out; },
             [&](std::size_t i) { return t->IndexToMass(1000 + static_cast<int>(i)); }},
            {"RawToMass (in, out)", [&] { std::vector<double> out; t->RawToMass(raws, out); return out; },
             [&](std::size_t i) { return t->RawToMass(raws[i]); }},
            {"RawToMass (in place)", [&] { std::vector<double> v = raws; t->RawToMass(v); return v; },
             [&](std::size_t i) { return t->RawToMass(raws[i]); }},
            {"MassToRaw (in, out)", [&] { std::vector<double> out; t->MassToRaw(masses, out); return out; },
             [&](std::size_t i) { return t->MassToRaw(masses[i]); }},
            {"MassToDIndex (in place)", [&] { std::vector<double> v = masses; t->MassToDIndex(v); return v; },
             [&](std::size_t i) { return t->MassToDIndex(masses[i]); }},
            {"MassToIndex (list)",
             [&] {
               std::vector<int> out;
               t->MassToIndex(masses, out);
               // Converting int to double is exact, so the comparison by == loses nothing.
               return std::vector<double>(out.begin(), out.end());
             },
             [&](std::size_t i) { return static_cast<double>(t->MassToIndex(masses[i])); }},
        };
        for (Form const& f : forms) {
          std::vector<double> const list = f.list();
          // Has to stop the test on a mismatch: the loop below passes its index on to dIndices,
          // raws or masses, and a longer result would read past their end.
          ASSERT_EQ(list.size(), dIndices.size()) << f.name;
          std::size_t differing = 0;
          // Counts the differences so that a broken form gives one failure instead of up to 300. A
          // NaN in the list counts as differing, because NaN == NaN is false.
          for (std::size_t i = 0; i < list.size(); ++i) differing += list[i] == f.single(i) ? 0 : 1;
          EXPECT_EQ(differing, 0u) << f.name;
        }
      }
    }
  }
}

// A mass, raw value or index that is not finite passes through the correction as it passes through
// the plain models: no exception, and the finite neighbours are converted as usual.
TEST(HpcDecoratorForms, ValuesThatAreNotFinitePassThrough) {
  for (int const threads : {1, 4}) {
    OmpThreads const scoped(threads);
    ICalibrationTransformatorPtr const plain = compensatedTof1();
    // The decorator is built over plain, which also serves as the reference for what a value that
    // is not finite should turn into.
    CalibrationTransformatorHPC const hpc(plain, polynomial());
    for (double const bad : {kNaN, kInf, -kInf}) {
      SCOPED_TRACE(testing::Message() << bad << ", " << threads << " threads");
      // The bad value sits between two finite ones, so a conversion that stops early or spoils a
      // neighbour shows up in element 0 or 2. The same numbers serve as raw values and as indices.
      std::vector<double> const values{40000.0, bad, 60000.0};
      // Finite elements are compared with the decorator's own single-value form, the bad one with
      // the plain model's result. An infinity must match in sign too, while for NaN being NaN is
      // enough.
      auto const expectLike = [&](char const* name, std::vector<double> const& out, double plainBad,
                                  std::function<double(double)> const& single) {
        // A failed ASSERT inside a lambda leaves just the lambda; the test body then goes on with
        // the next form.
        ASSERT_EQ(out.size(), 3u) << name;
        EXPECT_EQ(out[0], single(values[0])) << name;
        EXPECT_EQ(out[2], single(values[2])) << name;
        EXPECT_TRUE(std::isnan(plainBad) ? std::isnan(out[1]) : out[1] == plainBad) << name << ": " << out[1];
      };
      std::vector<double> out;
      ASSERT_NO_THROW(hpc.RawToMass(values, out));
      expectLike("RawToMass", out, plain->RawToMass(bad), [&](double v) { return hpc.RawToMass(v); });
      ASSERT_NO_THROW(hpc.DIndexToMass(values, out));
      expectLike("DIndexToMass", out, plain->DIndexToMass(bad), [&](double v) { return hpc.DIndexToMass(v); });
      // This form overwrites its argument, so it gets a copy and values stays usable.
      std::vector<double> inPlace = values;
      ASSERT_NO_THROW(hpc.DIndexToMass(inPlace));
      expectLike("DIndexToMass in place", inPlace, plain->DIndexToMass(bad), [&](double v) { return hpc.DIndexToMass(v); });

      std::vector<double> const masses{500.0, bad, 800.0};
      ASSERT_NO_THROW(hpc.MassToRaw(masses, out));
      EXPECT_EQ(out[0], hpc.MassToRaw(500.0));
      // The expected value comes from the plain model again, since a mass that is not finite need
      // not map to itself as a raw value.
      EXPECT_TRUE(std::isnan(plain->MassToRaw(bad)) ? std::isnan(out[1]) : out[1] == plain->MassToRaw(bad));
      ASSERT_NO_THROW(hpc.MassesToPreciseMasses(masses, out));
      EXPECT_EQ(out[0], hpc.MassToPreciseMass(500.0));
      // Mass to mass involves no model conversion, so here the expected result is the bad value
      // itself.
      EXPECT_TRUE(std::isnan(bad) ? std::isnan(out[1]) : out[1] == bad);
      ASSERT_NO_THROW(hpc.PreciseMassesToMasses(masses, out));
      EXPECT_TRUE(std::isnan(bad) ? std::isnan(out[1]) : out[1] == bad);

      // The single-value forms give the same.
      EXPECT_TRUE(std::isnan(bad) ? std::isnan(hpc.MassToPreciseMass(bad)) : hpc.MassToPreciseMass(bad) == bad);
      EXPECT_TRUE(std::isnan(bad) ? std::isnan(hpc.PreciseMassToMass(bad)) : hpc.PreciseMassToMass(bad) == bad);
    }
  }
}

}  // namespace
}  // namespace qarn::calibration::test
