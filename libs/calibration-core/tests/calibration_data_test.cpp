// Calibration data records (lists copied, constants objects shared, delegating accessors and their
// refusal of missing or foreign constants), the calibration mode table row by row with an unknown id
// leaving a mode unchanged, and the HPC data record's use and validity rules.

#include "calibration_test_support.hpp"
#include "model_test_support.hpp"

#include <calibration-core/calibration/hpc_data.hpp>
#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/clone.hpp>

#include <boost/exception/get_error_info.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using V = std::vector<double>;

namespace {

// Exercises the records through their factories and interfaces, with each test building its own
// objects. A data record holds its lists by value but its constants through shared handles, so
// many checks write through one handle and read through another to tell sharing from copying. The
// time and raw-mass accessors keep nothing themselves: they reach into whatever physical constants
// object is attached at that moment, which is why a later replacement can make them throw. Mode
// and HPC record tests follow the same pattern of changing one thing and then checking that the
// related fields still agree.
double const nan = std::numeric_limits<double>::quiet_NaN();

TEST(CalibrationData, ValueConstructorsAndDefaults) {
  // The arguments are raw values, reference masses, time delay and time base. The two lists may
  // differ in length, and 2.5 and 0.125 are exact in binary, so plain equality is enough.
  auto const tof = createCalibrationDataTOF(V{1.0, 2.0}, V{3.0}, 2.5, 0.125);
  EXPECT_EQ(tof->GetTimeDelay(), 2.5);
  EXPECT_EQ(tof->GetTimeBase(), 0.125);
  EXPECT_EQ(tof->GetRawValues(), (V{1.0, 2.0}));
  EXPECT_EQ(tof->GetReferenceMZ(), V{3.0});
  EXPECT_TRUE(tof->GetWeights().empty());
  // The fallback constants are optional: the handle stays null until a caller sets one.
  EXPECT_FALSE(tof->GetFallbackFunctionalConstants());

  auto const trap = createCalibrationDataHalvery(V{}, V{}, 150.0, 20.0);
  EXPECT_EQ(trap->GetBeginRawMass(), 150.0);
  EXPECT_EQ(trap->GetMeasurementsPerRawMass(), 20.0);
  auto const defaultTrap = createCalibrationDataHalvery();
  // The default start of 0 and step of 1 come from the physical constants object the factory
  // attaches, since these accessors delegate to it.
  EXPECT_EQ(defaultTrap->GetBeginRawMass(), 0.0);
  EXPECT_EQ(defaultTrap->GetMeasurementsPerRawMass(), 1.0);

  // Both records must show the same time-of-flight defaults. The HPC factory returns another
  // interface, so its pointer is cast across to the TOF one, and a failed cast would give a null
  // handle.
  for (ICalibrationDataTOFPtr d : {createCalibrationDataTOF(), ICalibrationDataTOFPtr(boost::dynamic_pointer_cast<ICalibrationDataTOF>(
                                                                   createCalibrationDataHPC()))}) {
    // Stops here on a null handle, before the lines below dereference it.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetTimeDelay(), 0.0);
    EXPECT_EQ(d->GetTimeBase(), 1.0);
    EXPECT_TRUE(d->GetRawValues().empty());
  }
  // The order is a separate field and is not derived from the lists: it is 0 for the empty record
  // and still 0 with one raw value and one reference.
  EXPECT_EQ(createCalibrationDataHPC()->GetOrderPolynomial(), 0u);
  EXPECT_EQ(createCalibrationDataHPC(V{1.0}, V{2.0}, 3.0, 4.0)->GetOrderPolynomial(), 0u);

  auto const plain = createCalibrationData(V{1.0}, V{2.0, 3.0});
  // A plain record gets linear physical constants, unlike the TOF and ion-trap records, whose
  // accessors need their own kind.
  EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalLinear>(plain->GetPhysicalConstants()));
  EXPECT_TRUE(createCalibrationData()->GetRawValues().empty());
}

