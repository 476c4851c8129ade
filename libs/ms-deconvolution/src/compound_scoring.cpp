// Judging candidate compounds: their score, the choice between charges, the envelope shape of
// their charge states, and their uniqueness against the compounds already kept.
#include <ms-deconvolution/ms_deconvolution_v2.hpp>

#include <ms-deconvolution/compound_error_measures.hpp>
#include <ms-deconvolution/envelope_shape.hpp>

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace qarn::algorithm {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

constexpr double isolationDistance = 10.0;
constexpr double loneChargePenalty = 1.5;
constexpr double loneShortEnvelopePenalty = 5.0;
// Lower scores are better, so this puts a compound without components behind real ones.
constexpr double emptyCompoundScore = 1e9;

// Charges are compared by size, so the sign drops out. It throws when a component has no charge;
// the callers rely on that and do not check.
int magnitude(MsDeconvolutionComponent const& component) {
  if (!component.charge)
    QARN_THROW(std::invalid_argument("MsDeconvolutionV2: component without charge:\n" + component.toString()));
  return std::abs(*component.charge);
}

// The lead component of a compound that the core built; a compound without components is a
// programming error here.
MsDeconvolutionComponent const& leadOf(MsDeconvolutionCompound const& compound) {
  if (compound.getComponents().empty())
    QARN_THROW(std::invalid_argument("MsDeconvolutionV2: compound without components"));
  return compound.getComponents().front();
}

// The most intense peak; of equal ones the first in m/z order.
MsDeconvolutionPeak const& highestPeak(MsDeconvolutionComponent const& component) {
  MsDeconvolutionPeakList const& peaks = component.getPeaks();
  if (peaks.empty())
    QARN_THROW(std::invalid_argument("MsDeconvolutionV2::hasSameHighestPeak: component without peaks"));
  std::size_t best = 0;
  float bestIntensity = peaks.getRow(0).get<tags::Intensity>();
  for (std::size_t i = 1; i < peaks.size(); ++i) {
    float const intensity = peaks.getRow(i).get<tags::Intensity>();
    if (intensity > bestIntensity) {
      best = i;
      bestIntensity = intensity;
    }
  }
  return peaks.getRow(best);
}

// Counts the peaks of a that also occur in b. The break stops at the first match, so a peak of a
// counts once at most: {1, 2, 3} against {2, 3, 4} gives 2.
std::size_t sharedPeaks(MsDeconvolutionComponent const& a, MsDeconvolutionComponent const& b) {
  std::size_t shared = 0;
  for (auto const& pa : a.getPeaks())
    for (auto const& pb : b.getPeaks())
      if (pa == pb) {
        ++shared;
        break;
      }
  return shared;
}

}  // namespace

// Lower is better. The score starts as the spread of the isotope positions and is multiplied up
// when a charge state stands alone although neighbours were to be expected. It reads the m/z order
// and list_, so init must have run.
double MsDeconvolutionV2::calculateCompoundScore(MsDeconvolutionCompound const& compound, int z) const {
  double s = standardDeviationNoDfCorrection(compound);
  double const mainMz = leadOf(compound).getMainPeak().get<tags::MZ>();
  double const precursor = params_.precursorIsolationMass;
  // leadOf has already thrown for a compound without components, so this cannot wrap around below
  // zero.
  std::size_t const related = compound.getComponents().size() - 1;
  // A charge of 4 or more should show at least trunc(sqrt(z) - 1) neighbouring charge states;
  // a lone one away from the isolated precursor is suspicious.
  if (precursor > 0.0 && std::abs(mainMz - precursor) > isolationDistance && related == 0 &&
      static_cast<double>(related) < std::trunc(std::sqrt(static_cast<double>(z)) - 1.0)) {
    // Where the same mass would appear at one charge less and one more: m/z 501 with an adduct
    // mass of 1 and z = 4 gives mass 2000, so 667.67 and 401. z is at least 4 here, so z - 1 is
    // not zero.
    double const mass = (mainMz - params_.adductMass) * z;
    double const lower = mass / (z - 1) + params_.adductMass;
    double const higher = mass / (z + 1) + params_.adductMass;
    double const first = list_->peaks.getRow(mzOrder_.front()).get<tags::MZ>();
    double const last = list_->peaks.getRow(mzOrder_.back()).get<tags::MZ>();
    auto const inside = [first, last](double mz) { return first < mz && mz < last; };
    if (inside(lower) || inside(higher)) {
      // Charge 4 needs 5 peaks and higher charges need 7 to be believed without neighbours; with
      // that many the score stays as it is.
      std::size_t const minimum = z < 5 ? 5 : 7;
      if (compound.numberOfPeaks() < minimum) {
        LoggerStream(logger_, Level::TRACE) << "SeparatePeaksStrong: Charge " << z
                                            << " unexpected - no expected neighbors - score lowered";
        s *= loneShortEnvelopePenalty;
      }
    } else {
      // Both neighbours would fall outside the m/z range of the list, so their absence says less;
      // the milder factor applies whatever the number of peaks.
      s *= loneChargePenalty;
    }
  }
  LoggerStream(logger_, Level::TRACE) << "Compound deviation for mz = " << mainMz << ", charge = " << z << " is " << s;
  return s;
}

