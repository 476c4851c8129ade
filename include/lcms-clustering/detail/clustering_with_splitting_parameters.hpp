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

/// The values of the twelve parameters. Until setParameters has read a value its default stands,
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
  bool shareTraceWindows = false;
  bool bridgeHiddenSpectra = false;
};

/// Declares the twelve parameters, in this order.
void declareClusteringWithSplittingParameters(mavo::IParameterSet& d);

/// std::invalid_argument with `message`, carrying the parameter key.
[[noreturn]] inline void refuse(std::string const& key, std::string const& message) {
  QARN_THROW(boost::enable_error_info(std::invalid_argument(message)) << mavo::errinfo_parameter_key(key));
}

std::string numberText(double v);

/// The double under `key`, refused unless finite and in [lo, hi].
double readReal(mavo::IParameterSet const& s, std::string const& key, double lo, double hi);

/// The int under `key`, refused below `lo`.
int readAtLeast(mavo::IParameterSet const& s, std::string const& key, int lo);

/// Reads the parameters into `p` in the documented order; a value is stored only after its
/// check, so a failure leaves the values read so far. Errors: a unit other than "Da", "ppm" or
/// "points" (std::runtime_error "ToleranceUnit::fromString: There is no tolerance unit " + text);
/// "points" (std::invalid_argument "Unexpected mass-tolerance unit."); a numeric value outside
/// its declared range (std::invalid_argument naming the key, which it also carries); splitting
/// or checking without cleanup (std::invalid_argument "Cleanup is required before splitting.").
void readClusteringWithSplittingParameters(mavo::IParameterSet const& s, ClusteringWithSplittingParameters& p);

}  // namespace qarn::algorithm::cws_detail
