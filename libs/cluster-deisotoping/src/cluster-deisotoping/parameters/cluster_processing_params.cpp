/*
 * Declares, reads and prints the settings for processing clusters before deisotoping. getDef
 * registers each key with a description, a default and, for numbers, a permitted range; set then
 * copies the values into the record, and toString writes the record out as one line. The key
 * strings are the only link between getDef and set, so both must spell them alike and agree on the
 * value type. The ion mobility flag must match too: set with the flag on reads keys that getDef
 * registers only with the flag on. A new setting needs an entry in all three methods.
 */
#include <cluster-deisotoping/parameters/cluster_processing_params.hpp>

#include "parameter_checks.hpp"

#include <parameters/bounds.hpp>
#include <parameters/i_parameterset.hpp>

#include <locale>
#include <sstream>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

namespace bounds = qarn::mavo::bounds;

/// Raster cells per voxel, filter and kernel widths in cells: the working cube of a cluster holds
/// timsFilterSzRt + 1 slices, and every window is walked per pixel.
constexpr int kLargestCellCount = 100;
/// Gaussian sigmas in cells or points: the smoothing kernels span several sigmas.
constexpr double kLargestSigma = 100.0;

}  // namespace

// Fills the definition that a caller's values are held against. Three constraint objects are built
// once and shared by many keys: cells runs from 1 to 100, count starts at 0, sigma runs from 0 to
// 100. Changing one of them therefore moves the range of each key that uses it.
void ClusterProcessingParams::getDef(qarn::mavo::IParameterSet& def, bool ionMobility) {
  auto const cells = bounds::integer(1, kLargestCellCount);
  auto const count = bounds::integer(0, bounds::kLargestInt);
  auto const sigma = bounds::real(0.0, kLargestSigma);
  if (ionMobility) {
    def.addParameter("timsRasterClusters",
                     "internal representation of clusters: as strings or as rasterized \"patches\"", true, false);
    def.addParameter("timsStringCentroid",
                     "for TIMS data (string clusters): take intensity and m/z at max. intensity or intensity weighted "
                     "centroid?",
                     true, false);
    // A cell of 2 positions and a filter of 3 cells together span 6 positions of the underlying
    // retention time raster. Changing a voxel size thus also changes how far the filters below
    // reach, because those are counted in cells and not in raster positions.
    def.addParameter("timsVoxelSzRt", "so many positions of underlying RT raster form one raster cell", 2, false,
                     cells);
    def.addParameter("timsVoxelSzMob", "so many positions of underlying mobility raster form one raster cell", 2,
                     false, cells);
    def.addParameter("timsVoxelSzMz", "so many positions of underlying MZ raster form one raster cell", 2, false,
                     cells);
    // Beyond widening the sum, this value sets the depth of the working cube: the default 3 needs
    // 4 slices, and the upper limit of 100 needs 101.
    def.addParameter("timsFilterSzRt",
                     "convolution (simple sum) over so many raster cells on retention time axis, used for m/z "
                     "computation",
                     3, false, cells);
    def.addParameter("timsFilterSzMob", "analog to 'timsFilterSzRt' for mobility", 3, false, cells);
    // The pair ending in 2 is separate from the pair above, so the window for intensities can be
    // changed without moving the m/z values, and the other way round. All four start at 3 cells.
    def.addParameter("timsFilterSzRt2", "like timsFilterSzRt, but used for intensity computation", 3, false, cells);
    def.addParameter("timsFilterSzMob2", "analog to 'timsFilterSzRt2' for mobility", 3, false, cells);
    def.addParameter("timsFilterSzMz", "analog to 'timsFilterSzRt' for m/z", 2, false, cells);
    // The description ends with a blank and has no closing parenthesis.
    def.addParameter("timsCutoffFraction",
                     "fuzzy border areas of tims clusters are cut off (so that areas where all intensities are below "
                     "'timsCutoffFraction' x apex intensity are excluded ",
                     0.0, false, bounds::fraction());
    def.addParameter("timsKSizeMz", "kernel size for m/z filtering (in 2D)", 3, false, cells);
    // Switches the deghosting step as a whole. The multiplier below scales its intensity
    // thresholds, and the default of 1.0 leaves them as computed.
    def.addParameter("timsDeghosting",
                     "if true, artifacts from abundant clusters (smaller duplicates at higher and lower MZs) are "
                     "eliminated",
                     true, false);
    def.addParameter("timsDeghostingMultiplier",
                     "multiply intensity thresholds in deghosting with this factor for sensitivity control", 1.0,
                     false, bounds::nonNegative());
    // A factor of 0.0 makes the derived delta 0 whatever the median is. With a factor of 0.5 and a
    // median of mean intensities of 800, the delta would be 400.
    def.addParameter("timsSplitDeltaFactor",
                     "multiply with median of mean cluster intensities to derive delta for splitting", 0.0, false,
                     bounds::nonNegative());
    // Has its own default of 1.38, apart from the 1.3 of clusteringSplitFactor below. Neither key
    // falls back on the other, so tuning one leaves the other kind of cluster as it was.
    def.addParameter("timsSplitFactor", "split factor (analog to clusteringSplitFactor) for splitting of tims clusters",
                     1.38, false, bounds::nonNegative());
    def.addParameter("timsSplitSigmaMob_", "gaussian sigma for mobility smoothing in splitting", 0.0, false, sigma);
    def.addParameter("timsSplitSigmaRt_", "gaussian sigma for RT smoothing in splitting", 0.0, false, sigma);
    def.addParameter("timsMinClusterSizeRt",
                     "minimum cluster size after splitting (measured in raw data point deltas) on RT axis", 0, false,
                     count);
    def.addParameter("timsMinClusterSizeMob", "see 'timsMinClusterSizeRt', same thing for mobility", 0, false, count);
    def.addParameter("timsSplittingEnabled", "split tims clusters?", true, false);
    // With one ion's width at 0.010 and the factor at 1.2, a profile qualifies from a width of
    // 0.012 on. Being wide enough is not sufficient, as the two-peak fit must also win clearly.
    // Zero is a switch here and not a very low threshold, so it has to stay inside the permitted
    // range.
    def.addParameter("timsPairSplitWidthFactor",
                     "a tims cluster without valley is cut in two along mobility (two ions of one m/z) when its "
                     "mobility profile is at least so many times as wide at half maximum as one ion's of the run (or "
                     "see 'timsPairSplitSpreadFactor') and two peaks of one ion's width explain it clearly better "
                     "than one; 0 switches the cut off",
                     1.2, false, bounds::real(0.0, 100.0));
    def.addParameter("timsPairSplitSpreadFactor",
                     "see 'timsPairSplitWidthFactor': the same for the standard deviation of the mobility profile; 0 "
                     "switches the cut off",
                     1.4, false, bounds::real(0.0, 100.0));
    // The range ends at 0.5 because two pieces cannot both hold more than half of the intensity.
    // At 0.12, a cluster with a total of 1000 needs at least 120 in each piece, so a cut into 100
    // and 900 is turned down.
    def.addParameter("timsPairSplitMinShare",
                     "least share of the cluster's intensity in each piece of a cut along mobility", 0.12, false,
                     bounds::real(0.0, 0.5));
    def.addParameter("rasterDbgTraceRequested",
                     "for debugging: ask for a trace of the rasterisation at rasterDbgTraceMz, rasterDbgTraceRt and "
                     "rasterDbgTraceMob (read and stored; no step of this build traces it)",
                     false, false);
    def.addParameter("rasterDbgTraceMz",
                     "m/z of the rasterisation trace (see rasterDbgTraceRequested)",
                     0.0, false, bounds::finite());
    def.addParameter("rasterDbgTraceRt",
                     "retention time (seconds) of the rasterisation trace (see rasterDbgTraceRequested)",
                     0.0, false, bounds::finite());
    def.addParameter("rasterDbgTraceMob",
                     "mobility (1/K0) of the rasterisation trace (see rasterDbgTraceRequested)",
                     0.0, false, bounds::finite());
  }
  // From here on the keys are registered with or without ion mobility, and set reads them outside
  // its own ion mobility branch as well.
  def.addParameter("clusteringSplitFactor", "needed for cluster splitting", 1.3, false, bounds::nonNegative());
  def.addParameter("splitDeltaFactor",
                   "multiply double of standard deviation (at highest intensity where minMaxSplitDelta is needed to "
                   "prevent wrong splits) with this factor to get minMaxSplitDelta for cluster splitting",
                   0.0, false, bounds::nonNegative());
  def.addParameter("minClusterSize", "minimum cluster size (needed for splitting)", 2, false, count);
  def.addParameter("smoothTraceSigma", "smooth intensities (gaussian sigma), 0 means no smoothing", 0.0, false, sigma);
  def.addParameter("smoothTraceSigmaMz", "same as 'smoothTraceSigma' but for m/z values", 0.0, false, sigma);
  def.addParameter("parallelClusterProcessing", "enable parallel processing", true, false);
}

