// The factories of the fragment-spectrum models (PSD, ZELT1, ZELT2), their polynomials, and the
// decorating form of createTransformator.

#include <calibration-core/factories/transformator_factories.hpp>

#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/psd/calibration_polynomial_psdfast.hpp>
#include <calibration-core/transformation/psd/calibration_transformator_psd.hpp>
#include <calibration-core/transformation/zelt/calibration_polynomial_simple.hpp>
#include <calibration-core/transformation/zelt/calibration_polynomial_zelt1.hpp>
#include <calibration-core/transformation/zelt/calibration_polynomial_zelt2.hpp>
#include <calibration-core/transformation/zelt/calibration_transformator_zelt1.hpp>
#include <calibration-core/transformation/zelt/calibration_transformator_zelt2.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace qarn::calibration {

using namespace Transformation;

// Wraps a plain transformator, built from the two sets of constants, in the decorator that fits
// the polynomial. The choice rests on the interface the polynomial offers at run time; an empty
// pointer offers none and ends in the exception. ZELT transformators are not built here but by the
// functions below.
std::unique_ptr<ICalibrationTransformator> createTransformator(ICalibrationConstantsFunctionalPtr const& functional,
                                                               ICalibrationConstantsPhysicalPtr const& physical,
                                                               ICalibrationPolynomialPtr const& polynomial) {
  // The two-argument overload returns a unique_ptr, whereas the decorators take a shared handle,
  // so release() passes the ownership on. This happens before the polynomial is looked at, so an
  // exception from building the base comes first.
  ICalibrationTransformatorPtr const base(createTransformator(functional, physical).release());
  // HPC is tested before PSD, so a polynomial that offers both interfaces gets the HPC decorator.
  if (auto hpc = boost::dynamic_pointer_cast<ICalibrationPolynomialHPC>(polynomial)) {
    return std::make_unique<CalibrationTransformatorHPC>(base, hpc);
  }
  if (auto psd = boost::dynamic_pointer_cast<ICalibrationPolynomialPSD>(polynomial)) {
    return std::make_unique<CalibrationTransformatorPSD>(base, psd);
  }
  QARN_THROW(std::invalid_argument("createDecoratedTransformator: invalid transformator: type unknown"));
}

// Builds a TOF base and a ZELT1 polynomial from plain numbers and joins them. The values are
// passed on as given, with no check here that lower limits lie below upper ones. Many neighbouring
// parameters are doubles, so the compiler does not notice two swapped arguments.
std::unique_ptr<ICalibrationTransformator> createTransformatorZelt(double timeDelay, double timeBase, double c0, double c1,
                                                                   double c2, double parentMass, double zeltTime,
                                                                   std::vector<double> const& zeltCoefficients,
                                                                   double calibParentMass, double lowerCalibTime,
                                                                   double upperCalibTime, int minIndex, int maxIndex) {
  ICalibrationTransformatorPtr const base(createTransformatorTof(timeDelay, timeBase, c0, c1, c2).release());
  auto polynomial = boost::make_shared<CalibrationPolynomialZELT1>();
  polynomial->SetZELTCoefficients(zeltCoefficients);
  // The calibration times are used twice, here as limits of the polynomial argument and below as
  // calibration time bounds. Times of 100 and 200 give MinArg = MinCalibTime = 100 and MaxArg =
  // MaxCalibTime = 200.
  polynomial->SetMinArg(lowerCalibTime);
  polynomial->SetMaxArg(upperCalibTime);
  polynomial->SetParentMassCalib(calibParentMass);
  polynomial->SetParentMass(parentMass);
  polynomial->SetTimeZELT(zeltTime);
  // The correction time gets the same value as the ZELT time; this function has no separate
  // parameter for it.
  polynomial->SetTimeCorr(zeltTime);
  polynomial->SetMinCalibTime(lowerCalibTime);
  polynomial->SetMaxCalibTime(upperCalibTime);
  polynomial->SetMinIndex(minIndex);
  polynomial->SetMaxIndex(maxIndex);
  // Set explicitly, so that the result does not depend on the default of the polynomial.
  polynomial->SetIgnoreIndexBounds(false);
  return std::make_unique<CalibrationTransformatorZELT1>(polynomial, base);
}

// Takes the base first and the polynomial second, while the two ZELT functions below take them the
// other way round. Unlike createTransformator it returns a shared handle and selects no type at
// run time.
ICalibrationTransformatorPSDPtr createCalibrationTransformatorPSD(ICalibrationTransformatorPtr const& base,
                                                                  ICalibrationPolynomialPSDPtr const& polynomial) {
  return boost::make_shared<CalibrationTransformatorPSD>(base, polynomial);
}

ICalibrationTransformatorZELTPtr createCalibrationTransformatorZELT1(ICalibrationPolynomialZELT1Ptr const& polynomial,
                                                                     ICalibrationTransformatorPtr const& base) {
  return boost::make_shared<CalibrationTransformatorZELT1>(polynomial, base);
}

// Returns the same interface type as the ZELT1 function, so callers can hold either model in one
// kind of pointer.
ICalibrationTransformatorZELTPtr createCalibrationTransformatorZELT2(ICalibrationPolynomialZELT2Ptr const& polynomial,
                                                                     ICalibrationTransformatorPtr const& base) {
  return boost::make_shared<CalibrationTransformatorZELT2>(polynomial, base);
}

ICalibrationPolynomialSimplePtr createCalibrationPolynomialSimple() { return boost::make_shared<CalibrationPolynomialSimple>(); }

ICalibrationPolynomialSimplePtr createCalibrationPolynomialSimple(std::vector<double> const& coefficients, double parentMass,
                                                                  double minArg, double maxArg) {
  return boost::make_shared<CalibrationPolynomialSimple>(coefficients, parentMass, minArg, maxArg);
}

// Sets nothing beyond the default constructor. createTransformatorZelt above shows the setters it
// uses to fill such a polynomial from plain numbers.
ICalibrationPolynomialZELT1Ptr createCalibrationPolynomialZELT1() { return boost::make_shared<CalibrationPolynomialZELT1>(); }

ICalibrationPolynomialZELT2Ptr createCalibrationPolynomialZELT2() { return boost::make_shared<CalibrationPolynomialZELT2>(); }

ICalibrationPolynomialPSDFASTPtr createCalibrationPolynomialPSDFAST() { return boost::make_shared<CalibrationPolynomialPSDFAST>(); }

// The vectors spc and ocp have the same type, as do the four masses and voltages after them, so
// only their order tells them apart. No argument limits are passed; what holds then is up to the
// constructor.
ICalibrationPolynomialPSDFASTPtr createCalibrationPolynomialPSDFAST(std::vector<double> const& spc, std::vector<double> const& ocp,
                                                                    double uRefFull, double uSegment, double parentMass,
                                                                    double calibMass) {
  return boost::make_shared<CalibrationPolynomialPSDFAST>(spc, ocp, uRefFull, uSegment, parentMass, calibMass);
}

// Adds the limits minArg and maxArg at the end; the first six arguments keep their order from the
// shorter overload.
ICalibrationPolynomialPSDFASTPtr createCalibrationPolynomialPSDFAST(std::vector<double> const& spc, std::vector<double> const& ocp,
                                                                    double uRefFull, double uSegment, double parentMass,
                                                                    double calibMass, double minArg, double maxArg) {
  return boost::make_shared<CalibrationPolynomialPSDFAST>(spc, ocp, uRefFull, uSegment, parentMass, calibMass, minArg, maxArg);
}

}  // namespace qarn::calibration
