#pragma once

#include <lcms-calibration/mass_tolerance_unit.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>

#include <parameters/bounds.hpp>
#include <parameters/i_parameterset.hpp>
#include <parameters/parameter_error_info.hpp>
#include <parameters/values_constraint.hpp>
#include <qarn/diag/throw.hpp>

#include <boost/exception/enable_error_info.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The parameters of the LC-MS clustering body: their declaration with defaults, descriptions
// and bounds, and how setParameters reads and checks them.
namespace qarn::algorithm::cws_detail {

/// The m/z tolerance of a use at a given m/z: the value in Da, or the value in ppm of that m/z.
struct MzTolerance {
  double value = 0.01;
  bool ppm = false;

  double operator()(double mz) const { return ppm ? mz / 1000000.0 * value : value; }
};

/// The range of mzTolerance (Da or ppm alike): positive and finite. A tolerance of 0 or below
/// joins nothing; the widest one makes every seed take its whole spectrum.
inline constexpr double kNarrowestMzTolerance = 1e-6;
inline constexpr double kWidestMzTolerance = mavo::bounds::kWidestMassTolerance;
/// The smallest minClusterSize: a cluster row needs at least one peak.
inline constexpr int kSmallestClusterSize = 1;

/// The values of the ten parameters. Until setParameters has read a value its default stands,
/// so a record left by a failed setParameters holds only values that passed their checks.
struct ClusteringWithSplittingParameters {
  MzTolerance mzTolerance;
  int maxNumMissingSpectra = 1;
  std::size_t minClusterSize = 5;
  double minMaxSplitFactor = 1.3;
  double minMaxSplitDelta = 0.0;
  bool doMzCleanup = true;
  bool doSplitting = true;
  bool checkSplitting = true;
  std::string initialClusteringMethod = "qmr_style";
};

/// Declares the ten parameters, in this order.
inline void declareClusteringWithSplittingParameters(mavo::IParameterSet& d) {
  namespace bounds = mavo::bounds;
  auto const values = [](std::vector<std::string> allowed) {
    return std::make_shared<mavo::ValuesConstraint<std::string>>(std::move(allowed));
  };
  d.addParameter("mzTolerance", "mz tolerance for peak matching", 0.01, true,
                 bounds::real(kNarrowestMzTolerance, kWidestMzTolerance));
  d.addParameter("mzToleranceUnit", "unit for mzTolerance", std::string("Da"), true, values({"Da", "ppm"}));
  d.addParameter("maxNumMissingSpectra", "maximum number of spectra that are allowed to be missing in a cluster", 1,
                 true, bounds::integer(0, bounds::kLargestInt));
  d.addParameter("minClusterSize", "minimum number of peaks a cluster must have", 5, true,
                 bounds::integer(kSmallestClusterSize, bounds::kLargestInt));
  d.addParameter("minMaxSplitFactor", "threshold for deepness of valleys for splitting (min. quotient peak/valley)",
                 1.3, true, bounds::nonNegative());
  d.addParameter("minMaxSplitDelta",
                 "threshold for deepness of valleys for splitting (min. difference between peak and valley)", 0.0,
                 false, bounds::nonNegative());
  d.addParameter("doMzCleanup", "do cleanup (ensure single peak per RT)", true, false);
  d.addParameter("doSplitting", "do cluster splitting", true, false);
  d.addParameter("checkSplitting", "check and characterize potential cluster splittings", true, false);
  d.addParameter("initialClusteringMethod", "Select initial clustering method.", std::string("qmr_style"), false,
                 values({"qmr_style"}));
}

/// std::invalid_argument with `message`, carrying the parameter key.
[[noreturn]] inline void refuse(std::string const& key, std::string const& message) {
  QARN_THROW(boost::enable_error_info(std::invalid_argument(message)) << mavo::errinfo_parameter_key(key));
}

inline std::string numberText(double v) {
  std::ostringstream s;
  s.imbue(std::locale::classic());
  s << v;
  return s.str();
}

/// The double under `key`, refused unless finite and in [lo, hi].
inline double readReal(mavo::IParameterSet const& s, std::string const& key, double lo, double hi) {
  double const v = s.getParameterValue<double>(key);
  if (!std::isfinite(v) || v < lo || v > hi)
    refuse(key, key + " must be a finite number in [" + numberText(lo) + ", " + numberText(hi) + "], but is " +
                    numberText(v));
  return v;
}

/// The int under `key`, refused below `lo`.
inline int readAtLeast(mavo::IParameterSet const& s, std::string const& key, int lo) {
  int const v = s.getParameterValue<int>(key);
  if (v < lo) refuse(key, key + " must be at least " + std::to_string(lo) + ", but is " + std::to_string(v));
  return v;
}

/// Reads the parameters into `p` in the documented order; a value is stored only after its
/// check, so a failure leaves the values read so far. Errors: a unit other than "Da", "ppm" or
/// "points" (std::runtime_error "ToleranceUnit::fromString: There is no tolerance unit " + text);
/// "points" (std::invalid_argument "Unexpected mass-tolerance unit."); a numeric value outside
/// its declared range (std::invalid_argument naming the key, which it also carries); splitting
/// or checking without cleanup (std::invalid_argument "Cleanup is required before splitting.").
inline void readClusteringWithSplittingParameters(mavo::IParameterSet const& s, ClusteringWithSplittingParameters& p) {
  double const tolerance = readReal(s, "mzTolerance", kNarrowestMzTolerance, kWidestMzTolerance);
  MassToleranceUnit::Type const unit = MassToleranceUnit::fromString(s.getParameterValue<std::string>("mzToleranceUnit"));
  if (unit == MassToleranceUnit::points) timsclustering::throwInvalidArgument("Unexpected mass-tolerance unit.");
  p.mzTolerance = MzTolerance{tolerance, unit == MassToleranceUnit::ppm};
  p.maxNumMissingSpectra = readAtLeast(s, "maxNumMissingSpectra", 0);
  p.minClusterSize = static_cast<std::size_t>(readAtLeast(s, "minClusterSize", kSmallestClusterSize));
  p.minMaxSplitFactor = readReal(s, "minMaxSplitFactor", 0.0, mavo::bounds::kLargest);
  p.minMaxSplitDelta = readReal(s, "minMaxSplitDelta", 0.0, mavo::bounds::kLargest);
  p.doMzCleanup = s.getParameterValue<bool>("doMzCleanup");
  p.doSplitting = s.getParameterValue<bool>("doSplitting");
  p.checkSplitting = s.getParameterValue<bool>("checkSplitting");
  p.initialClusteringMethod = s.getParameterValue<std::string>("initialClusteringMethod");
  if ((p.doSplitting || p.checkSplitting) && !p.doMzCleanup)
    timsclustering::throwInvalidArgument("Cleanup is required before splitting.");
}

}  // namespace qarn::algorithm::cws_detail