TEST(CalibrationData, ListsAreCopiedInAndOut) {
  auto const d = createCalibrationDataTOF();
  V raws{1.0, 2.0, 3.0};
  d->SetRawValues(raws);
  d->SetReferenceMZ(V{5.0});  // another length is accepted
  d->SetWeights(V{0.5, 0.5});
  // Changes the caller's vector after the call. A record that kept a reference would now show 99.0
  // as its first value.
  raws[0] = 99.0;
  EXPECT_EQ(d->GetRawValues(), (V{1.0, 2.0, 3.0}));
  EXPECT_EQ(d->GetReferenceMZ(), V{5.0});
  EXPECT_EQ(d->GetWeights(), (V{0.5, 0.5}));
  // Feeds the record its own list. The setter has to cope with an argument that may refer to the
  // very member it is about to overwrite.
  d->SetRawValues(d->GetRawValues());
  EXPECT_EQ(d->GetRawValues(), (V{1.0, 2.0, 3.0}));
}

TEST(CalibrationData, ClonesShareTheConstantsObjectsButNotTheLists) {
  auto const fallback = createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.0);
  auto const d = createCalibrationDataHPC(V{1.0}, V{2.0}, 2.5, 0.125);
  auto const asTof = boost::dynamic_pointer_cast<ICalibrationDataTOF>(d);
  ASSERT_TRUE(asTof);
  asTof->SetFallbackFunctionalConstants(fallback);
  d->SetOrderPolynomial(3);

  // The clone arrives with single ownership, so release() hands it to a boost pointer, which the
  // boost casts below need. From then on that pointer alone deletes it.
  auto const copy = boost::shared_ptr<ICalibrationDataHPC>(clone(*d).release());
  auto const copyAsTof = boost::dynamic_pointer_cast<ICalibrationDataTOF>(copy);
  EXPECT_EQ(copy->GetOrderPolynomial(), 3u);
  // Compares pointers and not values: both records must hold the same physical constants object.
  EXPECT_EQ(copy->GetPhysicalConstants(), d->GetPhysicalConstants());
  EXPECT_EQ(copyAsTof->GetFallbackFunctionalConstants(), fallback);

  // The setter writes into the shared constants object, so the source's time base goes from 0.125
  // to 0.5 as well, through both of its interfaces.
  copy->SetTimeBase(0.5);
  EXPECT_EQ(d->GetTimeBase(), 0.5);
  EXPECT_EQ(asTof->GetTimeBase(), 0.5);
  // Lists are held per record, so this write stays with the copy.
  copy->SetRawValues(V{7.0});
  EXPECT_EQ(d->GetRawValues(), V{1.0});
  // Replacing a handle on the copy leaves the source's.
  copy->SetPhysicalConstants(createCalibrationConstantsPhysicalTOF(9.0, 9.0));
  EXPECT_EQ(d->GetTimeBase(), 0.5);
  // The copy now reads 9.0 from its new object while the source keeps 0.5 from the old one.
  // Sharing ends when a handle is replaced, not when a value is written.
  EXPECT_EQ(copy->GetTimeBase(), 9.0);
  // Clearing the fallback is allowed and likewise affects just the copy's handle.
  copyAsTof->SetFallbackFunctionalConstants(nullptr);
  EXPECT_EQ(asTof->GetFallbackFunctionalConstants(), fallback);

  // Through its TOF interface the HPC record shows the same fields.
  EXPECT_EQ(asTof->GetTimeDelay(), d->GetTimeDelay());
  EXPECT_EQ(asTof->GetRawValues(), d->GetRawValues());
}

TEST(CalibrationData, SharingATransformationsConstantsChangesThem) {
  ICalibrationTransformatorPtr const model(createTransformatorTof(2.0, 0.25, 0.0, 4e5, 0.0));
  auto const physicalCopy = model->GetPhysicalConstants();
  auto const d = createCalibrationDataTOF();
  d->SetPhysicalConstants(physicalCopy);
  // The record stored the handle it was given, so this changes the time delay from 2.0 to 7.0 in
  // the object that physicalCopy also points to. Clone the constants first where that is not
  // wanted.
  d->SetTimeDelay(7.0);
  EXPECT_EQ(boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(physicalCopy)->GetTimeDelay(), 7.0);
}

