// The charge-state walk of MsDeconvolutionV2: anchors in order of falling intensity, charges
// from high to low, related charge states of each candidate, and the bookkeeping of kept
// compounds.
#include <ms-deconvolution/ms_deconvolution_v2.hpp>

#include <ms-deconvolution/compound_error_measures.hpp>
#include <ms-deconvolution/deconvolution_constants.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/icl/interval_set.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace qarn::algorithm {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

constexpr std::size_t progressInterval = 100;
// Half-width of the zone around a reporter ion, in units of peakWidth: a peakWidth of 0.02 blocks
// anchors less than 0.03 away on either side.
constexpr double reporterWindowFactor = 1.5;
constexpr double minNumPeaksMassLimit = 1000.0;

}  // namespace

// Each unclaimed peak above the threshold is tried as an anchor, strongest first.
// determineBestChargeState builds the best compound for it, verifyUniqueSet weighs that against
// the compounds kept so far, and appending it claims its peaks. A later anchor thus sees the
// result of the earlier ones, and the loop order decides the outcome. At the end the handles
// change to m/z order, so positions taken before that no longer hold.
void MsDeconvolutionV2::process(MsDeconvolutionPeakList&& peaks, MsDeconvolutionParameters const& params,
                                MsDeconvolutionCompoundList& result) {
  init(std::move(peaks), params, result);
  MsDeconvolutionPeakList& handles = list_->peaks;
  std::size_t const n = handles.size();
  LoggerStream(logger_, Level::TRACE) << "Starting 1d ms deconvolution with peaklist with " << n << " peaks.";
  if (logger_.isEnabled(Level::TRACE)) LoggerStream(logger_, Level::TRACE) << params_.toString();
  computeAnchorLimits();

  for (std::size_t i = 0; i < n; ++i) {
    if (callback_ != nullptr) {
      if (i % progressInterval == 0) callback_->reportProgress(static_cast<double>(i) / static_cast<double>(n));
      // Leaving by break and not by return keeps the compounds found so far and still runs the
      // reordering below, so a cancelled result has the same layout as a full one.
      if (callback_->cancellationRequested()) {
        LoggerStream(logger_, Level::INFO) << "Algorithm was canceled. Stopping at " << i << " of " << n << " peaks.";
        break;
      }
    }
    MsDeconvolutionPeak const& peak = handles.getRow(i);
    auto const row = peak.getRow();
    double const mz = row.get<tags::MZ>();
    // Every later peak is weaker.
    if (anchorThreshold_ >= static_cast<double>(row.get<tags::Intensity>())) break;
    if (list_->isAssigned(peak)) {
      LoggerStream(logger_, Level::TRACE) << "Peak at mz = " << mz << " is already assigned. Skipping. ";
      continue;
    }
    // Ranges hold their start and not their end.
    if (boost::icl::contains(params_.exclusionMasses, mz)) {
      LoggerStream(logger_, Level::TRACE) << "Peak is inside exclusion mass ranges. Skipping. " << peak;
      continue;
    }
    if (params_.reporterIonList) {
      double const w = reporterWindowFactor * params_.peakWidth;
      auto const& masses = params_.reporterIonList->masses;
      bool const nearReporter =
          std::any_of(masses.begin(), masses.end(), [mz, w](double r) { return r - w < mz && mz < r + w; });
      if (nearReporter) {
        LoggerStream(logger_, Level::TRACE)
            << "Peak is within 1.5*fwhm of a reporter ion for Kit '"
            << ReporterIonMassList::Kit::toString(params_.reporterIonList->kit) << "'. Skipping. " << peak;
        continue;
      }
    }
    LoggerStream(logger_, Level::TRACE) << "====== Trying charges for peak at mz = " << mz << "======";

    std::optional<MsDeconvolutionCompound> compound = determineBestChargeState(peak);
    if (!compound) continue;
    compound->neutralMass = compound->averageNeutralMainMass(params_.adductMass);
    compound->calculatePredictedPeakMzs(params_.adductMass, compound->neutralMass);
    // uniqueCompoundScore throws for a component without statistics, and it runs on new and kept
    // compounds alike, so they must be filled in before verifyUniqueSet and the append.
    for (std::size_t c = 0; c < compound->getComponents().size(); ++c) {
      MsDeconvolutionComponent& component = compound->getComponent(c);
      component.statistics = MsDeconvolutionComponentStatistics(component);
    }
    // Until now rmse held no mass error: it carried the score during the choice of charge and came
    // back as NaN.
    compound->rmse = rootedMeanSquareError(*compound, compound->neutralMass);

    // Not a plain test: the call may remove kept compounds from list_ to make room for this one.
    if (verifyUniqueSet(*compound)) {
      if (logger_.isEnabled(Level::TRACE)) {
        MsDeconvolutionComponent const& lead = compound->getComponents().front();
        LoggerStream(logger_, Level::TRACE) << "determineBestChargeState: Keeping component at mz = "
                                            << lead.getMainPeak().get<tags::MZ>() << " with charge "
                                            << lead.charge.value_or(0);
      }
      // Appending records the new compound's claims over the earlier ones; the earlier claims
      // stay valid because components keep their address when the compound storage grows.
      list_->appendCompound(std::move(*compound));
    }
  }

  // Order the handles by m/z: position k takes the handle that stood at order[k]. Compounds keep
  // their peaks, which name rows of the peak table, not positions here.
  if (mzOrder_.size() != handles.size())
    QARN_THROW(std::out_of_range("MsDeconvolutionV2::process: the m/z order does not match the peak list"));
  // With mzOrder_ {2, 0, 1} the new list takes the old rows 2, 0 and 1. The handles are moved out,
  // so each position may occur only once.
  MsDeconvolutionPeakList sorted;
  sorted.reserve(n);
  for (std::uint64_t position : mzOrder_) sorted.push_back(std::move(handles.getRow(position)));
  handles = std::move(sorted);
  // The list is now itself in m/z order, so the mapping becomes the identity; the old one would
  // send lookups to wrong rows.
  std::iota(mzOrder_.begin(), mzOrder_.end(), std::uint64_t{0});

  LoggerStream(logger_, Level::DEBUG) << "Deconvolution found " << list_->getCompounds().size() << " compounds.";
}

