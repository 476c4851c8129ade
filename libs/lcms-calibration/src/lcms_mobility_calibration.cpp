/*
 * Carries the settings of the ion mobility calibration from a generic parameter set to the values
 * the calibration works with. Parameters are first declared with defaults and bounds, then read by
 * name into a plain settings struct, and finally turned into process parameters, where the
 * tolerance unit changes from text to a typed unit. The steps share no state except the parameter
 * names, which have to agree between declaring and reading.
 */
#include <lcms-calibration/lcms_mobility_calibration.hpp>

#include <lcms-calibration/mass_tolerance_unit.hpp>

#include <parameters/bounds.hpp>

#include <limits>
#include <memory>

namespace qarn::algorithm {

namespace mobilitycalibration_internal {
std::string const defaultRawMassToleranceUnit = "Da";
}  // namespace mobilitycalibration_internal

namespace detail {

// The logger is created on the first call and reused afterwards. Being local to the function, it
// does not depend on the initialization order of globals in other translation units.
logging::Logger& mobilityNodeLog() {
  static logging::Logger log = logging::Logger::getLogger("qarn.algorithm.LcmsMobilityCalibration");
  return log;
}

void declareMobilityCalibrationParameters(mavo::IParameterSet& def) {
  namespace bounds = mavo::bounds;
  def.addParameter("rawMassTolerance", "m/z tolerance for matching uncalibrated peaks", 0.05, true,
                   bounds::real(0.0, bounds::kWidestMassTolerance));
  def.addParameter("rawMassToleranceUnit", "m/z tolerance unit",
                   std::string(mobilitycalibration_internal::defaultRawMassToleranceUnit), true);
  def.addParameter("refMZ", "vector with m/z of reference peaks", std::vector<double>{}, true,
                   bounds::reals(0.0, bounds::kLargestMz));
  def.addParameter("refCCS", "vector with ccs of reference peaks", std::vector<double>{}, true,
                   bounds::reals(0.0, bounds::kLargestCcs));
  def.addParameter("relativeOneOverK0Tolerance", "allowed relative deviation before calibration", 0.1, true,
                   bounds::fraction());
  // The range is symmetric around zero, so negative charges are accepted as well.
  def.addParameter("refCharge", "vector with charge of reference peaks", std::vector<int>{}, true,
                   bounds::integers(-bounds::kLargestCharge, bounds::kLargestCharge));
  def.addParameter("intensityThreshold", "minimal intensity of a calibrant", 0.0, false, bounds::nonNegative());
  def.addParameter("minNumConsecutiveFrames",
                   "must have at least this many frames with calibrants in it to actually do the calibration", 3, false,
                   bounds::integer(0, bounds::kLargestInt));
  // The value is in kelvin: the default 305.0 is about 32 °C. A Celsius value such as 25 also lies
  // within the bounds and would be taken as 25 K.
  def.addParameter("temperature", "temperature of the gas in the ion mobility trap in K", 305.0, false,
                   bounds::real(1.0, 10000.0));
  def.addParameter("molWeightOfGas", "molecular weight of the buffer gas (default N2)", 28.0134, false,
                   bounds::real(1.0, 1000.0));
}

// Each name and type requested here must match its declaration in
// declareMobilityCalibrationParameters, so a renamed parameter has to be changed in both
// functions.
LcmsMobilityCalibrationSettings readMobilityCalibrationSettings(mavo::IParameterSet const& p) {
  LcmsMobilityCalibrationSettings s;
  s.rawMassTolerance = p.getParameterValue<double>("rawMassTolerance");
  s.rawMassToleranceUnit = p.getParameterValue<std::string>("rawMassToleranceUnit");
  s.refMZ = p.getParameterValue<std::vector<double>>("refMZ");
  s.refCCS = p.getParameterValue<std::vector<double>>("refCCS");
  s.relativeOneOverK0Tolerance = p.getParameterValue<double>("relativeOneOverK0Tolerance");
  s.refCharge = p.getParameterValue<std::vector<int>>("refCharge");
  s.intensityThreshold = p.getParameterValue<double>("intensityThreshold");
  int const frames = p.getParameterValue<int>("minNumConsecutiveFrames");
  // Must come before the cast to unsigned: -1 would otherwise turn into 18446744073709551615
  // required frames.
  if (frames < 0) QARN_THROW(std::invalid_argument("minNumConsecutiveFrames must not be negative"));
  s.minNumConsecutiveFrames = static_cast<std::uint64_t>(frames);
  s.temperature = p.getParameterValue<double>("temperature");
  s.molWeightOfGas = p.getParameterValue<double>("molWeightOfGas");
  return s;
}

// minNumConsecutiveFrames is not passed on, so code that needs it has to take it from the
// settings.
LcmsMobilityCalibrationProcessParameters makeProcessParameters(LcmsMobilityCalibrationSettings const& s) {
  LcmsMobilityCalibrationProcessParameters p;
  p.rawMassToleranceUnit = MassToleranceUnit::fromString(s.rawMassToleranceUnit);
  p.rawMassTolerance = s.rawMassTolerance;
  p.refMZ = s.refMZ;
  p.refCCS = s.refCCS;
  p.refCharge = s.refCharge;
  p.temperature = s.temperature;
  p.molWeightOfGas = s.molWeightOfGas;
  p.relativeOneOverK0Tolerance = s.relativeOneOverK0Tolerance;
  p.intensityThreshold = s.intensityThreshold;
  // This value and checkStdDev are fixed here and not read from the settings, so no declared
  // parameter changes them.
  p.minNumberOfCalibrants = 2;
  p.checkStdDev = false;
  return p;
}

}  // namespace detail
}  // namespace qarn::algorithm