// Tells whether the candidate (za, na, sa) merely divides the charge of the best one (zb, nb, sb)
// while explaining fewer peaks. Mind the last two parameters: the best score comes before the
// candidate's, and swapping them still compiles.
bool MsDeconvolutionV2::isHarmonicAndLessPlausible(int za, int zb, std::size_t na, std::size_t nb, double sb,
                                                   double sa) const {
  double const o = params_.scoreOffset;
  if (params_.maldi) {
    double const offset = params_.instrumentType == InstrumentType::IonTrap ? 0.0 : o;
    // For MALDI only charge 1 can be rejected, and only when clearly worse: with offset 0, sb =
    // 0.002 and sa = 0.01, 0.01 > 0.006 rejects it.
    if (za == 1 && zb > 1 && na < nb && offset + sa > 3.0 * sb) {
      LoggerStream(logger_, Level::TRACE) << "isHarmonic (MALDI): Charge " << za << ": Harmonic of " << zb
                                          << " with worse deviation (Deviation " << sa << ", " << na << " peaks)";
      return true;
    }
    return false;
  }
  // With za = 2, zb = 4, an offset of 0 and sb = 0.01, a candidate with fewer peaks escapes only
  // if sa is below 0.0005, so it must be far better than the best to survive.
  if (za != 0 && zb % za == 0 && na < nb && (10.0 * sa + o) * zb >= za * sb) {
    LoggerStream(logger_, Level::TRACE) << "isHarmonic: Charge " << za << ": Harmonic of " << zb << "(Deviation " << sa
                                        << ", " << na << " peaks)";
    return true;
  }
  return false;
}

// True if the candidate should replace the best so far. Both rmse fields must hold scores from
// calculateCompoundScore, not mass errors, as they do while determineBestChargeState runs.
bool MsDeconvolutionV2::compareCompounds(MsDeconvolutionCompound const& candidate,
                                         MsDeconvolutionCompound const& best) const {
  int const za = magnitude(leadOf(candidate));
  int const zb = magnitude(leadOf(best));
  std::size_t const na = candidate.numberOfPeaks();
  std::size_t const nb = best.numberOfPeaks();
  double const sa = candidate.rmse;
  double const sb = best.rmse;
  if (isHarmonicAndLessPlausible(za, zb, na, nb, sb, sa)) return false;
  double const o = params_.scoreOffset;
  // Each score is charged with the root of the other side's peak count, so more peaks help their
  // owner. With o = 0.001, sa = 0.004, na = 16, sb = 0.003 and nb = 4, x is 0.006 and y 0.007, and
  // the candidate wins despite its larger deviation.
  double const x = sa + o * std::sqrt(static_cast<double>(nb));
  double const y = sb + o * std::sqrt(static_cast<double>(na));
  LoggerStream(logger_, Level::TRACE) << "compareCompounds: Charge " << za << ": Score " << y << ", " << na
                                      << " peaks / best charge " << zb << ": Score " << x << ", " << nb << " peaks.";
  // Strict, so a tie, or a NaN on either side, keeps the best one.
  return y > x;
}

