/*
 * Chooses and builds the transformation model that fits a pair of functional and physical
 * constants. createTransformator finds the kind of the functional record, requires a physical
 * record of the same family and passes both to the helper for that family. The helper then reads
 * the coefficients or the calibration mode to pick the concrete class. Overloads that take plain
 * numbers first build the records and then go through the same selection, so both ways lead to the
 * same model.
 */
#include <calibration-core/factories/transformator_factories.hpp>

#include <calibration-core/factories/ftms_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms04.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms15.hpp>
#include <calibration-core/transformation/halvery/calibration_transformator_halvery_linear.hpp>
#include <calibration-core/transformation/halvery/calibration_transformator_halvery_quadratic.hpp>
#include <calibration-core/transformation/linear/calibration_transformator_linear.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_quadratic.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_cubic.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_linear.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_quadratic.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace qarn::calibration {

using namespace Transformation;

namespace {

// Tests the kind of a record without creating another shared pointer; the helpers do the owning
// cast themselves once the family is known.
template <class T, class P>
bool isA(boost::shared_ptr<P> const& p) {
  return rememberedCast<T const*>(p.get()) != nullptr;
}

// Shared by all branches of createTransformator so that a mismatch gives the same message in each.
// The noreturn mark tells the compiler that the code after a failed check is not reached.
[[noreturn]] void throwTypesDiffer() {
  QARN_THROW(std::invalid_argument("createTransformator: invalid calibration constants: types differ"));
}

}  // namespace

// The tests run from top to bottom and the first match wins, so their order would matter for a
// record that has more than one of these interfaces. A new family needs its own branch before the
// final throw.
std::unique_ptr<ICalibrationTransformator> createTransformator(ICalibrationConstantsFunctionalPtr const& functional,
                                                               ICalibrationConstantsPhysicalPtr const& physical) {
  if (isA<ICalibrationConstantsFunctionalTOF2>(functional)) {
    // The physical kind is checked here because createTransformatorTof2 checks only the functional
    // record and hands the result of its physical cast on to the model. The branches below do the
    // same for their helpers.
    if (!isA<ICalibrationConstantsPhysicalTOF>(physical)) throwTypesDiffer();
    return createTransformatorTof2(functional, physical);
  }
  if (isA<ICalibrationConstantsFunctionalTOF1>(functional)) {
    if (!isA<ICalibrationConstantsPhysicalTOF>(physical)) throwTypesDiffer();
    return createTransformatorTof(functional, physical);
  }
  if (isA<ICalibrationConstantsFunctionalFTMS>(functional)) {
    if (!isA<ICalibrationConstantsPhysicalFTMS>(physical)) throwTypesDiffer();
    return createTransformatorIcr(functional, physical);
  }
  if (isA<ICalibrationConstantsFunctionalHalvery>(functional)) {
    if (!isA<ICalibrationConstantsPhysicalHalvery>(physical)) throwTypesDiffer();
    return createTransformatorTrap(functional, physical);
  }
  // This branch casts instead of testing, since createCalibrationTransformatorLinear takes the
  // typed pointers and does no cast of its own.
  if (auto linear = rememberedPointerCast<ICalibrationConstantsFunctionalLinear>(functional)) {
    auto linearPhysical = rememberedPointerCast<ICalibrationConstantsPhysicalLinear>(physical);
    if (!linearPhysical) throwTypesDiffer();
    return createCalibrationTransformatorLinear(linear, linearPhysical);
  }
  QARN_THROW(std::invalid_argument("createTransformator: invalid transformator: type unknown"));
}

// Expects physical to be a TOF record, which createTransformator makes sure of before it calls
// this function. A functional record of another kind is rejected here.
std::unique_ptr<ICalibrationTransformator> createTransformatorTof(ICalibrationConstantsFunctionalPtr const& functional,
                                                                  ICalibrationConstantsPhysicalPtr const& physical) {
  auto tof1 = rememberedPointerCast<ICalibrationConstantsFunctionalTOF1>(functional);
  if (!tof1) {
    QARN_THROW(std::invalid_argument("createTransformatorTof: funcConsts is not of type ICalibrationConstantsFunctionalTOF1"));
  }
  auto tofPhysical = rememberedPointerCast<ICalibrationConstantsPhysicalTOF>(physical);
  // A NaN c2 counts as not 0 and so gives the quadratic model.
  if (tof1->GetC2() != 0.0) return std::make_unique<CalibrationTransformatorTOFQuadratic>(tof1, tofPhysical);
  return std::make_unique<CalibrationTransformatorTOFLinear>(tof1, tofPhysical);
}

