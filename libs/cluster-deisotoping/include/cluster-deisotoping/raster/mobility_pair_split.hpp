#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/raster/raster.hpp>
#include <cluster-deisotoping/store/structured_cluster_reader.hpp>

#include <cstddef>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

class StructuredClusterContainer;

/// A cluster's mobility profile: per raster mobility cell the summed intensity of its raw peaks
/// (smoothed by a box of cells as the intensity images are), the cell's centre and its width in
/// mobility units. Cells differ in width along the axis, so shapes are judged in mobility units.
struct MobilityProfile {
  std::vector<double> mass;
  std::vector<double> centre;
  std::vector<double> size;

  std::size_t cells() const { return mass.size(); }
  /// The index of the greatest mass (the first on ties); 0 when empty.
  std::size_t top() const;
  double total() const;
  /// The intensity-weighted standard deviation of the cell centres, in mobility units.
  double spread() const;
  /// The width at half the maximum of the intensity per mobility unit, interpolated between cell
  /// centres (the outer edge of an end cell that stays above); 0 without a positive cell.
  double halfMaxWidth() const;
};

/// Finds clusters that hold two ions of one m/z which co-elute and differ a little in mobility.
/// Such a cluster's mobility profile may have no valley at all (two equal peaks 2 sigma apart
/// have none), so the valley split keeps it whole; it is, however, wider than the profile of one
/// ion. The run's clusters mostly hold one ion each, so the median sigma of its more intense
/// clusters is taken as one ion's. A cluster whose profile is at least `widthFactor` times as
/// wide at half maximum, or `spreadFactor` times in its standard deviation, is fitted with one and with two peaks of
/// that sigma (positions on a grid of cell centres and midpoints, heights by least squares). It is
/// cut between the two peaks, where their fitted heights are equal, when one peak leaves a
/// noticeable share of the profile unexplained, the pair at most half of what one peak leaves,
/// the two lie 2 to 6 sigmas apart and each side carries at least `minShare` of the
/// intensity. A tail or noise beside one ion leaves the profile about as wide as one ion's, or
/// explains too little, and is not cut. Where one ion's sigma spans less than a cell (a coarse
/// mobility raster), the profile has no shape to judge and nothing is cut.
///
/// No state beyond the settings: `cut` may run on many threads at once.
class MobilityPairSplit {
public:
  /// Clusters with fewer peaks do not take part in the typical sigma, and are never cut.
  static constexpr std::size_t kMinPeaks = 24;
  /// At most so many clusters, evenly spread over the store, give the typical sigma.
  static constexpr std::size_t kWidthSample = 4096;
  /// Longer profiles (in cells) are not fitted: the fit's cost grows with the cube of the length.
  static constexpr std::size_t kMaxCells = 160;
  /// One ion's own sigma must span at least so many cells (of the profile's highest cell).
  static constexpr double kMinSigmaCells = 2.0;

  /// `typicalSigma`: one ion's mobility sigma in mobility units (0 switches the rule off);
  /// `box`: the cells of the profiles' smoothing box; `widthFactor` and `spreadFactor` (either 0
  /// switches the rule off); `minShare` in [0, 0.5].
  /// `widthRange` (at least 1): single ions of the run are up to so many times as wide as the
  /// typical one, so one peak of any sigma from typicalSigma to widthRange typicalSigma is what
  /// two peaks must explain clearly better (1: one peak of the typical sigma only).
  MobilityPairSplit(double typicalSigma, int box, double widthFactor, double spreadFactor, double minShare,
                    double widthRange = 1.0);

  bool enabled() const { return m_enabled; }
  /// One ion's mobility sigma, in mobility units.
  double typicalSigma() const { return m_typicalSigma; }

  /// The profile of `reader`'s peaks over mobility cells `first`..`last` of `axis` (spectra
  /// beyond the range count in its end cells), each cell summed with its neighbours in a box of
  /// `box` cells. Empty when the range is empty or reaches past the axis.
  static void profileOf(StructuredClusterReader reader, Raster1D<float> const& axis, std::size_t first,
                        std::size_t last, int box, MobilityProfile& profile);
  /// The same profile of the peaks of `peaks` (a piece of a cluster split at a valley), each
  /// peak in the cell of its mobility, clamped to `first`..`last`.
  static void profileOf(StoreTable const& peaks, Raster1D<float> const& axis, std::size_t first, std::size_t last,
                        int box, MobilityProfile& profile);
  /// The width of mobility cell `cell` of `axis` in mobility units; 0 beyond the axis.
  static double cellSize(Raster1D<float> const& axis, std::size_t cell);
  /// One ion's own mobility sigma from a profile's standard deviation `spread` (mobility units),
  /// less what binning into cells of `cellSize` and a box of `box` cells add; 0 when nothing is
  /// left.
  static double ownSigma(double spread, double cellSize, int box);
  /// The median `ownSigma` of the more intense half of up to kWidthSample clusters of `store`
  /// with at least kMinPeaks peaks and three cells, evenly spread over the store (measured on
  /// the workers of the current arena); 0 when there is none.
  static double typicalSigma(StructuredClusterContainer const& store, Raster const& raster, int box);

  /// One ion's sigma as typicalSigma gives it, and how much the widths of single ions vary in
  /// the run: the ratio of the upper to the lower quartile of the same sigmas (at least 1, at
  /// most kMaxWidthRange; 1 without sigmas). Ions of one run differ in mobility width (a factor
  /// of two between the narrowest and the widest is common), so a wide single ion must not be
  /// taken for two ions of the typical width.
  struct IonWidths {
    double typicalSigma = 0.0;
    double range = 1.0;
  };
  static IonWidths ionWidths(StructuredClusterContainer const& store, Raster const& raster, int box);
  /// The widest width range taken from a run.
  static constexpr double kMaxWidthRange = 2.0;
  /// The sigmas of the one-peak model, from the typical sigma to widthRange times it.
  static constexpr int kOnePeakWidths = 9;

  /// Whether the rule is on and one ion's sigma spans at least kMinSigmaCells cells of
  /// `cellSize`: else no profile of such cells is cut.
  bool resolves(double cellSize) const;
  /// The first cell of the second piece when `profile` holds two ions by the rule above, else 0.
  std::size_t cut(MobilityProfile const& profile) const;

private:
  double m_typicalSigma;
  int m_box;
  double m_widthFactor;
  double m_spreadFactor;
  double m_minShare;
  double m_widthRange;
  bool m_enabled;
};

}  // namespace qarn::algorithm::cluster_deisotoping