// One or two charge states pass without a look at their shape, and an envelopeCutoff of zero or
// less turns the test off.
bool MsDeconvolutionV2::evalShape(MsDeconvolutionCompound const& compound) const {
  auto const& components = compound.getComponents();
  if (components.size() <= 2 || params_.envelopeCutoff <= 0.0) return true;
  std::vector<float> intensities;
  intensities.reserve(components.size());
  // The values follow the component order: the anchor first, then the charges above it, then those
  // below, not sorted by charge.
  for (auto const& component : components) intensities.push_back(component.getMainPeak().get<tags::Intensity>());
  return msdeconvolution_legacy::EvalShape(intensities, params_.envelopeCutoff * 100.0);
}

bool MsDeconvolutionV2::hasSameHighestPeak(MsDeconvolutionComponent const& a, MsDeconvolutionComponent const& b) const {
  return highestPeak(a) == highestPeak(b);
}

// Relative spread of the neutral masses that the components give, divided by their number and by
// the root of the peak count; lower is better. Masses 999 and 1001 with 4 peaks in all give sigma
// 1.414, then 1.414 / 2000 / 2 = 0.00035.
double MsDeconvolutionV2::uniqueCompoundScore(MsDeconvolutionCompound const& compound) const {
  auto const& components = compound.getComponents();
  if (components.empty()) {
    LoggerStream(logger_, Level::WARN) << "A compound without components is being processed. Something went wrong...";
    return emptyCompoundScore;
  }
  for (auto const& component : components) {
    if (!component.statistics) {
      LoggerStream(logger_, Level::ERROR) << "uniqueCompoundScore: No statistics have been calculated on the current "
                                             "component. Make sure this has been calculated somewhere before.";
      QARN_THROW(std::runtime_error("Trying to compare component without stats. (Programming error, fix this)"));
    }
  }
  double const k = static_cast<double>(components.size());
  double sum = 0.0;
  for (auto const& component : components)
    sum += magnitude(component) * (component.statistics->centroidMz - params_.adductMass);
  double const mean = sum / k;
  double sigma = 0.0;
  // The sample deviation divides by k - 1, which is zero for one component; its sigma, and with it
  // the score, stays 0.
  if (components.size() > 1) {
    double squares = 0.0;
    for (auto const& component : components) {
      double const m = magnitude(component) * (component.statistics->centroidMz - params_.adductMass);
      squares += (m - mean) * (m - mean);
    }
    sigma = std::sqrt(squares / (k - 1.0));
  }
  double const score = sigma / (k * mean) / std::sqrt(static_cast<double>(compound.numberOfPeaks()));
  if (logger_.isEnabled(Level::TRACE)) {
    MsDeconvolutionComponent const& lead = components.front();
    LoggerStream trace(logger_, Level::TRACE);
    trace << "Compound score (to resolve ambiguities) for M = " << mean << ", lead mz = ";
    if (lead.hasMainPeak())
      trace << lead.getMainPeak().get<tags::MZ>();
    else
      trace << "none";
    trace << ", lead charge = " << lead.charge.value_or(0) << " is " << score;
  }
  return score;
}