// Overwrites the record from a parameter set that holds the keys of getDef. Without ion mobility
// the tims fields are not touched and keep whatever they held before, which toString still prints.
// Whole numbers with a lower limit go through detail::atLeast, and the limit given there repeats
// the lower end of the range in getDef; change both together.
void ClusterProcessingParams::set(qarn::mavo::IParameterSet const& ps, bool ionMobility) {
  auto getDouble = [&](char const* key) { return ps.getParameterValue<double>(key); };
  // The parameter set stores real numbers as double, since getDef gives double defaults, so a
  // float field has to be read as double and then narrowed. Asking for a float directly would not
  // match the registered type.
  auto getFloat = [&](char const* key) { return static_cast<float>(ps.getParameterValue<double>(key)); };
  auto getBool = [&](char const* key) { return ps.getParameterValue<bool>(key); };

  if (ionMobility) {
    // Both names are references into this record, so assignments through them change the record
    // itself. As copies they would be lost at the end of the block.
    TimsRasterizationParams& r = rasterization;
    RasterSplitParams& s = rasterization.rasterSplit;
    timsRasterClusters = getBool("timsRasterClusters");
    timsStringCentroid = getBool("timsStringCentroid");
    // Cell, filter and kernel sizes below 1 make the raster axes and filter windows never end.
    r.timsVoxelSzRt = detail::atLeast(ps, "timsVoxelSzRt", 1);
    r.timsVoxelSzMob = detail::atLeast(ps, "timsVoxelSzMob", 1);
    r.timsVoxelSzMz = detail::atLeast(ps, "timsVoxelSzMz", 1);
    r.timsFilterSzRt = detail::atLeast(ps, "timsFilterSzRt", 1);
    r.timsFilterSzMob = detail::atLeast(ps, "timsFilterSzMob", 1);
    r.timsFilterSzRt2 = detail::atLeast(ps, "timsFilterSzRt2", 1);
    r.timsFilterSzMob2 = detail::atLeast(ps, "timsFilterSzMob2", 1);
    r.timsFilterSzMz = detail::atLeast(ps, "timsFilterSzMz", 1);
    r.timsCutoffFraction = getFloat("timsCutoffFraction");
    r.timsKSizeMz = detail::atLeast(ps, "timsKSizeMz", 1);
    r.timsDeghosting = getBool("timsDeghosting");
    r.timsDeghostingMultiplier = getFloat("timsDeghostingMultiplier");
    s.timsSplitDeltaFactor = getFloat("timsSplitDeltaFactor");
    s.timsSplitFactor = getFloat("timsSplitFactor");
    // The two sigmas are kept as double, while the split factors around them are narrowed to
    // float.
    s.timsSplitSigmaMob_ = getDouble("timsSplitSigmaMob_");
    s.timsSplitSigmaRt_ = getDouble("timsSplitSigmaRt_");
    s.timsMinClusterSizeRt = detail::atLeast(ps, "timsMinClusterSizeRt", 0);
    s.timsMinClusterSizeMob = detail::atLeast(ps, "timsMinClusterSizeMob", 0);
    s.timsSplittingEnabled = getBool("timsSplittingEnabled");
    s.timsPairSplitWidthFactor = getFloat("timsPairSplitWidthFactor");
    s.timsPairSplitSpreadFactor = getFloat("timsPairSplitSpreadFactor");
    s.timsPairSplitMinShare = getFloat("timsPairSplitMinShare");
    r.rasterDbgTraceRequested = getBool("rasterDbgTraceRequested");
    // The m/z stays a double, as a float near 1234 can only step by about 0.00012. Retention time
    // and mobility are narrowed to float.
    r.rasterDbgTraceMz = getDouble("rasterDbgTraceMz");
    r.rasterDbgTraceRt = getFloat("rasterDbgTraceRt");
    r.rasterDbgTraceMob = getFloat("rasterDbgTraceMob");
  }
  stringSplit.clusteringSplitFactor = getDouble("clusteringSplitFactor");
  stringSplit.splitDeltaFactor = getDouble("splitDeltaFactor");
  // A negative size would become an enormous unsigned minimum.
  stringSplit.minClusterSize = static_cast<std::uint64_t>(detail::atLeast(ps, "minClusterSize", 0));
  smoothTraceSigma = getFloat("smoothTraceSigma");
  smoothTraceSigmaMz = getFloat("smoothTraceSigmaMz");
  parallelClusterProcessing = getBool("parallelClusterProcessing");
}

