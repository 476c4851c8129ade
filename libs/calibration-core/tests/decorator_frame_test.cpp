// The decorator frame: the innermost calibration mode through nested decorators, the two decoratee
// holders (a mutable decorator's copy owns its decoratee, a read-only one's shares it), the
// forwarding mix-ins, the refused setters and the errors of the frame.

#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"

#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/transformation/fast/linear_correction.hpp>
#include <calibration-core/transformation/fast/lookup_table_optimization.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::CalibrationPolynomialHPC;
using Transformation::CalibrationTransformatorHPC;
using Transformation::CalibrationTransformatorIndexBoundsChecker;

namespace {

// A correction for the tests that need such a decorator in place. None of them checks a corrected
// mass, so its numbers carry no expectation.
boost::shared_ptr<ICalibrationPolynomialHPC> smallCorrection() {
  return boost::shared_ptr<ICalibrationPolynomialHPC>(new CalibrationPolynomialHPC({1e-3, 1e-6}, 0.0, 0.0, 100.0, 2000.0));
}

// The stack is model, checker, hpc, fake, lookup table, from the inside out. Each layer has to
// pass the question inwards until the model answers, rather than report a mode of its own.
TEST(DecoratorFrame, InnermostCalibrationModeThroughNestedDecorators) {
  ModelPtr model = tofModel();
  // The mode must be set before wrapping: the checker copies the model, so a later change to this
  // object would not be seen through the stack.
  model->SetCalibMode(7);
  ModelPtr checker(new CalibrationTransformatorIndexBoundsChecker(model, 0.0, 1000.0));
  ModelPtr hpc(new CalibrationTransformatorHPC(checker, smallCorrection()));
  ICalibrationTransformatorConstPtr fake(new ForwardingFake(hpc));
  ICalibrationTransformatorConstPtr lut = enableLookupTableOptimization(fake, 100);

  // The explicit conversions give the list elements one common type, as checker and hpc are
  // mutable pointers while fake and lut are const ones.
  for (ICalibrationTransformatorConstPtr const& t : {ICalibrationTransformatorConstPtr(checker), ICalibrationTransformatorConstPtr(hpc), fake, lut}) {
    // The cast is to a reference, so a layer that is not a decorator would throw std::bad_cast
    // instead of yielding null.
    EXPECT_EQ(dynamic_cast<ICalibrationTransformatorDecorator const&>(*t).GetInternalTransformatorCalibMode(), 7)
        << t->ToString();
  }
  // Setting the mode through the outer mutable decorators reaches the model they own.
  hpc->SetCalibMode(3);
  EXPECT_EQ(dynamic_cast<ICalibrationTransformatorDecorator const&>(*hpc).GetInternalTransformatorCalibMode(), 3);
  EXPECT_EQ(model->GetCalibMode(), 7);  // the decorators hold copies
}

// The difference follows from mutability. A mutable decorator passes setters on to its decoratee,
// so two copies sharing one would change each other; read-only ones refuse setters and can share.
TEST(DecoratorFrame, AMutableDecoratorsCopyOwnsItsDecorateeAReadOnlyOnesShares) {
  ModelPtr model = tofModel();
  CalibrationTransformatorIndexBoundsChecker source(model, -1e9, 1e9);
  auto copy = clone<ICalibrationTransformator>(source);
  // Different addresses prove that the copy has its own decoratee. The setters below then show
  // that nothing written to it reaches the source.
  EXPECT_NE(&dynamic_cast<ICalibrationTransformatorDecorator&>(*copy).GetInternalTransformator(),
            &source.GetInternalTransformator());
  // Taken before the copy is changed, since the source must still give exactly this index
  // afterwards.
  double const before = source.MassToDIndex(500.0);
  copy->SetIndexOffset(10.0);
  copy->SetCalibMode(5);
  EXPECT_EQ(source.MassToDIndex(500.0), before);
  // The offset is subtracted from the index: if the source gives 200 for this mass, the copy with
  // offset 10 gives 190.
  EXPECT_EQ(copy->MassToDIndex(500.0), before - 10.0);
  // The source's decoratee still has the mode it copied from the model, although the copy has been
  // set to 5.
  EXPECT_EQ(source.GetInternalTransformatorCalibMode(), model->GetCalibMode());
  EXPECT_EQ(dynamic_cast<ICalibrationTransformatorDecorator&>(*copy).GetInternalTransformatorCalibMode(), 5);

  auto const lut = enableLookupTableOptimization(model, 100);
  auto const lutCopy = clone<ICalibrationTransformator>(*lut);
  auto const& decorator = dynamic_cast<ICalibrationTransformatorDecorator const&>(*lut);
  // Here identity is required, not equality: the table and its copy both refer to the very model
  // passed in, which is not cloned on the way.
  EXPECT_EQ(&dynamic_cast<ICalibrationTransformatorDecorator const&>(*lutCopy).GetInternalTransformator(), model.get());
  EXPECT_EQ(&decorator.GetInternalTransformator(), model.get());
}

// Each read-only decorator is paired with each setter. Besides the refusal itself, the test checks
// that a refused call leaves the conversion unchanged.
TEST(DecoratorFrame, ReadOnlyDecoratorsRefuseEverySetterAndMutableAccess) {
  ModelPtr model = tofModel();
  // The decorators are held through mutable pointers, because the setters could not even be called
  // through const ones. Ownership of the factories' results is released into them.
  std::vector<std::pair<std::string, ModelPtr>> decorators{
      {"lookup table", ModelPtr(enableLookupTableOptimization(model, 1000).release())},
      {"linear correction", ModelPtr(linearCorrectionApproximation(model, model, 0.5, 0.01).release())},
      {"forwarding fake", ModelPtr(new ForwardingFake(model))},
  };
  // A setter added to the interface is covered only once it has a row here. The argument values do
  // not matter, as no call may get as far as using them.
  std::vector<std::pair<char const*, std::function<void(ICalibrationTransformator&)>>> const setters{
      {"SetMeasurementModeInfo", [](ICalibrationTransformator& t) { t.SetMeasurementModeInfo({}); }},
      {"SetCalibMode", [](ICalibrationTransformator& t) { t.SetCalibMode(9); }},
      {"SetIndexOffset", [](ICalibrationTransformator& t) { t.SetIndexOffset(1.0); }},
      {"AssimilateIndexOffset", [](ICalibrationTransformator& t) { t.AssimilateIndexOffset(); }},
      {"AdaptRawIndexTransform", [](ICalibrationTransformator& t) { t.AdaptRawIndexTransform(2100.0, 2200.0); }},
  };
  for (auto& [name, decorator] : decorators) {
    std::vector<double> before;
    // Masses of the first indices, compared after all the setters have been tried. A setter that
    // changed the decoratee before throwing would show up as a difference.
    decorator->IndexToMass(0, 50, before);
    for (auto const& [setter, call] : setters) {
      // The init captures are needed because name, decorator, setter and call are structured
      // bindings, which a lambda could not capture directly before C++20.
      EXPECT_EQ(messageOf<std::logic_error>([&call = call, &decorator = decorator] { call(*decorator); }), "This transformator is not mutable.")
          << name << " " << setter;
    }
    std::vector<double> after;
    decorator->IndexToMass(0, 50, after);
    EXPECT_EQ(after, before) << name;
    // The reference is non-const, so the call below selects the mutable overload, the one that
    // must throw. std::as_const afterwards selects the const overload, which has to return the
    // shared model itself.
    auto& asDecorator = dynamic_cast<ICalibrationTransformatorDecorator&>(*decorator);
    EXPECT_EQ(messageOf<std::logic_error>([&] { asDecorator.GetInternalTransformator(); }),
              "ConstDecoratorBase has no mutable decoratee.")
        << name;
    EXPECT_EQ(&std::as_const(asDecorator).GetInternalTransformator(), model.get()) << name;
  }
}

// The fake is compared with its model operation by operation, so a forwarder that calls the wrong
// overload or swaps arguments gives a different result.
TEST(DecoratorFrame, EveryReadOperationIsForwardedUnchanged) {
  ModelPtr model = tofModel();
  // A record is set so that there is something to compare: the check below dereferences the
  // measurement mode info of both objects.
  model->SetMeasurementModeInfo(createMeasurementModeInfo(1, 2, 3, 4));
  ForwardingFake fake(model);
  ICalibrationTransformator const& m = *model;
  ICalibrationTransformator const& f = fake;

  EXPECT_EQ(f.GetStrategyID(), m.GetStrategyID());
  EXPECT_EQ(f.GetIndexOffset(), m.GetIndexOffset());
  EXPECT_EQ(f.GetCalibMode(), m.GetCalibMode());
  EXPECT_TRUE(f.GetFunctionalConstants()->Equals(m.GetFunctionalConstants()));
  EXPECT_TRUE(f.GetPhysicalConstants()->Equals(m.GetPhysicalConstants()));
  EXPECT_TRUE(f.GetMeasurementModeInfo()->Equals(*m.GetMeasurementModeInfo()));

  using Scalar = std::function<double(ICalibrationTransformator const&, double)>;
  // All operations share one signature, so each lambda scales the same v to its own domain: v =
  // 250 serves as mass 250, raw value 2500 and index 7500. Integer results are widened to double.
  std::vector<std::pair<char const*, Scalar>> const scalars{
      {"MassToRaw", [](auto const& t, double v) { return t.MassToRaw(v); }},
      {"RawToMass", [](auto const& t, double v) { return t.RawToMass(v * 10); }},
      {"MassToIndex", [](auto const& t, double v) { return double(t.MassToIndex(v)); }},
      {"MassToDIndex", [](auto const& t, double v) { return t.MassToDIndex(v); }},
      {"DIndexToMass", [](auto const& t, double v) { return t.DIndexToMass(v * 30); }},
      {"IndexToMass", [](auto const& t, double v) { return t.IndexToMass(int(v * 30)); }},
      {"IndexWidthToMass", [](auto const& t, double v) { return t.IndexWidthToMass(v, 3.0); }},
      {"MassWidthToIndex", [](auto const& t, double v) { return t.MassWidthToIndex(v, 0.1); }},
      {"IndexToRaw", [](auto const& t, double v) { return t.IndexToRaw(int(v * 30)); }},
      {"DIndexToRaw", [](auto const& t, double v) { return t.DIndexToRaw(v * 30); }},
      {"RawToIndex", [](auto const& t, double v) { return double(t.RawToIndex(v * 10)); }},
      {"RawToDIndex", [](auto const& t, double v) { return t.RawToDIndex(v * 10); }},
  };
  for (auto const& [name, op] : scalars) {
    // No tolerance is allowed, because a forwarder hands back the model's own result and has no
    // arithmetic that could round.
    for (double v : {250.0, 777.7, 1999.5}) EXPECT_EQ(bitsOf(op(f, v)), bitsOf(op(m, v))) << name << " " << v;
  }

  using Vector = std::function<void(ICalibrationTransformator const&, std::vector<double>&)>;
  // The same list goes to the mass, raw and index operations. Whether the values are sensible for
  // each does not matter, as only the agreement of fake and model is checked.
  std::vector<double> const input = spread(300, 20.0, 2500.0);
  // The in-place overloads read and overwrite the same vector, so it is filled with the input
  // first. The range row starts at -3 so that negative indices are forwarded too.
  std::vector<std::pair<char const*, Vector>> const vectors{
      {"MassToRaw", [&](auto const& t, auto& out) { t.MassToRaw(input, out); }},
      {"MassToRaw in place", [&](auto const& t, auto& out) { out = input; t.MassToRaw(out); }},
      {"RawToMass", [&](auto const& t, auto& out) { t.RawToMass(input, out); }},
      {"RawToMass in place", [&](auto const& t, auto& out) { out = input; t.RawToMass(out); }},
      {"MassToDIndex", [&](auto const& t, auto& out) { t.MassToDIndex(input, out); }},
      {"MassToDIndex in place", [&](auto const& t, auto& out) { out = input; t.MassToDIndex(out); }},
      {"DIndexToMass", [&](auto const& t, auto& out) { t.DIndexToMass(input, out); }},
      {"DIndexToMass in place", [&](auto const& t, auto& out) { out = input; t.DIndexToMass(out); }},
      {"DIndexToRaw", [&](auto const& t, auto& out) { t.DIndexToRaw(input, out); }},
      {"DIndexToRaw in place", [&](auto const& t, auto& out) { out = input; t.DIndexToRaw(out); }},
      {"RawToDIndex", [&](auto const& t, auto& out) { t.RawToDIndex(input, out); }},
      {"RawToDIndex in place", [&](auto const& t, auto& out) { out = input; t.RawToDIndex(out); }},
      {"IndexToMass list", [&](auto const& t, auto& out) { t.IndexToMass(std::vector<int>{0, 5, 700}, out); }},
      {"IndexToMass range", [&](auto const& t, auto& out) { t.IndexToMass(-3, 40, out); }},
      {"IndexToRaw list", [&](auto const& t, auto& out) { t.IndexToRaw(std::vector<int>{0, 5, 700}, out); }},
      {"MassToIndex", [&](auto const& t, auto& out) {
         // These overloads fill a vector of int. Copying it into doubles, which represent every
         // 32-bit integer exactly, fits them into the common signature without hiding a
         // difference.
         std::vector<int> k;
         t.MassToIndex(input, k);
         out.assign(k.begin(), k.end());
       }},
      {"RawToIndex", [&](auto const& t, auto& out) {
         std::vector<int> k;
         t.RawToIndex(input, k);
         out.assign(k.begin(), k.end());
       }},
  };
  for (auto const& [name, op] : vectors) {
    // Both vectors start empty for each operation, so no result of an earlier row can stand in for
    // one that was not written.
    std::vector<double> expected, got;
    op(m, expected);
    op(f, got);
    EXPECT_EQ(got, expected) << name;
  }
}

TEST(DecoratorFrame, TheFrameErrors) {
  // Both pointers are null. Two types are needed because the mutable decorators take a mutable
  // decoratee and the read-only ones a const one.
  ModelPtr const none;
  ICalibrationTransformatorConstPtr const noneConst;
  std::string const nonNull = "Decorator needs non-null decoratee.";
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { ForwardingFake f(noneConst); }), nonNull);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { enableLookupTableOptimization(noneConst, 10); }), nonNull);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { CalibrationTransformatorHPC h(none, smallCorrection()); }), nonNull);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] {
              // A complete decorator to serve as the second argument, so that the null decoratee
              // is the only thing wrong with the constructor call that follows.
              CalibrationTransformatorHPC like(tofModel(), smallCorrection());
              CalibrationTransformatorHPC h(std::unique_ptr<ICalibrationTransformator>(), like);
            }),
            nonNull);
  // The checker clones the decoratee it is given, and the clone helper meets the null first. The
  // message is therefore the helper's and not the frame's.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { CalibrationTransformatorIndexBoundsChecker c(none, 0, 1); }),
            "clone(boost::shared_ptr<T>) expects a non-null pointer");

  // The range operations a decorator does not offer are the interface's own, with a stack trace.
  CalibrationTransformatorIndexBoundsChecker checker(tofModel(), 0.0, 1000.0);
  CalibrationTransformatorHPC hpc(tofModel(), smallCorrection());
  std::string const usable = "usableMassRange() not yet implemented for this particular transformator.";
  std::string const monotonic = "monotonicMassRange() not yet implemented for this particular transformator.";
  // usableMassRange is missing from both decorators, so the call ends in the interface's default
  // although each has a model inside. For monotonicMassRange this holds for hpc only.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { checker.usableMassRange(500.0, 1e-3); }), usable);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { hpc.usableMassRange(500.0, 1e-3); }), usable);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { hpc.monotonicMassRange(500.0); }), monotonic);
  try {
    // The exception is caught by hand because messageOf yields only its text, and the stack trace
    // check needs the object. That this call throws was established just above, so the handler is
    // reached.
    hpc.monotonicMassRange(500.0);
  } catch (std::runtime_error const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
  // The checker hands the monotonic range on to its model.
  EXPECT_EQ(checker.monotonicMassRange(500.0), checker.GetInternalTransformator().monotonicMassRange(500.0));
}