// Tries the charges from high to low and keeps the best candidate, with rmse holding its score
// while the search runs. Candidates claim no peaks here; that happens when process appends the
// winner.
std::optional<MsDeconvolutionCompound> MsDeconvolutionV2::determineBestChargeState(MsDeconvolutionPeak const& peak) const {
  double const mz = peak.get<tags::MZ>();
  std::optional<MsDeconvolutionCompound> best;
  int const zMax = params_.chargeRange.upper();
  int const zMin = params_.chargeRange.lower();
  for (int z = zMax; z >= zMin; --z) {
    // With m/z 501 and an adduct mass of 1, charge 4 means a neutral mass of 2000 and charge 3 one
    // of 1500. A mass above the range is only skipped, because a lower charge may still fit.
    double const mass = (mz - params_.adductMass) * z;
    if (mass > params_.massRange.upper()) continue;
    // Every lower charge gives a lower mass.
    if (mass < params_.massRange.lower()) break;
    std::optional<MsDeconvolutionCompound> candidate = tryChargeState(peak, z);
    if (!candidate) continue;
    candidate->rmse = calculateCompoundScore(*candidate, z);
    // The first candidate is taken as it is; a later one must win the comparison, and a tie keeps
    // the higher charge.
    if (!best || compareCompounds(*candidate, *best)) {
      best = std::move(candidate);
      LoggerStream(logger_, Level::TRACE) << "checkChargeStates: Set best charge as " << z;
    } else {
      LoggerStream(logger_, Level::TRACE) << "checkChargeStates: Charge " << z << " rejected - deviation too high.";
    }
  }
  if (best) {
    best->rmse = std::numeric_limits<double>::quiet_NaN();
    LoggerStream(logger_, Level::TRACE) << "checkChargeStates: Found best charge for " << mz << " as "
                                        << best->getComponents().front().charge.value_or(0);
    return best;
  }
  LoggerStream(logger_, Level::TRACE) << "checkChargeStates: No charge state match found for " << mz;
  return std::nullopt;
}