// Decides whether the new compound may be appended, and removes kept compounds that it beats. A
// claimed peak leads to the component that holds it, and the two charges then choose the rule:
// equal, one a multiple of the other, or unrelated. The result is true if no claimed peak settles
// the matter.
bool MsDeconvolutionV2::verifyUniqueSet(MsDeconvolutionCompound const& compound) {
  auto const& components = compound.getComponents();
  if (components.empty()) return true;
  std::size_t const kN = components.size();
  for (auto const& q : components) {
    for (auto const& peak : q.getPeaks()) {
      MsDeconvolutionComponent const* claimed = list_->getAssignedComponent(peak.get<tags::Index>());
      if (claimed == nullptr) continue;
      MsDeconvolutionComponent const& e = *claimed;
      MsDeconvolutionCompound const* parent = e.getCompound();
      if (parent == nullptr) QARN_THROW(std::runtime_error("Trying to get parent of a component, but it is a nullptr!"));
      int const zN = magnitude(q);
      int const zE = magnitude(e);
      double const mzN = q.getMainPeak().get<tags::MZ>();
      double const mzE = e.getMainPeak().get<tags::MZ>();
      std::size_t const shared = sharedPeaks(q, e);
      std::size_t const kP = parent->getComponents().size();

      if (zE == zN) {
        if (kN == 1) {
          LoggerStream(logger_, Level::TRACE)
              << "verifyUniqueSet: Overlapping set with same charge found at mz = " << mzE << ". The new set at mz = "
              << mzN << " does not have neighbors. Discarding new set.";
          return false;
        }
        // Overlap is ignored up to a third of the average envelope: with 6 peaks each, 2 shared
        // give 12 <= 12 and are ignored, while 3 give 18 and go on to the scores.
        if (6 * shared <= q.getPeaks().size() + e.getPeaks().size()) {
          LoggerStream(logger_, Level::TRACE)
              << "verifyUniqueSet: Found an identical peak in an existing set at mz = " << mzE
              << ". Ignoring this because not enough peaks are identical.";
          continue;
        }
        double const sP = uniqueCompoundScore(*parent);
        double const sN = uniqueCompoundScore(compound);
        if (sN >= sP) {
          LoggerStream(logger_, Level::TRACE)
              << "verifyUniqueSet: Overlapping existing set with same charge and better score found at mz = " << mzE
              << ". Discarding new set at mz = " << mzN;
          return false;
        }
        // A kept compound with more peaks gives way only to a score below a quarter of its own:
        // against 0.0008, a new 0.0003 is discarded and 0.0001 wins.
        if (parent->numberOfPeaks() > compound.numberOfPeaks() && 4.0 * sN >= sP) {
          LoggerStream(logger_, Level::TRACE)
              << "verifyUniqueSet: Overlapping existing set with same charge, less peaks and only a little bit better "
                 "score found at mz = "
              << mzE << ". Discarding new set at mz = " << mzN;
          return false;
        }
        LoggerStream(logger_, Level::TRACE)
            << "verifyUniqueSet: Overlapping existing set with same charge and poorer score found at mz = " << mzE
            << ". Discarding existing set and keeping new one at mz = " << mzN;
        list_->removeCompound(*parent);
        return true;
      }

      // Such as a kept charge 2 under a new charge 4; equal charges were dealt with above. shared
      // is set against the number of charge states, not of peaks: with kP = 4, 2 shared give 0.5
      // and fail, 3 pass.
      if (zE != 0 && zN % zE == 0) {
        // The kept compound is a harmonic of the new one.
        if (hasSameHighestPeak(e, q) &&
            ((shared > 3 && kP <= 1) || static_cast<double>(shared) / static_cast<double>(kP) > 0.5)) {
          LoggerStream(logger_, Level::TRACE)
              << "verifyUniqueSet: Found an identical peak in an existing set at mz = " << mzE
              << ". Existing set is a harmonic of the new one, has the same highest peak, and " << shared
              << " identical peaks. Removing the existing component, keep the new one.";
          // `e` and `parent` die here; the claims are rebuilt, so the next peaks see the new state.
          list_->removeCompound(*parent);
          continue;
        }
        LoggerStream(logger_, Level::TRACE)
            << "verifyUniqueSet: Found an identical peak in an existing set at mz = " << mzE
            << ". Existing set is a harmonic of the new one. Ignoring this ambiguity, because they don't have the same "
               "highest peak.";
        continue;
      }

      // The mirror case, such as a new charge 2 against a kept 4, now measured by the new
      // compound's kN charge states.
      if (zN != 0 && zE % zN == 0) {
        // The new compound is a harmonic of the kept one.
        if (hasSameHighestPeak(q, e) &&
            ((kN <= 1 && shared > 3) || static_cast<double>(shared) / static_cast<double>(kN) > 0.5)) {
          LoggerStream(logger_, Level::TRACE)
              << "verifyUniqueSet: Found an identical peak in an existing set at mz = " << mzE
              << ". New set is a harmonic of the existing one, has the same highest peak, and " << shared
              << " identical peaks. Discarding new set.";
          return false;
        }
        // Not clearly the same molecule: the new set stays a candidate unless a later peak
        // rejects it (the message's last sentence is the historical wording).
        LoggerStream(logger_, Level::TRACE)
            << "verifyUniqueSet: Found an identical peak in an existing set at mz = " << mzE
            << ". New set is a harmonic of the existing one. Ignoring this ambiguity, because they don't have the same "
               "highest peak. Don't keep the new set.";
        continue;
      }

      LoggerStream(logger_, Level::TRACE) << "verifyUniqueSet: Found an identical peak in an existing set at mz = " << mzE
                                          << ". It doesn't have the same or harmonic charge state. Ignoring this "
                                             "ambiguity.";
      return true;
    }
  }
  return true;
}

}  // namespace qarn::algorithm