// A lookup table only speeds up its decoratee and has no stored form of its own. It must report
// the model's type and prefix and write the model's data, so that reading it back gives the model.
TEST(DecoratorFrame, ALookupTableIsWrittenExactlyAsItsDecoratee) {
  ModelPtr model = linearModel();
  model->SetMeasurementModeInfo(createMeasurementModeInfo(1, 2, 3, 4));
  auto const lut = enableLookupTableOptimization(model, 100);
  auto const& lutForms = dynamic_cast<ICalibrationSerializationTransformators const&>(*lut);
  auto const& modelForms = dynamic_cast<ICalibrationSerializationTransformators const&>(*model);

  EXPECT_EQ(lutForms.GetTransformatorSerializeType(), modelForms.GetTransformatorSerializeType());
  EXPECT_EQ(lutForms.GetTransformatorSerializePraefix(), "V9.9CLinearTestModel");
  // Both strings start with the same content. The comparison therefore also covers whether
  // existing text is kept or replaced, which must happen alike on both sides.
  std::string a = "x", b = "x";
  lutForms.SerializeDataToString(a);
  modelForms.SerializeDataToString(b);
  EXPECT_EQ(a, b);
  // The model refuses this form with a logic_error. Equal messages show that the table passes the
  // model's refusal on instead of raising one of its own.
  EXPECT_EQ(messageOf<std::logic_error>([&] { lutForms.SerializeToString(a); }),
            messageOf<std::logic_error>([&] { modelForms.SerializeToString(b); }));

  // A decoratee without the serialisation interface makes every forwarded form a bad cast.
  auto const overFake = enableLookupTableOptimization(ICalibrationTransformatorConstPtr(new ForwardingFake(model)), 100);
  // This cast succeeds, since the table itself implements the interface. The failure comes later,
  // inside each call, when the table looks for the same interface on its decoratee.
  auto const& fakeForms = dynamic_cast<ICalibrationSerializationTransformators const&>(*overFake);
  std::vector<unsigned char> blob;
  EXPECT_THROW(fakeForms.SerializeToBlob(blob), std::bad_cast);
  EXPECT_THROW(fakeForms.GetTransformatorSerializeType(), std::bad_cast);
  EXPECT_THROW(fakeForms.SerializeToString(a), std::bad_cast);
  EXPECT_THROW(fakeForms.GetTransformatorSerializePraefix(), std::bad_cast);
  EXPECT_THROW(fakeForms.SerializeDataToString(a), std::bad_cast);
}

}  // namespace
