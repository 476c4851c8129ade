/*
 * Wraps the concrete transformation classes in factory functions that return interface pointers.
 * Except for the FTMS function with plain numbers, the caller picks the model by the function it
 * calls, and the values of the constants are not looked at. createTransformator and its helpers
 * work the other way: they read the constants and choose the class from them. Most results are
 * shared; the linear transformator is handed over as a unique pointer.
 */
#include <calibration-core/factories/transformator_factories.hpp>

#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms04.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms15.hpp>
#include <calibration-core/transformation/halvery/calibration_transformator_halvery_linear.hpp>
#include <calibration-core/transformation/halvery/calibration_transformator_halvery_quadratic.hpp>
#include <calibration-core/transformation/linear/calibration_transformator_linear.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_quadratic.hpp>

#include <boost/make_shared.hpp>

namespace qarn::calibration {

using namespace Transformation;

// Gives the linear model even when functional has a c2 other than 0, whereas
// createTransformatorTof would choose the quadratic one for the same record.
ICalibrationTransformatorPtr createCalibrationTransformatorTOFLinear(ICalibrationConstantsFunctionalTOF1Ptr const& functional,
                                                                     ICalibrationConstantsPhysicalTOFPtr const& physical) {
  return boost::make_shared<CalibrationTransformatorTOFLinear>(functional, physical);
}

ICalibrationTransformatorPtr createCalibrationTransformatorTOFQuadratic(ICalibrationConstantsFunctionalTOF1Ptr const& functional,
                                                                        ICalibrationConstantsPhysicalTOFPtr const& physical) {
  return boost::make_shared<CalibrationTransformatorTOFQuadratic>(functional, physical);
}

ICalibrationTransformatorPtr createCalibrationTransformatorHalveryLinear(
    ICalibrationConstantsFunctionalHalveryPtr const& functional, ICalibrationConstantsPhysicalHalveryPtr const& physical) {
  return boost::make_shared<CalibrationTransformatorHalveryLinear>(functional, physical);
}

// No threshold is applied to A2 here; createTransformatorTrap is the function that compares it
// with A1 to choose between the two Halvery models.
ICalibrationTransformatorPtr createCalibrationTransformatorHalveryQuadratic(
    ICalibrationConstantsFunctionalHalveryPtr const& functional, ICalibrationConstantsPhysicalHalveryPtr const& physical) {
  return boost::make_shared<CalibrationTransformatorHalveryQuadratic>(functional, physical);
}

// The parameter type already demands the FTMS04 constants, so no cast or mode check is needed.
// createTransformatorIcr reaches the same class for modes 0 and 4 after casting a general record.
ICalibrationTransformatorPtr createCalibrationTransformatorFTMS04(ICalibrationConstantsFunctionalFTMS04Ptr const& functional,
                                                                  ICalibrationConstantsPhysicalFTMSPtr const& physical) {
  return boost::make_shared<CalibrationTransformatorFTMS04>(functional, physical);
}

ICalibrationTransformatorPtr createCalibrationTransformatorFTMS15(ICalibrationConstantsFunctionalFTMS1356Ptr const& functional,
                                                                  ICalibrationConstantsPhysicalFTMSPtr const& physical) {
  return boost::make_shared<CalibrationTransformatorFTMS15>(functional, physical);
}

ICalibrationTransformatorPtr createCalibrationTransformatorFTMS(double alpha, double beta, double frequencyLow,
                                                                double frequencyHigh, double frequencyWidth, unsigned size,
                                                                bool tilt, int calibMode, int rawMode) {
  // createTransformatorIcr takes the same nine values in another order, so match them by name when
  // changing either signature: alpha is first here but seventh there. It also picks the model from
  // calibMode and throws for unsupported modes. The unique pointer it returns is turned into a
  // shared one that takes over ownership.
  return ICalibrationTransformatorPtr(createTransformatorIcr(static_cast<int>(size), calibMode, rawMode, tilt, frequencyLow,
                                                             frequencyWidth, alpha, beta, frequencyHigh));
}

// Returns a unique pointer because createTransformator passes this result straight on as its own
// return value, and a shared pointer could not be converted back.
std::unique_ptr<ICalibrationTransformator> createCalibrationTransformatorLinear(
    ICalibrationConstantsFunctionalLinearPtr const& functional, ICalibrationConstantsPhysicalLinearPtr const& physical) {
  return std::make_unique<CalibrationTransformatorLinear>(functional, physical);
}

// Shared counterpart of createTransformatorHpc: both build the same decorator from the same two
// arguments and differ in who owns the result.
ICalibrationTransformatorHPCPtr createCalibrationTransformatorHPC(ICalibrationTransformatorPtr const& transformator,
                                                                  ICalibrationPolynomialHPCPtr const& polynomial) {
  return boost::make_shared<CalibrationTransformatorHPC>(transformator, polynomial);
}

ICalibrationPolynomialHPCPtr createCalibrationPolynomialHPC() { return boost::make_shared<CalibrationPolynomialHPC>(); }

ICalibrationPolynomialHPCPtr createCalibrationPolynomialHPC(std::vector<double> const& coefficients, double c0, double c2,
                                                            double globalMinMass, double globalMaxMass) {
  return boost::make_shared<CalibrationPolynomialHPC>(coefficients, c0, c2, globalMinMass, globalMaxMass);
}

}  // namespace qarn::calibration