// Builds both records and lets the other overload choose: c2 = 0.0 gives the linear model and c2 =
// 0.001 the quadratic one. Note that the physical values come first here, while the overload it
// calls takes the functional record first.
std::unique_ptr<ICalibrationTransformator> createTransformatorTof(double timeDelay, double timeBase, double c0, double c1,
                                                                  double c2) {
  return createTransformatorTof(createCalibrationConstantsFunctionalTOF1(c0, c1, c2),
                                createCalibrationConstantsPhysicalTOF(timeDelay, timeBase));
}

std::unique_ptr<ICalibrationTransformator> createTransformatorTof2(ICalibrationConstantsFunctionalPtr const& functional,
                                                                   ICalibrationConstantsPhysicalPtr const& physical) {
  auto tof2 = rememberedPointerCast<ICalibrationConstantsFunctionalTOF2>(functional);
  if (!tof2) {
    QARN_THROW(std::invalid_argument("createTransformatorTof2: funcConsts is not of type ICalibrationConstantsFunctionalTOF2"));
  }
  auto tofPhysical = rememberedPointerCast<ICalibrationConstantsPhysicalTOF>(physical);
  // The highest terms are tested first, because a record may have c2 and c3 set together and a
  // model of lower order would drop c3. A dm other than 0 is enough: dm = 0.5 with c2 = c3 = 0
  // still gives the cubic model.
  if (tof2->GetDM() != 0.0 || tof2->GetC3() != 0.0) return std::make_unique<CalibrationTransformatorTOF2Cubic>(tof2, tofPhysical);
  if (tof2->GetC2() != 0.0) return std::make_unique<CalibrationTransformatorTOF2Quadratic>(tof2, tofPhysical);
  return std::make_unique<CalibrationTransformatorTOF2Linear>(tof2, tofPhysical);
}

// Treats A2 as zero when it is tiny compared with A1, instead of asking for exactly 0. With A1 =
// 1000 the bound is 1e-6, so A2 = 5e-7 gives the linear model and A2 = 2e-6 the quadratic one. If
// both are 0 the comparison holds and the model is linear; a NaN in either makes it fail and gives
// the quadratic one.
std::unique_ptr<ICalibrationTransformator> createTransformatorTrap(ICalibrationConstantsFunctionalPtr const& functional,
                                                                   ICalibrationConstantsPhysicalPtr const& physical) {
  auto trap = rememberedPointerCast<ICalibrationConstantsFunctionalHalvery>(functional);
  if (!trap) {
    QARN_THROW(
        std::invalid_argument("createTransformatorTrap: funcConsts is not of type ICalibrationConstantsFunctionalHalvery"));
  }
  auto trapPhysical = rememberedPointerCast<ICalibrationConstantsPhysicalHalvery>(physical);
  // The bound is A1 * 1e-9 itself, not its magnitude: a negative A1 always gives the quadratic model.
  if (std::fabs(trap->GetA2()) <= trap->GetA1() * 1e-9) {
    return std::make_unique<CalibrationTransformatorHalveryLinear>(trap, trapPhysical);
  }
  return std::make_unique<CalibrationTransformatorHalveryQuadratic>(trap, trapPhysical);
}