TEST(CalibrationData, DelegatingAccessorsRefuseMissingOrForeignConstants) {
  auto const tof = createCalibrationDataTOF();
  auto const trap = createCalibrationDataHalvery();
  auto const hpc = createCalibrationDataHPC();
  // The setter takes any kind of physical constants. The kind is checked when a delegating
  // accessor is called, so a mismatch shows up there and not here.
  tof->SetPhysicalConstants(createCalibrationConstantsPhysicalHalvery());
  trap->SetPhysicalConstants(createCalibrationConstantsPhysicalTOF());
  // Null is accepted too and reads back as null. The accessors then report missing constants, a
  // different text from the one for foreign constants.
  hpc->SetPhysicalConstants(nullptr);
  EXPECT_FALSE(hpc->GetPhysicalConstants());
  // Each case pairs a call with its full message. The HPC record reports under the
  // CalibrationDataTOF name, because its time accessors are the TOF record's.
  struct Case {
    char const* name;
    std::function<void()> f;
    std::string message;
  } const cases[] = {
      {"TOF get", [&] { tof->GetTimeDelay(); },
       "CalibrationDataTOF::GetTimeDelay: the physical constants are not time-of-flight constants (ICalibrationConstantsPhysicalTOF)"},
      {"TOF set", [&] { tof->SetTimeBase(1.0); },
       "CalibrationDataTOF::SetTimeBase: the physical constants are not time-of-flight constants (ICalibrationConstantsPhysicalTOF)"},
      {"HPC without", [&] { hpc->GetTimeBase(); }, "CalibrationDataTOF::GetTimeBase: the calibration data hold no physical constants"},
      {"trap get", [&] { trap->GetMeasurementsPerRawMass(); },
       "CalibrationDataHalvery::GetMeasurementsPerRawMass: the physical constants are not ion-trap constants "
       "(ICalibrationConstantsPhysicalHalvery)"},
      {"trap set", [&] { trap->SetBeginRawMass(1.0); },
       "CalibrationDataHalvery::SetBeginRawMass: the physical constants are not ion-trap constants "
       "(ICalibrationConstantsPhysicalHalvery)"},
  };
  for (auto const& c : cases) EXPECT_EQ(messageOf<std::runtime_error>(c.f), c.message) << c.name;
}

TEST(CalibrationMode, TableRowByRow) {
  // Ids with identical table entries share a row, so changing one id's numbers means moving it to
  // a row of its own.
  struct Row {
    std::vector<int> ids;
    int category;
    char const* name;
    unsigned minimal, suggested;
  } const rows[] = {
      {{0, 19, 22}, 3, "time of flight", 1, 4},
      {{1, 2, 18}, 3, "time of flight", 1, 1},
      {{3}, 1, "linear", 1, 2},
      {{4}, 3, "time of flight", 1, 10},
      {{5, 6, 7, 21}, 3, "time of flight", 3, 4},
      {{8, 9}, 4, "icr/ftms", 3, 4},
      {{11}, 1, "linear", 2, 2},
      {{12, 13}, 3, "time of flight", 1, 2},
      {{14, 15, 17}, 3, "time of flight", 4, 5},
      {{16}, 3, "time of flight", 5, 6},
      {{20}, 3, "time of flight", 2, 4},
  };
  int covered = 0;
  for (auto const& row : rows) {
    for (int id : row.ids) {
      // Adds the id to any failure message, since the loops would otherwise hide which one failed.
      SCOPED_TRACE(id);
      auto const mode = createCalibrationMode(static_cast<ICalibrationMode::ModeId>(id));
      EXPECT_EQ(mode->GetModeID(), id);
      EXPECT_EQ(mode->GetCategoryID(), row.category);
      EXPECT_EQ(mode->GetCategoryName(), row.name);
      EXPECT_EQ(mode->GetMinimalNumberOfPoints(), row.minimal);
      EXPECT_EQ(mode->GetSuggestedNumberOfPoints(), row.suggested);
      // The table supplies no technical or user name, so both stay empty for the ids listed here.
      EXPECT_EQ(mode->GetModeTechnicalName(), "");
      EXPECT_EQ(mode->GetModeUserName(), "");
      ++covered;
    }
  }
  // Guards the table above against a dropped id: the rows hold 3, 3, 1, 1, 4, 2, 1, 2, 3, 1 and 1
  // ids.
  EXPECT_EQ(covered, 22);  // every known id: 0 to 9 and 11 to 22
  // Ties a few enumerators to their numbers, because the rows are written with plain integers.
  EXPECT_EQ(ICalibrationMode::ID_MODE_C1, 2);
  EXPECT_EQ(ICalibrationMode::ID_MODE_LINEAR, 3);
  EXPECT_EQ(ICalibrationMode::ID_MODE_QUADRATIC_C1C2C0, 7);
}