// Writes the fields in the order in which set reads them. Flags appear as 1 or 0 because boolalpha
// is not set, and real numbers carry the stream's default of six significant digits, so the text
// does not reproduce a value exactly.
std::string ClusterProcessingParams::toString() const {
  TimsRasterizationParams const& r = rasterization;
  RasterSplitParams const& s = rasterization.rasterSplit;
  // Makes the change from float to double visible at each use. The float nearest to 0.12 is
  // slightly off as a double, but six significant digits still print it as 0.12.
  auto const widened = [](float v) { return static_cast<double>(v); };
  std::ostringstream o;
  // Fixes the number format to a decimal point without digit grouping. A new stream otherwise
  // takes the global locale, under which 1.38 could come out as 1,38 and blur with the commas
  // between the fields.
  o.imbue(std::locale::classic());
  o << "deisotoping cluster processing parameters: { timsRasterClusters: " << timsRasterClusters
    << ", timsStringCentroid: " << timsStringCentroid << ", timsVoxelSzRt: " << r.timsVoxelSzRt
    << ", timsVoxelSzMob: " << r.timsVoxelSzMob << ", timsVoxelSzMz: " << r.timsVoxelSzMz
    << ", timsFilterSzRt: " << r.timsFilterSzRt << ", timsFilterSzMob: " << r.timsFilterSzMob
    << ", timsFilterSzRt2: " << r.timsFilterSzRt2 << ", timsFilterSzMob2: " << r.timsFilterSzMob2
    << ", timsFilterSzMz: " << r.timsFilterSzMz << ", timsCutoffFraction: " << widened(r.timsCutoffFraction)
    << ", timsKSizeMz: " << r.timsKSizeMz << ", timsDeghosting: " << r.timsDeghosting
    << ", timsDeghostingMultiplier: " << widened(r.timsDeghostingMultiplier)
    << ", timsSplitDeltaFactor: " << widened(s.timsSplitDeltaFactor)
    << ", timsSplitFactor: " << widened(s.timsSplitFactor) << ", timsSplitSigmaMob_: " << s.timsSplitSigmaMob_
    << ", timsSplitSigmaRt_: " << s.timsSplitSigmaRt_ << ", timsMinClusterSizeRt: " << s.timsMinClusterSizeRt
    << ", timsMinClusterSizeMob: " << s.timsMinClusterSizeMob << ", timsSplittingEnabled: " << s.timsSplittingEnabled
    << ", timsPairSplitWidthFactor: " << widened(s.timsPairSplitWidthFactor)
    << ", timsPairSplitSpreadFactor: " << widened(s.timsPairSplitSpreadFactor)
    << ", timsPairSplitMinShare: " << widened(s.timsPairSplitMinShare)
    << ", rasterDbgTraceRequested: " << r.rasterDbgTraceRequested << ", rasterDbgTraceMz: " << r.rasterDbgTraceMz
    << ", rasterDbgTraceRt: " << widened(r.rasterDbgTraceRt) << ", rasterDbgTraceMob: " << widened(r.rasterDbgTraceMob)
    << ", clusteringSplitFactor: " << stringSplit.clusteringSplitFactor
    << ", splitDeltaFactor: " << stringSplit.splitDeltaFactor << ", minClusterSize: " << stringSplit.minClusterSize
    << ", smoothTraceSigma: " << widened(smoothTraceSigma) << ", smoothTraceSigmaMz: " << widened(smoothTraceSigmaMz)
    << ", parallelClusterProcessing: " << parallelClusterProcessing << "}";
  return o.str();
}

}  // namespace qarn::algorithm::cluster_deisotoping
