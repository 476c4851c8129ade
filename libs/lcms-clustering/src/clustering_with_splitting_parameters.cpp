/*
 * Registers the clustering settings with defaults and limits in a parameter set, and later copies
 * the values of such a set into a ClusteringWithSplittingParameters. The two steps are tied
 * together by the key strings and value types alone, so a change to either must be made in both.
 * Reading tests the numeric ranges again instead of relying on the declared bounds. It ends with a
 * rule that spans several settings, which no bound on a single one can express.
 */
#include <lcms-clustering/detail/clustering_with_splitting_parameters.hpp>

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

namespace qarn::algorithm::cws_detail {

void declareClusteringWithSplittingParameters(mavo::IParameterSet& d) {
  namespace bounds = mavo::bounds;
  auto const values = [](std::vector<std::string> allowed) {
    return std::make_shared<mavo::ValuesConstraint<std::string>>(std::move(allowed));
  };
  d.addParameter("mzTolerance", "mz tolerance for peak matching", 0.01, true,
                 bounds::real(kNarrowestMzTolerance, kWidestMzTolerance));
  // The default is wrapped in std::string so that it has the type asked for on reading; a bare
  // literal would be a char pointer.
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
  // Cleanup, splitting and checking are all on by default, so switching off doMzCleanup alone is
  // refused on reading; doSplitting and checkSplitting must be switched off with it.
  d.addParameter("doSplitting", "do cluster splitting", true, false);
  d.addParameter("checkSplitting", "check and characterize potential cluster splittings", true, false);
  d.addParameter("initialClusteringMethod", "Select initial clustering method.", std::string("qmr_style"), false,
                 values({"qmr_style"}));
  d.addParameter("shareTraceWindows",
                 "the peaks in a trace's m/z window besides the one it takes may still continue other traces (they "
                 "start none)",
                 false, false);
  d.addParameter("bridgeHiddenSpectra",
                 "a spectrum in which a trace takes no peak while a more intense peak lies within twice the m/z "
                 "tolerance of it does not count as missing for the trace (its line may have merged into that peak)",
                 false, false);
}

std::string numberText(double v) {
  std::ostringstream s;
  // The classic locale fixes the decimal point and leaves out digit grouping, whatever the global
  // locale is. The stream's default precision gives six significant digits, so 1234567 appears as
  // 1.23457e+06.
  s.imbue(std::locale::classic());
  s << v;
  return s.str();
}

double readReal(mavo::IParameterSet const& s, std::string const& key, double lo, double hi) {
  double const v = s.getParameterValue<double>(key);
  // Both bounds are inclusive. A NaN compares false with either bound and would slip past them,
  // hence the separate test for finiteness.
  if (!std::isfinite(v) || v < lo || v > hi)
    refuse(key, key + " must be a finite number in [" + numberText(lo) + ", " + numberText(hi) + "], but is " +
                    numberText(v));
  return v;
}

int readAtLeast(mavo::IParameterSet const& s, std::string const& key, int lo) {
  int const v = s.getParameterValue<int>(key);
  if (v < lo) refuse(key, key + " must be at least " + std::to_string(lo) + ", but is " + std::to_string(v));
  return v;
}

void readClusteringWithSplittingParameters(mavo::IParameterSet const& s, ClusteringWithSplittingParameters& p) {
  double const tolerance = readReal(s, "mzTolerance", kNarrowestMzTolerance, kWidestMzTolerance);
  MassToleranceUnit::Type const unit = MassToleranceUnit::fromString(s.getParameterValue<std::string>("mzToleranceUnit"));
  // MzTolerance keeps the unit as a mere ppm flag, so points would otherwise be stored as if the
  // tolerance were not relative.
  if (unit == MassToleranceUnit::points) timsclustering::throwInvalidArgument("Unexpected mass-tolerance unit.");
  p.mzTolerance = MzTolerance{tolerance, unit == MassToleranceUnit::ppm};
  p.maxNumMissingSpectra = readAtLeast(s, "maxNumMissingSpectra", 0);
  // The lower bound is tested while the value is still an int, since a negative number cast to
  // size_t turns into a huge one.
  p.minClusterSize = static_cast<std::size_t>(readAtLeast(s, "minClusterSize", kSmallestClusterSize));
  p.minMaxSplitFactor = readReal(s, "minMaxSplitFactor", 0.0, mavo::bounds::kLargest);
  p.minMaxSplitDelta = readReal(s, "minMaxSplitDelta", 0.0, mavo::bounds::kLargest);
  p.doMzCleanup = s.getParameterValue<bool>("doMzCleanup");
  p.doSplitting = s.getParameterValue<bool>("doSplitting");
  p.checkSplitting = s.getParameterValue<bool>("checkSplitting");
  p.initialClusteringMethod = s.getParameterValue<std::string>("initialClusteringMethod");
  p.shareTraceWindows = s.getParameterValue<bool>("shareTraceWindows");
  p.bridgeHiddenSpectra = s.getParameterValue<bool>("bridgeHiddenSpectra");
  // This comes last, when p already holds the new values, so after a refusal p is no longer what
  // the caller passed in.
  if ((p.doSplitting || p.checkSplitting) && !p.doMzCleanup)
    timsclustering::throwInvalidArgument("Cleanup is required before splitting.");
}

}  // namespace qarn::algorithm::cws_detail
