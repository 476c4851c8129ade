#pragma once

#include <ms-deconvolution/ms_deconvolution_component.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>
#include <ms-deconvolution/ms_deconvolution_parameters.hpp>
#include <ms-deconvolution/ms_deconvolution_peak.hpp>

#include <qarn/logging/logger.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qarn::mavo {
class IAlgorithmCallback;
}

namespace qarn::algorithm {

/// Charge-state deconvolution of one MS/MS peak list into a compound list. One object serves
/// one spectrum: it takes the spectrum's peak handles into the compound list, orders them by
/// intensity (the anchor order) and keeps a separate order of positions by m/z, in which every
/// search by m/z is a binary search followed by a short walk.
///
/// So far it holds the state, its preparation and the isotope envelope search: collecting the
/// isotope peaks around one peak at one charge.
class MsDeconvolutionV2 {
public:
  /// Copies the parameters and keeps `peakWidthInDa` as the spectrum's estimated peak width;
  /// the callback (may be null) is not owned.
  MsDeconvolutionV2(MsDeconvolutionParameters const& params, double peakWidthInDa,
                    qarn::mavo::IAlgorithmCallback* callback);

  /// Takes the parameters (all but the peak width) again, empties `result`, moves the peak
  /// handles into it, copies the adduct, orders the handles by falling intensity and builds the
  /// m/z order. `result` must outlive every later call on this object.
  void init(MsDeconvolutionPeakList&& peaks, MsDeconvolutionParameters const& params,
            MsDeconvolutionCompoundList& result);

  /// Sets the anchor threshold (base peak intensity times the relative abundance threshold)
  /// and the mass up to which a peptide anchor counts as monoisotopic (700 Da on ion traps,
  /// 1400 Da otherwise). Needs `init` with at least one peak; an empty list throws
  /// std::out_of_range.
  void computeAnchorLimits();

  /// The isotope envelope of `peak` at charge `z` (> 0): its resolved isotope peaks to the left
  /// and right, the main peak designated and the charge signed by the adduct's polarity; nothing
  /// when the resolution, the peak's width or the isotopes do not fit. A left isotope below
  /// `lowerMzLimit` minus the tolerance ends the leftward search. A peak that is not in the list
  /// throws std::runtime_error.
  std::optional<MsDeconvolutionComponent> findResolvedIsotopes(MsDeconvolutionPeak const& peak, int z,
                                                               std::optional<double> lowerMzLimit = std::nullopt) const;

  /// The cheapest candidate around `expectedMz` (within +-`window`) walking the m/z order from
  /// `start` (exclusive) by `step` (+1 or -1) towards `boundary` (the end of the order for +1,
  /// its first position for -1, which is included). Cost = distance / (intensity * (window -
  /// distance)); of equal costs the first one met wins. Returns the cost and sets `best` to the
  /// candidate's position; without candidate returns the largest double and leaves `best`.
  double findBestIsotopePeak(std::size_t start, std::size_t boundary, int step, double expectedMz, double window,
                             std::size_t& best) const;

  /// The peak width that decides whether isotopes of charge z can be resolved at all.
  double getEstimatedWidthForIsotopeResolution(int z) const;
  /// m/z tolerance around an expected isotope position: 0.9 * estimated width + 0.005 Da.
  double getMassTolerance(double mz, int z) const;
  /// Largest number of isotopes to expect to the left and to the right of a peak.
  std::pair<unsigned, unsigned> estimateNumberOfIsotopes(double mz, int z) const;
  /// False for a peak that is much broader than expected and broader than allowed for the spacing.
  bool isPeakResolved(MsDeconvolutionPeak const& peak, double spacing) const;
  /// Peptides: the lowest peak; small molecules: the most intense (the lowest of equal ones).
  void determineMainPeak(MsDeconvolutionComponent& component, int z) const;

  /// Plausibility of the heights of two neighbouring isotopes (lighter at lower m/z) for a
  /// leftward or rightward step; `first` when the pair includes the anchor.
  bool checkIsotopeHeightLeft(double mass, double cost, float lighter, float heavier, bool first) const;
  bool checkIsotopeHeightRight(double mass, double cost, float lighter, float heavier, bool first) const;
  bool checkProteomicsIsotopeHeightLeft(double mass, float lighter, float heavier, bool first) const;
  bool checkProteomicsIsotopeHeightRight(double mass, float lighter, float heavier, bool first) const;
  bool checkSMIIsotopeHeight(double mass, double cost, float lighter, float heavier) const;

  MsDeconvolutionParameters const& getParameters() const { return params_; }
  /// Positions into the list's handles, by ascending m/z.
  std::vector<std::uint64_t> const& getMzOrder() const { return mzOrder_; }
  double getAnchorThreshold() const { return anchorThreshold_; }
  double getMonoisotopicMassLimit() const { return monoisotopicMassLimit_; }

private:
  MsDeconvolutionPeak const& peakAt(std::size_t position) const;
  std::size_t findPositionInMzOrder(MsDeconvolutionPeak const& peak) const;
  void searchLeft(MsDeconvolutionComponent& component, std::size_t anchorPosition, int z, double tol, unsigned left,
                  std::optional<double> lowerMzLimit) const;
  void searchRight(MsDeconvolutionComponent& component, std::size_t anchorPosition, int z, double tol,
                   unsigned right) const;

  MsDeconvolutionCompoundList* list_ = nullptr;
  std::vector<std::uint64_t> mzOrder_;
  MsDeconvolutionParameters params_;
  double anchorThreshold_ = 0.0;
  double monoisotopicMassLimit_ = 0.0;
  mutable qarn::logging::Logger logger_;
  qarn::mavo::IAlgorithmCallback* callback_ = nullptr;
};

}  // namespace qarn::algorithm
