/*
 * Creates transformators and compares or copies them through their interfaces. The ramp-based
 * factories all end in makeLvrTransformator, which constructs the object from ramp and transit
 * time and then sets its coefficients. Comparison and cloning branch on getStrategy(): strategy 2
 * goes on through a checked cast to the ramp view, and a strategy without support raises a
 * runtime_error.
 */
#include <tims-calibration/transformators.hpp>

#include "linear_voltage_ramp_based_transformator.hpp"
#include "scan_number_linear_transformator.hpp"

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace qarn::calibration::tims {

std::unique_ptr<ITransformator> makeScanNumberLinearTransformator(double intercept, double slope) {
  return std::make_unique<ScanNumberLinearTransformator>(intercept, slope);
}

std::unique_ptr<ILinearVoltageRampBasedTransformator> makeLvrTransformator(LinearVoltageRamp const& ramp,
                                                                           double transitTime,
                                                                           std::vector<double> const& coefficients) {
  // Construction and coefficients are two steps. If setCoefficients throws, the unique_ptr frees
  // the object and the caller gets none.
  auto t = std::make_unique<LinearVoltageRampBasedTransformator>(ramp, transitTime);
  t->setCoefficients(coefficients);
  return t;
}

std::unique_ptr<ILinearVoltageRampBasedTransformator> makeLvrTransformatorLinear(LinearVoltageRamp const& ramp,
                                                                                 double transitTime, double c0,
                                                                                 double c1, double vmin, double vmax) {
  // The order c0, c1, vmin, vmax is the one getCoefficients() returns and the blob layout stores.
  return makeLvrTransformator(ramp, transitTime, {c0, c1, vmin, vmax});
}

std::unique_ptr<ILinearVoltageRampBasedTransformator> makeLvrTransformatorDummyRamp(
    std::vector<double> const& coefficients, bool negative) {
  return makeLvrTransformator(makeDummyLinearVoltageRampForPolarity(negative), 0.0, coefficients);
}

ILinearVoltageRampBasedTransformator const& asLinearVoltageRampBased(ITransformator const& transformator) {
  // The pointer form of the cast gives null on a mismatch, so the bad_cast is raised through
  // QARN_THROW.
  auto const* lvr = dynamic_cast<ILinearVoltageRampBasedTransformator const*>(&transformator);
  if (!lvr) QARN_THROW(std::bad_cast());
  return *lvr;
}

bool operator==(ILinearVoltageRampBasedTransformator const& a, ILinearVoltageRampBasedTransformator const& b) {
  // Doubles are compared exactly, without tolerance, so a model holding a NaN coefficient is
  // unequal even to itself.
  return a.getVoltageRamp() == b.getVoltageRamp() && a.getTransitTime() == b.getTransitTime() &&
         a.getSignificantScanNumberRange() == b.getSignificantScanNumberRange() &&
         a.getCoefficients() == b.getCoefficients();
}

bool operator!=(ILinearVoltageRampBasedTransformator const& a, ILinearVoltageRampBasedTransformator const& b) {
  return !(a == b);
}

bool operator==(ITransformator const& a, ITransformator const& b) {
  int const strategy = a.getStrategy();
  // Differing strategies are an answer, not an error: 1 against 2 is false, while 1 against 1
  // throws below.
  if (strategy != b.getStrategy()) return false;
  // The casts select the ramp overload, which ends the recursion.
  if (strategy == 2) return asLinearVoltageRampBased(a) == asLinearVoltageRampBased(b);
  QARN_THROW(std::runtime_error("comparison not implemented for strategy " + std::to_string(strategy)));
}

bool operator!=(ITransformator const& a, ITransformator const& b) { return !(a == b); }

std::unique_ptr<ITransformator> clone(ITransformator const& transformator) {
  int const strategy = transformator.getStrategy();
  if (strategy != 2) QARN_THROW(std::runtime_error("cloning not implemented for strategy " + std::to_string(strategy)));
  auto const& lvr = asLinearVoltageRampBased(transformator);
  // The copy passes through setCoefficients again, like a newly made model.
  return makeLvrTransformator(lvr.getVoltageRamp(), lvr.getTransitTime(), lvr.getCoefficients());
}

}  // namespace qarn::calibration::tims
