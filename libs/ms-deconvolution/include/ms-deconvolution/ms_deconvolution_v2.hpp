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
/// The peaks are taken as anchors in order of falling intensity; for every anchor not yet claimed
/// every allowed charge is tried from the highest down, each try building the isotope envelope
/// around the anchor and the envelopes of the same neutral mass at other charges. The best
/// charge's compound is checked against the compounds already kept and, when it stays, appended
/// to the list, whose claims keep its peaks from later anchors.
class MsDeconvolutionV2 {
public:
  /// Copies the parameters and keeps `peakWidthInDa` as the spectrum's estimated peak width;
  /// the callback (may be null) is not owned.
  MsDeconvolutionV2(MsDeconvolutionParameters const& params, double peakWidthInDa,
                    qarn::mavo::IAlgorithmCallback* callback);

  /// Deconvolutes one spectrum: `init`, then every anchor above the threshold in order of
  /// falling intensity, until the threshold or a cancellation ends the walk. Afterwards
  /// `result` holds the peaks in ascending m/z, the kept compounds in the order they were kept,
  /// and their claims. `params` must be the parameters given to the constructor (the peak width
  /// stays the constructor's). An empty peak list throws std::out_of_range; two peaks of equal
  /// m/z throw std::runtime_error, leaving the compounds kept so far and the intensity order.
  void process(MsDeconvolutionPeakList&& peaks, MsDeconvolutionParameters const& params,
               MsDeconvolutionCompoundList& result);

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

  /// The best charge for an anchor: charges from the largest to the smallest, skipping those
  /// whose neutral mass lies above the mass range and stopping at the first below it; a lower
  /// charge replaces the best only when `compareCompounds` prefers it. The winner's `rmse` is NaN.
  std::optional<MsDeconvolutionCompound> determineBestChargeState(MsDeconvolutionPeak const& peak) const;
  /// The candidate compound of an anchor at charge z (> 0): its envelope (the lead component)
  /// and the related envelopes at other charges, or nothing when the envelope is missing, too
  /// small above 1000 Da or the charge states do not form an envelope.
  std::optional<MsDeconvolutionCompound> tryChargeState(MsDeconvolutionPeak const& peak, int z) const;
  /// The envelopes of the anchor component's neutral mass at other charges, in the order found:
  /// upward while each charge yields an envelope, then downward from the next lower charge
  /// while the envelopes found are too small to keep.
  std::vector<MsDeconvolutionComponent> findRelatedPeaks(MsDeconvolutionComponent const& anchor) const;
  /// The lowest unclaimed peak within the window around `mz` that lies at or above it (the
  /// window is each peak's FWHM, or mz * massAgreement / 10000 when a mass agreement is given),
  /// else the nearest unclaimed one below; nothing when the window holds no unclaimed peak.
  std::optional<MsDeconvolutionPeak> findNearestUnassignedPeak(double mz) const;

  /// Score of a candidate compound at charge z, lower is better: its standard deviation, raised
  /// for a lone charge state of charge 4 or more away from the precursor (by 5 when a
  /// neighbouring charge state would lie inside the spectrum and the envelope is short, else 1.5).
  double calculateCompoundScore(MsDeconvolutionCompound const& compound, int z) const;
  /// True when the candidate (charge za, na peaks, score sa) is a lower harmonic of the best
  /// (zb, nb, sb) that does not explain the peaks clearly better.
  bool isHarmonicAndLessPlausible(int za, int zb, std::size_t na, std::size_t nb, double sb, double sa) const;
  /// True when the candidate replaces the best; the scores are read from the compounds' `rmse`.
  /// Equal adjusted scores keep the best.
  bool compareCompounds(MsDeconvolutionCompound const& candidate, MsDeconvolutionCompound const& best) const;
  /// True for compounds of at most two charge states, or when their main peaks form an envelope.
  bool evalShape(MsDeconvolutionCompound const& compound) const;
  /// True when the most intense peaks (the first of equal ones) of both components are the same
  /// peak; components without peaks are refused with std::invalid_argument.
  bool hasSameHighestPeak(MsDeconvolutionComponent const& a, MsDeconvolutionComponent const& b) const;
  /// Spread of the components' neutral masses relative to their mean, lower is better; 0 for one
  /// component, 1e9 without components. Components without statistics throw std::runtime_error.
  double uniqueCompoundScore(MsDeconvolutionCompound const& compound) const;
  /// Whether a new compound may join the list, judged at its first peaks that a kept compound
  /// claims: same charge decides by score (and may remove the kept compound), a kept compound at
  /// a divisor charge sharing the highest peak is removed, a new compound at a divisor charge of
  /// the kept one sharing the highest peak is refused; an unrelated charge accepts at once.
  bool verifyUniqueSet(MsDeconvolutionCompound const& compound);

  MsDeconvolutionParameters const& getParameters() const { return params_; }
  /// Positions into the list's handles, by ascending m/z.
  std::vector<std::uint64_t> const& getMzOrder() const { return mzOrder_; }
  double getAnchorThreshold() const { return anchorThreshold_; }
  double getMonoisotopicMassLimit() const { return monoisotopicMassLimit_; }

private:
  MsDeconvolutionPeak const& peakAt(std::size_t position) const;
  std::size_t findPositionInMzOrder(MsDeconvolutionPeak const& peak) const;
  // Positions (in the m/z order) of the isotopes an envelope search accepted, in the order it
  // accepted them, and whether one was taken as a possible deamidation.
  struct EnvelopeScratch {
    std::vector<std::size_t> positions;
    bool deamidation = false;
  };
  void searchLeft(EnvelopeScratch& found, std::size_t anchorPosition, int z, double tol, unsigned left,
                  std::optional<double> lowerMzLimit) const;
  void searchRight(EnvelopeScratch& found, std::size_t anchorPosition, int z, double tol, unsigned right) const;

  MsDeconvolutionCompoundList* list_ = nullptr;
  std::vector<std::uint64_t> mzOrder_;
  MsDeconvolutionParameters params_;
  double anchorThreshold_ = 0.0;
  double monoisotopicMassLimit_ = 0.0;
  mutable qarn::logging::Logger logger_;
  qarn::mavo::IAlgorithmCallback* callback_ = nullptr;
  // Work buffer of the envelope search; one core serves one spectrum on one thread.
  mutable EnvelopeScratch envelopeScratch_;
};

}  // namespace qarn::algorithm