TEST(CalibrationMode, UnknownIdsAreRefusedAndLeaveTheModeUnchanged) {
  // Covers the gap at 10, the first values past 22 and negative ones. The -1 that a blank mode
  // reports as its id is not accepted as an argument.
  for (int id : {10, 23, 24, -1, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { createCalibrationMode(static_cast<ICalibrationMode::ModeId>(id)); }),
              "Unknown calibration mode");
  }
  auto const mode = createCalibrationMode(ICalibrationMode::ID_MODE_CUBIC_C1_DM);
  try {
    mode->SetModeID(static_cast<ICalibrationMode::ModeId>(10));
    // Reached when nothing was thrown; it records a failure and leaves the test.
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown calibration mode");
    EXPECT_TRUE(hasStackTrace(e));
    // The function name travels as boost error information. The exception is caught as a standard
    // type, so it must be cast across to boost::exception to read it.
    auto const* function = boost::get_error_info<boost::throw_function>(dynamic_cast<boost::exception const&>(e));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(std::string(*function), "void qarn::calibration::Calibration::CalibrationMode::SetDataFromModeID()");
  }
  // Id, category and point counts must still belong together after the refusal: 16 with 3, 5 and
  // 6, with nothing taken from the rejected id.
  EXPECT_EQ(mode->GetModeID(), 16);
  EXPECT_EQ(mode->GetCategoryID(), 3);
  EXPECT_EQ(mode->GetMinimalNumberOfPoints(), 5u);
  EXPECT_EQ(mode->GetSuggestedNumberOfPoints(), 6u);

  // A mode without an id stays without one.
  auto const blank = createCalibrationMode();
  EXPECT_THROW(blank->SetModeID(static_cast<ICalibrationMode::ModeId>(23)), std::runtime_error);
  EXPECT_EQ(blank->GetModeID(), -1);
  EXPECT_EQ(blank->GetCategoryID(), 0);
  EXPECT_EQ(blank->GetCategoryName(), "");
}

TEST(CalibrationMode, SetModeIdFillsTheNewEntryAndClonesCopyEverything) {
  auto const mode = createCalibrationMode(ICalibrationMode::ID_MODE_LINEAR);
  EXPECT_EQ(mode->GetCategoryName(), "linear");
  // Moving from one entry to another must replace all the derived fields, not just the id:
  // category 1 becomes 3 and the point counts go from 1 and 2 to 5 and 6.
  mode->SetModeID(ICalibrationMode::ID_MODE_CUBIC_C1_DM);
  EXPECT_EQ(mode->GetCategoryID(), 3);
  EXPECT_EQ(mode->GetCategoryName(), "time of flight");
  EXPECT_EQ(mode->GetMinimalNumberOfPoints(), 5u);
  EXPECT_EQ(mode->GetSuggestedNumberOfPoints(), 6u);

  auto const blank = createCalibrationMode();
  blank->SetModeID(ICalibrationMode::ID_MODE_FTMS_8);
  EXPECT_EQ(blank->GetCategoryName(), "icr/ftms");

  auto const copy = clone(*mode);
  // Changes the source after cloning, so a copy that shared its state would no longer report 16.
  mode->SetModeID(ICalibrationMode::ID_MODE_HPC);
  EXPECT_EQ(copy->GetModeID(), 16);
  EXPECT_EQ(copy->GetCategoryName(), "time of flight");
  EXPECT_EQ(copy->GetMinimalNumberOfPoints(), 5u);
}

