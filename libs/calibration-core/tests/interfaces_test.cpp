// The root interfaces: typed cloning, one root behind many views, the transformation interface's
// default bodies and its compatibility with the tables' forward declaration.

#include "calibration_test_support.hpp"

#include "constants/tof2/calibration_constants_functional_tof2_temperature_compensation.hpp"

#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/transformation/i_calibration_serialization_transformators.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <datastructures/calibration_transformator_fwd.hpp>
#include <qarn/diag/throw.hpp>

#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <typeinfo>

using namespace qarn::calibration;
using qarn::calibration::test::messageOf;

// Checks at compile time that two pointer aliases name exactly the same type, then tests typed
// cloning, default method bodies and error reporting at run time. The assertion uses type
// identity, so an alias that is merely convertible still stops the build. Two small classes supply
// a mismatching copy for the clone tests, and a minimal transformation leaves the range operations
// to the interface. The messages are compared as whole strings, so rewording one in the library
// means changing it here too.
static_assert(std::is_same_v<qarn::algorithm::TrafoPtr, ICalibrationTransformatorPtr>,
              "the tables' Trafo column must hold this library's transformation pointer");

namespace {

/// An object whose Clone hands back an object of another class.
class Broken : public virtual ICloneable {
public:
  // Only declared here, because the body creates an Other, which must be a complete type first.
  std::unique_ptr<ICloneable> Clone() const override;
};
class Other : public virtual ICloneable {
public:
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<Other>(); }
};
// The result is a valid, non-null object, so the failure the clone tests expect comes from its
// type and not from an empty pointer.
std::unique_ptr<ICloneable> Broken::Clone() const { return std::make_unique<Other>(); }

/// The smallest transformation: mass = raw = D-index + offset. It overrides neither range operation.
class IdentityTransformator : public virtual ICalibrationTransformator {
public:
  // The copy constructor carries offset_ over, so a clone maps masses as its source did at that
  // moment.
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<IdentityTransformator>(*this); }
  int GetStrategyID() const override { return 4; }
  double GetIndexOffset() const override { return offset_; }
  // An empty pointer: this model has no constants, so a caller must test the result before using
  // it.
  ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override { return {}; }
  ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override { return {}; }
  IMeasurementModeInfoPtr GetMeasurementModeInfo() const override { return {}; }
  void SetMeasurementModeInfo(IMeasurementModeInfoPtr const&) override {}
  int GetCalibMode() const override { return -1; }
  void SetCalibMode(int const&) override {}
  bool Equals(ICalibrationTransformator const& other) const override {
    // Compares the class alone; two instances with different offsets count as equal.
    return dynamic_cast<IdentityTransformator const*>(&other) != nullptr;
  }
  void SetIndexOffset(double offset) override { offset_ = offset; }
  void AssimilateIndexOffset() override { offset_ = 0; }
  void AdaptRawIndexTransform(double, double) override {}
  double MassToRaw(double m) const override { return m; }
  void MassToRaw(std::vector<double> const& in, std::vector<double>& out) const override { out = in; }
  // The in-place form has nothing to do, since mass and raw value are the same number.
  void MassToRaw(std::vector<double>&) const override {}
  double RawToMass(double r) const override { return r; }
  void RawToMass(std::vector<double> const& in, std::vector<double>& out) const override { out = in; }
  void RawToMass(std::vector<double>&) const override {}
  // Adds 0.5 and truncates, which rounds to the nearest index for non-negative D-indices: with
  // offset 2, mass 12.6 gives D-index 10.6, then 11.1, then 11.
  int MassToIndex(double m) const override { return static_cast<int>(MassToDIndex(m) + 0.5); }
  void MassToIndex(std::vector<double> const&, std::vector<int>&) const override {}
  double MassToDIndex(double m) const override { return m - offset_; }
  void MassToDIndex(std::vector<double> const&, std::vector<double>&) const override {}
  void MassToDIndex(std::vector<double>&) const override {}
  double DIndexToMass(double d) const override { return d + offset_; }
  void DIndexToMass(std::vector<double> const&, std::vector<double>&) const override {}
  void DIndexToMass(std::vector<double>&) const override {}
  double IndexToMass(int i) const override { return i + offset_; }
  void IndexToMass(std::vector<int> const&, std::vector<double>&) const override {}
  void IndexToMass(int, int, std::vector<double>&) const override {}
  double IndexWidthToMass(double, double w) const override { return w; }
  double MassWidthToIndex(double, double w) const override { return w; }
  double IndexToRaw(int i) const override { return i + offset_; }
  void IndexToRaw(std::vector<int> const&, std::vector<double>&) const override {}
  double DIndexToRaw(double d) const override { return d + offset_; }
  void DIndexToRaw(std::vector<double> const&, std::vector<double>&) const override {}
  void DIndexToRaw(std::vector<double>&) const override {}
  int RawToIndex(double r) const override { return static_cast<int>(RawToDIndex(r) + 0.5); }
  void RawToIndex(std::vector<double> const&, std::vector<int>&) const override {}
  double RawToDIndex(double r) const override { return r - offset_; }
  void RawToDIndex(std::vector<double> const&, std::vector<double>&) const override {}
  void RawToDIndex(std::vector<double>&) const override {}
  std::string ToString() const override { return "IdentityTransformator"; }