// Builds the compound for one charge in stages, and three of them can reject it: isotopes of the
// anchor, enough of them for its mass, and the shape across the charge states. Finding no related
// charge state does not reject the candidate.
std::optional<MsDeconvolutionCompound> MsDeconvolutionV2::tryChargeState(MsDeconvolutionPeak const& peak, int z) const {
  double const mz = peak.get<tags::MZ>();
  std::optional<MsDeconvolutionComponent> anchor = findResolvedIsotopes(peak, z);
  if (!anchor) {
    LoggerStream(logger_, Level::TRACE) << "tryChargeState: Charge " << z << " for mz=" << mz << " rejected - no isotopes";
    return std::nullopt;
  }
  std::size_t const count = anchor->getPeaks().size();
  if ((mz - params_.adductMass) * z > minNumPeaksMassLimit && count < params_.minNumPeaks) {
    LoggerStream(logger_, Level::TRACE) << "tryChargeState: Charge " << z << " for mz=" << mz
                                        << " rejected - not enough isotopes (minNumPeaks = " << params_.minNumPeaks
                                        << ", has " << count << ")";
    return std::nullopt;
  }
  LoggerStream(logger_, Level::TRACE) << "tryChargeState: Found anchor component with charge " << z << " for mz=" << mz
                                      << " with " << count << " peaks.";
  std::vector<MsDeconvolutionComponent> related = findRelatedPeaks(*anchor);
  LoggerStream(logger_, Level::TRACE) << "tryChargeState: Component with charge " << z << " and mz=" << mz << " has "
                                      << count << " isotope peaks and " << related.size() << " related peaks.";

  std::vector<MsDeconvolutionComponent> components;
  components.reserve(1 + related.size());
  // The anchor goes in first because front() is read as the lead component, here and in the
  // scoring. findRelatedPeaks has to run before this move empties the anchor.
  components.push_back(std::move(*anchor));
  for (auto& component : related) components.push_back(std::move(component));
  MsDeconvolutionCompound compound(std::move(components));
  if (evalShape(compound)) return compound;
  LoggerStream(logger_, Level::TRACE) << "tryChargeState: Charge " << z << " for mz=" << mz
                                      << " rejected - charge state envelope shape not okay";
  return std::nullopt;
}

// Looks for the anchor's molecule at other charges, first above the anchor's charge and then below
// it. For each charge tried, the expected m/z is computed, an unclaimed peak is sought there, and
// its isotopes must form a long enough envelope. The result is in the order of the walk and may be
// empty.
std::vector<MsDeconvolutionComponent> MsDeconvolutionV2::findRelatedPeaks(MsDeconvolutionComponent const& anchor) const {
  std::vector<MsDeconvolutionComponent> result;
  MsDeconvolutionPeakList const& anchorPeaks = anchor.getPeaks();
  if (anchorPeaks.empty()) {
    LoggerStream(logger_, Level::WARN)
        << "findRelatedPeaks: trying to find related peaks for an empty component! (programming error...?)";
    return result;
  }
  if (!anchor.charge)
    QARN_THROW(std::invalid_argument("findRelatedPeaks: anchor component without charge:\n" + anchor.toString()));
  int const v = std::abs(*anchor.charge);
  MsDeconvolutionPeak const& anchorMain = anchor.getMainPeak();
  double const e = anchorMain.get<tags::MZ>();
  double const f = params_.adductMass;
  // Row 0 stands for the lowest isotope, which relies on the component's peaks being in m/z order.
  double const lowest = anchorPeaks.getRow(0).get<tags::MZ>();
  std::size_t const nA = anchorPeaks.size();
  // Half the anchor's peaks, rounded up, plus one, but at most 3: an anchor of 1 or 2 peaks asks
  // for 2, a longer one for 3.
  std::size_t const need = std::min<std::size_t>(truncateToUnsigned(0.5 * static_cast<double>(nA) + 0.5) + 1, 3);

  int const zMax = params_.chargeRange.upper();
  int const zMin = params_.chargeRange.lower();
  // Charges v+1 ... zMax (the upward part, u entries), then v-1 ... zMin (the downward part).
  std::size_t const up = zMax > v ? static_cast<std::size_t>(zMax - v) : 0;
  std::size_t const down = v > zMin ? static_cast<std::size_t>(v - zMin) : 0;
  bool miss = false;
  for (std::size_t i = 0; i < up + down; ++i) {
    if (i == up) {
      miss = true;
    } else if (miss) {
      // A miss on the way up gives up the higher charges and jumps to the first charge below the
      // anchor's. With charge 3 in a range of 1 to 6, a miss at 4 leads straight to 2.
      if (i < up && down > 0)
        i = up;
      else
        break;
    }
    int const t = i < up ? v + 1 + static_cast<int>(i) : v - 1 - static_cast<int>(i - up);

    // The m/z of the same neutral mass at charge t, which is (e - f) * v / t + f rearranged. With
    // e = 501, f = 1, v = 2 and t = 4 the mass is 1000 and the result 251.
    double const relatedMz = ((t - v) * f + e * v) / t;
    LoggerStream(logger_, Level::TRACE) << "findRelatedPeaks: looking for related mz " << relatedMz << ", charge " << t;
    std::optional<MsDeconvolutionPeak> p = findNearestUnassignedPeak(relatedMz);
    if (!p) {
      miss = true;
      continue;
    }
    LoggerStream(logger_, Level::TRACE) << "findRelatedPeaks: Found related peak at mz = " << p->get<tags::MZ>()
                                        << ". Looking for isotopes...";
    // The related envelope must not reach below the anchor's lowest isotope (one dalton of
    // neutral mass lower for a higher charge).
    double const delta = t > v ? 1.0 : 0.0;
    // For a lowest isotope at 501, f = 1 and v = 2, the limit is (1000 - 1) / 4 + 1 = 250.75 at
    // charge 4 and 1001 at charge 1.
    double const lowerLimit = ((lowest - f) * v - delta) / t + f;
    std::optional<MsDeconvolutionComponent> c = findResolvedIsotopes(*p, t, lowerLimit);
    if (!c) {
      LoggerStream(logger_, Level::TRACE) << "findRelatedPeaks: (-) For " << anchorMain << ", charge = "
                                          << anchor.charge.value_or(0) << ": Found related peak " << *p
                                          << " with charge " << t
                                          << " but it does not have isotope peaks. Not adding related peak.";
      miss = true;
      continue;
    }
    std::size_t const count = c->getPeaks().size();
    LoggerStream(logger_, Level::TRACE) << "findRelatedPeaks: Found related peak " << *p << " with charge " << t
                                        << " with " << count << " isotope peaks.";
    if (count < need) {
      LoggerStream(logger_, Level::TRACE) << "findRelatedPeaks: (-) Related peak " << *p << " with charge " << t
                                          << " does not have enough isotope peaks. N = " << count
                                          << ", need at least " << need << ". Not adding related peak.";
      // An envelope that exists but is too short does not count as a miss: it is left out and the
      // walk moves on to the next charge.
      miss = false;
      continue;
    }
    LoggerStream(logger_, Level::TRACE) << "findRelatedPeaks: (+) Adding related peak " << *p << ", charge " << t
                                        << " to compound with anchor peak " << anchorMain
                                        << ", charge = " << anchor.charge.value_or(0);
    result.push_back(std::move(*c));
  }
  return result;
}

