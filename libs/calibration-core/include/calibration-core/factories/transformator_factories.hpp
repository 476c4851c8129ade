#pragma once

// The factories that decide which transformation model a pair of constants records stands for,
// and the factories of single model classes, the HPC decorator and the HPC polynomial. Callers
// never name a model class: they hand over constants and receive an ICalibrationTransformator.
//
// Every failure is an exception and nothing is built; the inputs are never changed. The errors of
// the dispatching factories carry a stack trace, those of createTransformatorLike function, file
// and line only.

#include <calibration-core/interfaces/constants/functional.hpp>
#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/functional_halvery.hpp>
#include <calibration-core/interfaces/constants/functional_linear.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/physical.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_halvery.hpp>
#include <calibration-core/interfaces/constants/physical_linear.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_hpc.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_psd.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_simple.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_zelt.hpp>
#include <calibration-core/interfaces/i_calibration_polynomial_zelt2.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <calibration-core/transformation/i_calibration_transformator_psd.hpp>
#include <calibration-core/transformation/i_calibration_transformator_zelt.hpp>

#include <memory>
#include <vector>

namespace qarn::calibration {

/// The model the functional record's kind calls for, tested in this order: TOF2 (createTransformatorTof2),
/// TOF1 (createTransformatorTof), FTMS (createTransformatorIcr), ion trap (createTransformatorTrap),
/// linear (createCalibrationTransformatorLinear); temperature-compensated records count as their
/// generation. The physical record must be of the matching kind (TOF for both time-of-flight
/// generations).
///
/// A functional record that is empty or of no known kind throws std::invalid_argument
/// "createTransformator: invalid transformator: type unknown"; an empty or unmatching physical record
/// "createTransformator: invalid calibration constants: types differ".
std::unique_ptr<ICalibrationTransformator> createTransformator(ICalibrationConstantsFunctionalPtr const& functional,
                                                               ICalibrationConstantsPhysicalPtr const& physical);

/// The model of the two records (as above), decorated by the polynomial's kind: an HPC polynomial
/// gives the HPC correction decorator, a PSD polynomial the PSD fragment transformation over the
/// model (the HPC test comes first). An empty polynomial or one of another kind throws
/// std::invalid_argument "createDecoratedTransformator: invalid transformator: type unknown"; the
/// errors of the first form come first.
std::unique_ptr<ICalibrationTransformator> createTransformator(ICalibrationConstantsFunctionalPtr const& functional,
                                                               ICalibrationConstantsPhysicalPtr const& physical,
                                                               ICalibrationPolynomialPtr const& polynomial);

/// TOF1 quadratic when c2 != 0 (a NaN counts as not 0), else TOF1 linear. A functional record that
/// is not TOF1 throws std::invalid_argument "createTransformatorTof: funcConsts is not of type
/// ICalibrationConstantsFunctionalTOF1"; a physical record that is not TOF reaches the model empty
/// (which refuses it).
std::unique_ptr<ICalibrationTransformator> createTransformatorTof(ICalibrationConstantsFunctionalPtr const& functional,
                                                                  ICalibrationConstantsPhysicalPtr const& physical);
/// New TOF physical (time delay, time base) and TOF1 functional (c0, c1, c2) records, then the
/// overload above.
std::unique_ptr<ICalibrationTransformator> createTransformatorTof(double timeDelay, double timeBase, double c0, double c1,
                                                                  double c2);

/// TOF2 cubic when dm != 0 or else c3 != 0, quadratic when else c2 != 0, linear otherwise (exact
/// comparisons; a NaN counts as not 0). A functional record that is not TOF2 throws
/// std::invalid_argument "createTransformatorTof2: funcConsts is not of type
/// ICalibrationConstantsFunctionalTOF2".
std::unique_ptr<ICalibrationTransformator> createTransformatorTof2(ICalibrationConstantsFunctionalPtr const& functional,
                                                                   ICalibrationConstantsPhysicalPtr const& physical);

/// Ion-trap linear when |A2| <= A1 * 1e-9, else quadratic; the right side is not taken absolute, so
/// a negative A1 (and a NaN anywhere) gives the quadratic model. A functional record that is not an
/// ion-trap record throws std::invalid_argument "createTransformatorTrap: funcConsts is not of type
/// ICalibrationConstantsFunctionalHalvery".
std::unique_ptr<ICalibrationTransformator> createTransformatorTrap(ICalibrationConstantsFunctionalPtr const& functional,
                                                                   ICalibrationConstantsPhysicalPtr const& physical);

/// By the functional record's calibration mode: 0 or 4 FTMS04, 1 or 5 FTMS15 (a record of the other
/// FTMS kind reaches the model empty, which refuses it); 3 or 6 throw std::invalid_argument
/// "createTransformatorIcr: mode 3 and 6 not supported", 2 std::invalid_argument
/// "createTransformatorIcr: mode 2 not supported", anything else (negative modes too)
/// std::runtime_error "createTransformatorIcr: unknown ftms mode. Expected 0..6, but CalibMode = "
/// and the mode. A functional record that is not FTMS throws std::invalid_argument
/// "createTransformatorIcr: expected ICalibrationConstantsFunctionalFTMS".
std::unique_ptr<ICalibrationTransformator> createTransformatorIcr(ICalibrationConstantsFunctionalPtr const& functional,
                                                                  ICalibrationConstantsPhysicalPtr const& physical);
/// FTMS constants from plain values, then the overload above. The coefficients are (alpha, beta,
/// frequency high): modes 0 and 4 make FTMS04 constants from beta and frequency high, modes 1, 3, 5
/// and 6 FTMS1356 constants from all three with the tilt flag given. Both records get the calibration
/// mode and the raw mode; the physical record the low frequency, width and size. A mode above 6
/// (negative ones too) throws std::runtime_error "unknown icr mode in serialization", mode 2
/// std::invalid_argument "createConstantsFunctionalIcr: mode 2 not supported"; modes 3 and 6 are
/// refused by the overload above.
std::unique_ptr<ICalibrationTransformator> createTransformatorIcr(int size, int calibMode, int rawMode, bool tilt,
                                                                  double frequencyLow, double frequencyWidth, double alpha,
                                                                  double beta, double frequencyHigh);

/// A ZELT1 fragment transformation over the TOF1 model of (timeDelay, timeBase, c0, c1, c2): the
/// ZELT1 polynomial gets the ZELT coefficients, the calibration time range as argument range and
/// as calibration time range, the calibration parent mass, the parent mass, the ZELT time (also as
/// its time correction) and the index range, with the ignore-index-bounds flag clear.
std::unique_ptr<ICalibrationTransformator> createTransformatorZelt(double timeDelay, double timeBase, double c0, double c1,
                                                                   double c2, double parentMass, double zeltTime,
                                                                   std::vector<double> const& zeltCoefficients,
                                                                   double calibParentMass, double lowerCalibTime,
                                                                   double upperCalibTime, int minIndex, int maxIndex);

/// The HPC correction decorator over a deep copy of `transformator`, with the correction switched on.
/// An empty transformation or polynomial throws std::invalid_argument.
std::unique_ptr<ICalibrationTransformator> createTransformatorHpc(ICalibrationTransformatorPtr const& transformator,
                                                                  ICalibrationPolynomialHPCPtr const& polynomial);

/// A new transformation of t's model from new constants, keeping the rest of t:
///
/// - the constants: copies of `functional` and `physical`, each replaced by t's own when null; they
///   must be of the kinds of t's strategy (1 and 9: TOF1 and TOF; 12 and 13: TOF2 and TOF; 2 ion
///   trap; 3 FTMS; 4 linear). The physical record is checked first: std::invalid_argument "Physical
///   constants don't have expected type.", then "Functional constants don't have expected type.".
///   Any other strategy (the fragment models 6, 7 and 10 included) throws std::runtime_error
///   "createTransformatorLike: unsupported transformator strategy <id>.".
/// - the model: createTransformator of the two records, so the result's strategy is that of the
///   functional record (plain TOF1 constants on a strategy-9 transformation give strategy 1);
/// - t's index offset and measurement mode;
/// - t's HPC correction decorators and index-bounds checkers, rebuilt around the new model in the
///   order t has them (the HPC polynomial, use flag and maximum correction, the index bounds). Other
///   decorators, such as a lookup table, are left out: they were made for t's constants.
///
/// t is not changed, and the result shares nothing with t or the given records.
std::unique_ptr<ICalibrationTransformator> createTransformatorLike(ICalibrationTransformator const& transformator,
                                                                   ICalibrationConstantsFunctional const* functional,
                                                                   ICalibrationConstantsPhysical const* physical);
/// The same with shared records (either may be empty).
std::unique_ptr<ICalibrationTransformator> createTransformatorLike(ICalibrationTransformator const& transformator,
                                                                   ICalibrationConstantsFunctionalPtr const& functional,
                                                                   ICalibrationConstantsPhysicalPtr const& physical);

// Factories of single classes: the arguments go unchanged to the class's constructor, which keeps
// copies of the records and refuses empty ones.

ICalibrationTransformatorPtr createCalibrationTransformatorTOFLinear(ICalibrationConstantsFunctionalTOF1Ptr const& functional,
                                                                     ICalibrationConstantsPhysicalTOFPtr const& physical);
ICalibrationTransformatorPtr createCalibrationTransformatorTOFQuadratic(ICalibrationConstantsFunctionalTOF1Ptr const& functional,
                                                                        ICalibrationConstantsPhysicalTOFPtr const& physical);
ICalibrationTransformatorPtr createCalibrationTransformatorHalveryLinear(
    ICalibrationConstantsFunctionalHalveryPtr const& functional, ICalibrationConstantsPhysicalHalveryPtr const& physical);
ICalibrationTransformatorPtr createCalibrationTransformatorHalveryQuadratic(
    ICalibrationConstantsFunctionalHalveryPtr const& functional, ICalibrationConstantsPhysicalHalveryPtr const& physical);
ICalibrationTransformatorPtr createCalibrationTransformatorFTMS04(ICalibrationConstantsFunctionalFTMS04Ptr const& functional,
                                                                  ICalibrationConstantsPhysicalFTMSPtr const& physical);
ICalibrationTransformatorPtr createCalibrationTransformatorFTMS15(ICalibrationConstantsFunctionalFTMS1356Ptr const& functional,
                                                                  ICalibrationConstantsPhysicalFTMSPtr const& physical);
/// createTransformatorIcr (size, calibMode, rawMode, tilt, frequencyLow, frequencyWidth, alpha, beta,
/// frequencyHigh), shared. Note the order of the doubles here: alpha, beta, frequency low, frequency
/// high, frequency width.
ICalibrationTransformatorPtr createCalibrationTransformatorFTMS(double alpha, double beta, double frequencyLow,
                                                                double frequencyHigh, double frequencyWidth, unsigned size,
                                                                bool tilt, int calibMode, int rawMode);
std::unique_ptr<ICalibrationTransformator> createCalibrationTransformatorLinear(
    ICalibrationConstantsFunctionalLinearPtr const& functional, ICalibrationConstantsPhysicalLinearPtr const& physical);
/// The HPC decorator over a deep copy of `transformator`, with the correction switched on.
ICalibrationTransformatorHPCPtr createCalibrationTransformatorHPC(ICalibrationTransformatorPtr const& transformator,
                                                                  ICalibrationPolynomialHPCPtr const& polynomial);

/// The fragment transformations over a deep copy of `base`: PSD with a polynomial that may be empty
/// (then the transformation is its base), ZELT1 and ZELT2 with deep copies of their polynomials.
/// Note the argument order: (base, polynomial) for PSD, (polynomial, base) for ZELT.
ICalibrationTransformatorPSDPtr createCalibrationTransformatorPSD(ICalibrationTransformatorPtr const& base,
                                                                  ICalibrationPolynomialPSDPtr const& polynomial);
ICalibrationTransformatorZELTPtr createCalibrationTransformatorZELT1(ICalibrationPolynomialZELT1Ptr const& polynomial,
                                                                     ICalibrationTransformatorPtr const& base);
ICalibrationTransformatorZELTPtr createCalibrationTransformatorZELT2(ICalibrationPolynomialZELT2Ptr const& polynomial,
                                                                     ICalibrationTransformatorPtr const& base);

/// A simple polynomial without coefficients and with every number 0, or with the values given.
ICalibrationPolynomialSimplePtr createCalibrationPolynomialSimple();
ICalibrationPolynomialSimplePtr createCalibrationPolynomialSimple(std::vector<double> const& coefficients, double parentMass,
                                                                  double minArg, double maxArg);
/// Default ZELT polynomials of both generations.
ICalibrationPolynomialZELT1Ptr createCalibrationPolynomialZELT1();
ICalibrationPolynomialZELT2Ptr createCalibrationPolynomialZELT2();
/// A fast PSD polynomial: empty, or from its lists and values (argument range 0 in the six-value
/// form). SPC and OCP lists of different lengths throw std::invalid_argument.
ICalibrationPolynomialPSDFASTPtr createCalibrationPolynomialPSDFAST();
ICalibrationPolynomialPSDFASTPtr createCalibrationPolynomialPSDFAST(std::vector<double> const& spc, std::vector<double> const& ocp,
                                                                    double uRefFull, double uSegment, double parentMass,
                                                                    double calibMass);
ICalibrationPolynomialPSDFASTPtr createCalibrationPolynomialPSDFAST(std::vector<double> const& spc, std::vector<double> const& ocp,
                                                                    double uRefFull, double uSegment, double parentMass,
                                                                    double calibMass, double minArg, double maxArg);

/// An HPC polynomial without coefficients and with every number 0, or with the values given
/// (parent mass and argument range 0).
ICalibrationPolynomialHPCPtr createCalibrationPolynomialHPC();
ICalibrationPolynomialHPCPtr createCalibrationPolynomialHPC(std::vector<double> const& coefficients, double c0, double c2,
                                                            double globalMinMass, double globalMaxMass);

}  // namespace qarn::calibration