TEST(HPCData, ConstructionUseAndValidity) {
  // The use flag is passed as true, but without coefficients the constructor stores false, which
  // keeps the record valid.
  HPCData const empty(V{}, 1.0, 2.0, 100.0, 200.0, true);
  EXPECT_EQ(empty.Order, 0u);
  EXPECT_FALSE(empty.bUse);
  EXPECT_TRUE(empty.CheckCalibData());
  EXPECT_TRUE(HPCData().CheckCalibData());

  HPCData const three(V{1e-3, 2e-6, 3e-9}, 1.0, 2.0, 100.0, 200.0, true);
  // The order is the number of coefficients less one, so three give 2; an empty list gives 0
  // instead of wrapping below zero.
  EXPECT_EQ(three.Order, 2u);
  EXPECT_TRUE(three.bUse);
  EXPECT_TRUE(three.CheckCalibData());

  // An inverted range: the constructor stores the flag, the setter refuses it, the check fails.
  HPCData inverted(V{1e-3}, 0.0, 0.0, 500.0, 400.0, true);
  EXPECT_TRUE(inverted.bUse);
  EXPECT_FALSE(inverted.CheckCalibData());
  inverted.SetHPCUse(true);
  EXPECT_FALSE(inverted.bUse);
  // The range is still 500 to 400, yet the record now passes: the check objects to an inverted
  // range while the flag is set.
  EXPECT_TRUE(inverted.CheckCalibData());

  HPCData usable(V{1e-3}, 0.0, 0.0, 400.0, 500.0, false);
  usable.SetHPCUse(true);
  EXPECT_TRUE(usable.bUse);
  usable.SetHPCUse(false);
  EXPECT_FALSE(usable.bUse);
  HPCData noCoefficients;
  noCoefficients.SetHPCUse(true);
  // Asking for use without coefficients leaves the flag off and does not throw, so callers must
  // read the flag back.
  EXPECT_FALSE(noCoefficients.bUse);
  // A record filled by hand with the flag but no coefficients is invalid.
  noCoefficients.bUse = true;
  EXPECT_FALSE(noCoefficients.CheckCalibData());
}

TEST(HPCData, EqualityCopiesAndGetData) {
  HPCData const a(V{1e-3, 2e-6}, 1.0, 2.0, 100.0, 200.0, true);
  HPCData b = a;
  EXPECT_TRUE(a == b);
  b.bUse = false;
  EXPECT_TRUE(a != b);
  HPCData withNan(V{1e-3}, 1.0, nan, 100.0, 200.0, true);
  auto const copy = withNan.Copy();
  // NaN is unequal to itself, so a record holding one differs even from its exact copy; both
  // operators have to agree on that.
  EXPECT_FALSE(*copy == withNan);
  EXPECT_TRUE(*copy != withNan);
  // The lists are compared by length too: a trailing zero coefficient makes the records unequal
  // although the polynomial has the same values.
  EXPECT_FALSE(HPCData(V{1.0}, 0, 0, 0, 0, false) == HPCData(V{1.0, 0.0}, 0, 0, 0, 0, false));

  auto deep = a.Copy();
  // Writes into the copy's vector; a shared list would change the first coefficient of a as well.
  deep->vCoeff[0] = 5.0;
  EXPECT_EQ(a.vCoeff[0], 1e-3);

  std::uint32_t order = 9;
  // The outputs start with wrong values, and this list is longer than the result, so leftovers
  // would show. Two coefficients must replace the three sevens.
  V coefficients{7.0, 7.0, 7.0};
  double c2 = 0, c0 = 0, lo = 0, hi = 0;
  bool use = false;
  a.Get_Data(order, coefficients, c2, c0, lo, hi, use);
  EXPECT_EQ(order, 1u);
  EXPECT_EQ(coefficients, (V{1e-3, 2e-6}));
  EXPECT_EQ(c2, 1.0);
  EXPECT_EQ(c0, 2.0);
  EXPECT_EQ(lo, 100.0);
  EXPECT_EQ(hi, 200.0);
  EXPECT_TRUE(use);
}

}  // namespace