std::unique_ptr<ICalibrationTransformator> createTransformatorIcr(ICalibrationConstantsFunctionalPtr const& functional,
                                                                  ICalibrationConstantsPhysicalPtr const& physical) {
  auto ftms = rememberedPointerCast<ICalibrationConstantsFunctionalFTMS>(functional);
  if (!ftms) QARN_THROW(std::invalid_argument("createTransformatorIcr: expected ICalibrationConstantsFunctionalFTMS"));
  auto ftmsPhysical = rememberedPointerCast<ICalibrationConstantsPhysicalFTMS>(physical);
  // The mode is read from the functional record alone; the mode stored in the physical record
  // plays no part in the choice.
  int const mode = ftms->GetCalibMode();
  // A negative mode turns into a large unsigned number and ends in the default case. The message
  // there uses the signed value, so -1 is reported as -1.
  switch (static_cast<unsigned>(mode)) {
    case 0:
    case 4:
      // The mode and the concrete kind of record must agree: modes 0 and 4 need constants with the
      // FTMS04 interface, modes 1 and 5 constants with the FTMS1356 interface.
      return std::make_unique<CalibrationTransformatorFTMS04>(
          rememberedPointerCast<ICalibrationConstantsFunctionalFTMS04>(functional), ftmsPhysical);
    case 1:
    case 5:
      return std::make_unique<CalibrationTransformatorFTMS15>(
          rememberedPointerCast<ICalibrationConstantsFunctionalFTMS1356>(functional), ftmsPhysical);
    case 3:
    case 6:
      QARN_THROW(std::invalid_argument("createTransformatorIcr: mode 3 and 6 not supported"));
    case 2:
      QARN_THROW(std::invalid_argument("createTransformatorIcr: mode 2 not supported"));
    default:
      QARN_THROW(std::runtime_error("createTransformatorIcr: unknown ftms mode. Expected 0..6, but CalibMode = " +
                                    std::to_string(mode)));
  }
}

// Builds both FTMS records from plain values and then calls the overload above, which picks the
// model from the mode set here.
std::unique_ptr<ICalibrationTransformator> createTransformatorIcr(int size, int calibMode, int rawMode, bool tilt,
                                                                  double frequencyLow, double frequencyWidth, double alpha,
                                                                  double beta, double frequencyHigh) {
  // As an unsigned number a negative mode is larger than 6, so the single comparison below rejects
  // values on both sides of the range 0 to 6.
  unsigned const mode = static_cast<unsigned>(calibMode);
  if (mode > 6) QARN_THROW(std::runtime_error("unknown icr mode in serialization"));
  if (mode == 2) QARN_THROW(std::invalid_argument("createConstantsFunctionalIcr: mode 2 not supported"));

  ICalibrationConstantsFunctionalFTMSPtr functional;
  // Modes 0 and 4 have no use for alpha and tilt, which are dropped. Modes 1, 3, 5 and 6 take the
  // other branch; 3 and 6 get their constants there but are then refused by the final call.
  if (mode == 0 || mode == 4) {
    functional = createCalibrationConstantsFunctionalFTMS04(beta, frequencyHigh, calibMode);
  } else {
    // Kept in a variable of its own type so that the tilt can be set before the record is stored
    // under the general FTMS interface.
    auto quadratic = createCalibrationConstantsFunctionalFTMS1356(alpha, beta, frequencyHigh, calibMode);
    quadratic->SetTilt(tilt);
    functional = quadratic;
  }
  // The final call selects the model by GetCalibMode, so the mode has to be in the record by then.
  functional->SetCalibMode(calibMode);
  functional->SetFTMSRawMode(rawMode);

  // Starts from a default record and fills it through setters. Mode and raw mode get the same
  // values as in the functional record, so the two stay consistent.
  ICalibrationConstantsPhysicalFTMSPtr physical = createCalibrationConstantsPhysicalFTMS();
  physical->SetFrequencyLow(frequencyLow);
  physical->SetFrequencyWidth(frequencyWidth);
  physical->SetSize(size);
  physical->SetCalibMode(calibMode);
  physical->SetFTMSRawMode(rawMode);
  return createTransformatorIcr(functional, physical);
}

// Wraps an existing transformation with the HPC polynomial and gives the caller sole ownership of
// the new wrapper, not of the transformation inside it.
std::unique_ptr<ICalibrationTransformator> createTransformatorHpc(ICalibrationTransformatorPtr const& transformator,
                                                                  ICalibrationPolynomialHPCPtr const& polynomial) {
  return std::make_unique<CalibrationTransformatorHPC>(transformator, polynomial);
}

}  // namespace qarn::calibration