private:
  // Mass minus D-index. Every conversion between an index and a mass or raw value must use it with
  // the matching sign, or the two directions stop being inverses.
  double offset_ = 0.0;
};

}  // namespace

TEST(Clone, TypedCopyIsIndependentAndKeepsEveryView) {
  // Distinct values in each argument make a mixed-up field visible: C0 is 1 and DM is 5 in the
  // checks below.
  auto source = boost::make_shared<Constants::CalibrationConstantsFunctionalTOF2TemperatureCompensation>(
      1, 2, 3, 4, 5, std::vector<double>{25.0}, std::vector<double>{1.5}, 3);
  // The static type is now the plain TOF2 view, which hides the temperature part from the clone
  // call.
  ICalibrationConstantsFunctionalTOF2Ptr asTof2 = source;

  std::unique_ptr<ICalibrationConstantsFunctionalTOF2> copy = clone(asTof2);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetStrategyID(), 13) << "the copy is the whole record, not a plain TOF2 slice";
  // A cross-cast between two views of one object. The pointer does not own anything and is valid
  // only as long as copy lives.
  auto* tc = dynamic_cast<ICalibrationConstantsFunctionalTemperatureCompensation*>(copy.get());
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(tc->GetTemperatures(), std::vector<double>{25.0});

  // Writes through both views of the copy, then reads the source: a shared temperature list would
  // show 40 there instead of 25.
  copy->SetC0(99);
  tc->SetTemperatures({40.0});
  EXPECT_EQ(source->GetC0(), 1.0);
  EXPECT_EQ(source->GetTemperatures(), std::vector<double>{25.0});
  EXPECT_EQ(source->GetCompensationMode(), 3);

  // The reference form works on any view of the same object.
  std::unique_ptr<ICalibrationConstantsFunctionalComputationShift> shift =
      clone<ICalibrationConstantsFunctionalComputationShift>(*source);
  EXPECT_EQ(shift->GetDM(), 5.0);
}

TEST(Clone, RefusesEmptyPointerAndForeignCopy) {
  // A default-constructed pointer is null, and clone must reject it before calling Clone() on it.
  EXPECT_EQ(messageOf<std::invalid_argument>([] { clone(ICalibrationConstantsFunctionalTOF2Ptr()); }),
            "clone(boost::shared_ptr<T>) expects a non-null pointer");

  // Names the requested type, not the Other that came back. The text is built with typeid because
  // type names differ between compilers.
  std::string const expected = std::string("Clone() did not return an object of type ") + typeid(Broken).name() +
                               "; this means there's an error in the object's Clone() implementation.";
  // The reference form and the pointer form below must report the same message for the same
  // mismatch.
  EXPECT_EQ(messageOf<std::runtime_error>([] { clone(Broken()); }), expected);
  EXPECT_EQ(messageOf<std::runtime_error>([] { clone(boost::make_shared<Broken>()); }), expected);
}

TEST(CalibrationTransformator, RangeOperationsFailUnlessOverridden) {
  // The class overrides neither operation, so both calls land in the interface's own bodies, which
  // throw whatever the arguments are.
  IdentityTransformator t;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.monotonicMassRange(500.0); }),
            "monotonicMassRange() not yet implemented for this particular transformator.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { t.usableMassRange(500.0, 1e-3); }),
            "usableMassRange() not yet implemented for this particular transformator.");
}

TEST(CalibrationErrors, ThrownWithStackTraceExceptForClone) {
  try {
    // 9 is not a compensation mode, so the conversion has to throw.
    ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt(9);
    // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
    FAIL() << "no exception";
  } catch (std::runtime_error const& e) {
    // The cast crosses from the standard exception to a boost::exception base of the same object.
    // It works because the exception is caught by reference, which keeps its dynamic type.
    auto const* withInfo = dynamic_cast<boost::exception const*>(&e);
    ASSERT_NE(withInfo, nullptr);
    // get_error_info returns null when no such item is attached, so this proves that a stack trace
    // travels with the error.
    EXPECT_NE(boost::get_error_info<qarn::diag::StackTraceInfo>(*withInfo), nullptr);
  }
  try {
    clone(ICalibrationConstantsFunctionalPtr());
    FAIL() << "no exception";
  } catch (std::invalid_argument const& e) {
    // Null is the wanted result here: the thrown object has no boost::exception base and so cannot
    // carry a stack trace.
    EXPECT_EQ(dynamic_cast<boost::exception const*>(&e), nullptr) << "clone throws plainly";
  }
}