// Searches the m/z order around mz for a peak that no kept compound has claimed. A binary search
// finds where the window begins, then one walk goes up from there and a second goes down. The
// result is empty if neither meets an unclaimed peak within its window.
std::optional<MsDeconvolutionPeak> MsDeconvolutionV2::findNearestUnassignedPeak(double mz) const {
  if (list_ == nullptr) QARN_THROW(std::logic_error("MsDeconvolutionV2: init must run first"));
  // With massAgreement set, one window serves all peaks and grows with mz: 500 and a value of 2
  // give 0.1. Otherwise each peak brings its own width.
  std::optional<double> const fixedWindow =
      params_.massAgreement ? std::optional<double>(mz * *params_.massAgreement / 10000.0) : std::nullopt;
  auto const windowOf = [&fixedWindow](MsDeconvolutionPeak const& peak) {
    return fixedWindow ? *fixedWindow : peak.get<tags::FWHM<tags::MZ>>();
  };
  // Each probed peak is judged with its own window.
  auto const startIt = std::partition_point(mzOrder_.begin(), mzOrder_.end(), [&](std::uint64_t position) {
    MsDeconvolutionPeak const& peak = list_->peaks.getRow(position);
    return peak.get<tags::MZ>() < mz - windowOf(peak);
  });
  std::size_t const start = static_cast<std::size_t>(startIt - mzOrder_.begin());

  std::optional<std::size_t> found;
  double bestDistance = std::numeric_limits<double>::max();
  // Upward: the distance grows along the walk, so the first unclaimed peak in the window wins.
  for (std::size_t k = start; k < mzOrder_.size(); ++k) {
    MsDeconvolutionPeak const& peak = list_->peaks.getRow(mzOrder_[k]);
    // Claimed peaks are passed over before the distance is looked at, so they never end the walk.
    if (list_->isAssigned(peak)) continue;
    double const d = peak.get<tags::MZ>() - mz;
    if (d > windowOf(peak)) break;
    if (d < bestDistance) {
      bestDistance = d;
      found = k;
    }
  }
  for (std::size_t k = start; k-- > 0;) {
    MsDeconvolutionPeak const& peak = list_->peaks.getRow(mzOrder_[k]);
    if (list_->isAssigned(peak)) continue;
    double const d = mz - peak.get<tags::MZ>();
    if (d > windowOf(peak)) break;
    if (d < bestDistance) {
      bestDistance = d;
      found = k;
    }
  }
  if (!found) return std::nullopt;
  // found is a place in the m/z order, and the handle list is still in order of intensity during
  // the search, so mzOrder_ has to translate it.
  return list_->peaks.getRow(mzOrder_[*found]);
}

}  // namespace qarn::algorithm
