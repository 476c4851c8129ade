/*
 * Turns an evaluated pattern fit into an isotope cluster with a position, intensities and extents,
 * and ranks such clusters against one another. The constructor does most of the work in a fixed
 * order: it copies the fit's arrays, which must have equal length, then derives the monoisotopic
 * m/z, the reference isotope, the compound's position, and at last the explained intensities and
 * intervals. Peak clusters are kept as ids into the input data, so methods that need peak details
 * take that data as an argument. Membership separates the isotopes of the feature from clusters
 * merely found at a position.
 */
#include <cluster-deisotoping/deisotoping2020/isotope_cluster.hpp>

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <typeinfo>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {
namespace {

// Ids are indices into data.clusters, whose slots may be null; a bad index and a null slot both
// end in an exception that names the id.
PeakCluster const& inputCluster(InputDataBase const& data, std::uint64_t id) {
  if (id >= data.clusters.size() || data.clusters[id] == nullptr) {
    throwLogic("in IsotopeCluster: isotope refers to cluster " + std::to_string(id) + " outside the input");
  }
  return *data.clusters[id];
}

InputDataBase const& dataOf(std::shared_ptr<InputDataBase const> const& data) {
  if (!data) throwLogic("in IsotopeCluster: input data not set");
  return *data;
}

// A dynamic_cast on a reference throws std::bad_cast when the other object is of a different
// class, so no comparison goes ahead between unlike clusters.
IsotopeCluster const& sameGeneration(IsotopeClusterBase const& other) {
  return dynamic_cast<IsotopeCluster const&>(other);
}

void widenTo(ClosedInterval<float>& interval, float value) {
  interval.lower = std::min(interval.lower, value);
  interval.upper = std::max(interval.upper, value);
}

/// The larger of a/b and b/a in single precision.
float deviation(float a, float b) { return std::max(a / b, b / a); }

}  // namespace

// The fit must have been through evaluateAcceptance. It is taken by non-const reference because
// its getters fill their caches on first use.
IsotopeCluster::IsotopeCluster(std::shared_ptr<InputDataBase const> const& inputPtr, PatternFit& fit,
                               DeisotopingParameters const& parameters, Point4D const& seedPoint,
                               std::int32_t chargeIn, std::uint64_t idIn, std::optional<std::uint64_t> traceIdIn) {
  InputDataBase const& data = dataOf(inputPtr);
  additionalElements = fit.additionalElements;
  seedIndex = static_cast<std::uint64_t>(fit.seedIndex);
  pattern = fit.getScaledPattern();
  intensities = fit.getIntensities();
  membership = fit.getMembership(parameters);
  m_charge = chargeIn;
  m_id = idIn;
  m_traceId = traceIdIn;
  m_patternFitRt = seedPoint.rt;
  m_error = static_cast<float>(fit.getError());
  if (fit.acceptance == PatternFit::NotEvaluated) throwLogic("acceptance not evaluated");
  m_enforced = fit.acceptance == PatternFit::AcceptedIfEnforced;
  clusterIds.reserve(fit.isotopes.size());
  for (auto const& isotope : fit.isotopes) {
    // Positions without an isotope keep an empty entry, so one index means the same position in
    // clusterIds, pattern, intensities and membership.
    clusterIds.push_back(isotope ? std::optional<std::uint64_t>(isotope->id) : std::nullopt);
  }
  m_monoisotopicComponent = clusterIds.front();
  if (seedIndex >= clusterIds.size() || !clusterIds[seedIndex]) throwLogic("seed cluster missing");
  if (pattern.size() != intensities.size() || membership.size() != intensities.size() ||
      clusterIds.size() != intensities.size()) {
    throwLogic("size mismatch in IsotopeCluster");
  }
  // Reads clusterIds and membership, so it has to stay below their assignment and the size checks.
  _setMonoisotopicMz(data, fit.pattern.masses);

  PeakCluster const& seedCluster = inputCluster(data, _getId(seedIndex));
  // r differs from the seed's index only when the seed's apex reaches the saturation threshold and
  // a better suited isotope exists. The apex at r then sets the retention time and mobility of the
  // whole compound.
  std::size_t const r = _getReferenceIndex(data, parameters);
  PeakCluster const& reference = inputCluster(data, _getId(r));
  Point4D const apex = reference.getApex4D(true);
  m_compoundRt = apex.rt;
  m_mobility = apex.mobility;
  Point2D const at{m_compoundRt, m_mobility};
  // The seed is read at the compound's position, which may lie off its own apex. If it has no
  // point there, its apex intensity is used.
  std::optional<Point2D2> const seedAt = seedCluster.getPointAt(at, parameters.mobilityTolerance_);
  m_peakIntensity = seedAt ? seedAt->intensity : seedCluster.getApexIntensity();

  // Rescales the pattern to meet the reference's apex, then caps each share at what is measured.
  // With an apex of 800 and pattern[r] = 400 the factor is 2; a position with pattern 100 may
  // explain up to 200, but a measured 150 limits it to 150.
  float const factor = apex.intensity / pattern[r];
  explainedIntensities.assign(clusterIds.size(), 0.0f);
  for (std::size_t i = 0; i < clusterIds.size(); ++i) {
    // Only positions without a cluster are skipped. Non-members get a value as well, and
    // computeOverlap counts them.
    if (!clusterIds[i]) continue;
    std::optional<Point2D2> const point = inputCluster(data, *clusterIds[i]).getPointAt(at, parameters.mobilityTolerance_);
    explainedIntensities[i] = std::min(factor * pattern[i], point ? point->intensity : 0.0f);
  }

  // unscaled receives the interval before featureIntervalFwhmScale is applied. m_rtFwhm is the
  // width of that one, while m_fwhmRtInterval keeps the scaled one.
  ClosedInterval<float> unscaled;
  m_fwhmRtInterval = seedCluster.getChromatogramInterval(0.5f, parameters.featureIntervalFwhmScale, &unscaled);
  m_rtFwhm = unscaled.upper - unscaled.lower;
  m_fwhmMobInterval = seedCluster.getMobilogramInterval(0.5f, parameters.featureIntervalFwhmScale);
  // These intervals belong to the seed, but the position may come from another isotope and fall
  // outside them; widening keeps it inside.
  widenTo(m_fwhmRtInterval, m_compoundRt);
  if (m_fwhmMobInterval && m_mobility) widenTo(*m_fwhmMobInterval, *m_mobility);

  std::optional<Box3D> box;
  // Merges the boxes of members only. PatternFit marks the seed as a member in any case, so at
  // least one box goes in.
  for (std::uint64_t const id : getIsotopeIds()) {
    Box3D const member = inputCluster(data, id).getBoundingBox(false, true);
    if (box) {
      *box |= member;
    } else {
      box = member;
    }
  }
  if (!box) box = Box3D{{0.0f, 0.0f}, {0.0, 0.0}, std::nullopt};
  // The m/z extent comes from the members' boxes under both methods; the setting decides only over
  // retention time and mobility.
  m_mzInterval = box->mz;
  switch (parameters.featureIntervalMethod) {
    case FeatureIntervalMethod::BoundingBox:
      m_rtInterval = box->rt;
      m_mobInterval = box->mobility;
      break;
    case FeatureIntervalMethod::FWHM:
      m_rtInterval = m_fwhmRtInterval;
      m_mobInterval = m_fwhmMobInterval;
      break;
    default:
      throwLogic("in IsotopeCluster::ctor: unknown featureIntervalMethod");
  }
}

// Throws for a position without a cluster. Member positions have one, because apart from the seed,
// which the constructor checks, membership requires an intensity above 0.
std::uint64_t IsotopeCluster::_getId(std::size_t position) const {
  if (position >= clusterIds.size() || !clusterIds[position]) throwLogic("error in _getId");
  return *clusterIds[position];
}

void IsotopeCluster::_setMonoisotopicMz(InputDataBase const& input, std::vector<double> const& masses) {
  auto const lowest = std::find(membership.begin(), membership.end(), true);
  if (lowest == membership.end() || masses.empty()) throwLogic("in _setMonoisotopicMz: no member isotope");
  auto const k = static_cast<std::size_t>(lowest - membership.begin());
  if (k >= masses.size()) throwLogic("in _setMonoisotopicMz: no member isotope");
  // The raw-peak mean m/z where the cluster keeps it: a raster cluster's centroid comes from its
  // filtered 16-bit m/z codes and is off by about a ppm.
  m_monoMz = inputCluster(input, _getId(k)).getRawMzCentroid() - (masses[k] - masses[0]);
}

// Replaces a seed at or above the threshold by the strongest member that is not itself that high.
// With saturationFraction = 0.8 and maxApexIntensity = 1000000 the threshold is 800000, and a seed
// below it is its own reference. A fraction of 0 or less turns the search off, and the seed is
// also the answer when no member qualifies.
std::size_t IsotopeCluster::_getReferenceIndex(InputDataBase const& input,
                                               DeisotopingParameters const& parameters) const {
  if (!(parameters.saturationFraction > 0.0f)) return seedIndex;
  float const threshold = parameters.saturationFraction * input.maxApexIntensity;
  PeakCluster const& seed = inputCluster(input, _getId(seedIndex));
  if (seed.getApexIntensity() < threshold) return seedIndex;
  std::size_t best = seedIndex;
  float bestIntensity = 0.0f;
  for (std::size_t i = 0; i < intensities.size(); ++i) {
    if (!membership[i] || !(intensities[i] > bestIntensity)) continue;
    // The isotope has to agree with the pattern within a factor of 1.2: 100 against 115 passes at
    // 1.15, 100 against 130 fails at 1.3.
    if (!(deviation(intensities[i], pattern[i]) <= 1.2f)) continue;
    PeakCluster const& member = inputCluster(input, _getId(i));
    // This also excludes the seed, whose apex is known here not to be below the threshold.
    if (!(member.getApexIntensity() < threshold)) continue;
    Point4D const apex = member.getApex4D(true);
    std::optional<Point2D2> const seedThere =
        seed.getPointAt(Point2D{apex.rt, apex.mobility}, parameters.mobilityTolerance_);
    // The seed has to exceed the threshold at this isotope's apex, so an isotope that peaks where
    // the seed is weak or absent is passed over.
    if (!seedThere || !(seedThere->intensity > threshold)) continue;
    best = i;
    bestIntensity = intensities[i];
  }
  return best;
}

// Intensity up to the pattern earns credit, the excess above it earns nothing, and a shortfall
// costs 2.2 times its size. For a pattern value of 100, a measured 150 adds 100, 80 adds 80 - 44 =
// 36, and 0 adds -220. All positions count, members or not, and the sum is in intensity units, so
// stronger signals weigh more.
double IsotopeCluster::_getScore() const {
  double score = 0.0;
  for (std::size_t i = 0; i < intensities.size(); ++i) {
    float const m = intensities[i];
    float const p = pattern[i];
    if (m > p) {
      score += p;
    } else {
      float const shortfall = p - m;
      score += static_cast<double>(m) - 2.2 * static_cast<double>(shortfall);
    }
  }
  return score;
}

void IsotopeCluster::print(std::shared_ptr<InputDataBase const> const& input, std::ostream& os, int indent) {
  InputDataBase const& data = dataOf(input);
  std::string const pad(static_cast<std::size_t>(std::max(indent, 0)), ' ');
  os << pad << "id = " << m_id << '\n';
  os << pad << "seed id = " << _getId(seedIndex) << '\n';
  if (m_traceId) os << pad << "traceId = " << *m_traceId << '\n';
  os << pad << "charge = " << m_charge << '\n';
  os << pad << "mono mz = " << m_monoMz << '\n';
  os << pad << "pattern fit rt = " << m_patternFitRt << '\n';
  os << pad << "compound rt = " << m_compoundRt << '\n';
  os << pad << "rt interval = " << m_rtInterval.lower << " to " << m_rtInterval.upper << '\n';
  if (m_mobility) os << pad << "mobility = " << *m_mobility << '\n';
  os << pad << "peak intensity = " << m_peakIntensity << '\n';
  os << pad << "error = " << m_error << '\n';
  os << pad << "membership = " << _vecToString(membership) << '\n';
  // Puts the caret under the seed's membership value: the label "membership = " takes 13 columns
  // and each value with its separator takes 3.
  os << pad << std::string(13 + 3 * seedIndex, ' ') << "^\n";
  os << pad << "cluster ids = ";
  for (std::size_t i = 0; i < clusterIds.size(); ++i) {
    if (!clusterIds[i]) {
      os << "-, ";
      continue;
    }
    if (membership[i]) {
      os << *clusterIds[i];
    } else {
      os << '(' << *clusterIds[i] << ')';
    }
    if (inputCluster(data, *clusterIds[i]).enforce) os << "(x)";
    os << ", ";
  }
  os << '\n';
  os << pad << "   (non-members in brackets, enforced clusters marked with x)\n";
  os << pad << "intensities = " << _vecToString(intensities) << '\n';
  os << pad << "pattern = " << _vecToString(pattern) << (additionalElements ? " (additional elements)" : "") << '\n';
  os << pad << "explained intensities = " << _vecToString(explainedIntensities) << '\n';
  // A copy, so that blanking the non-members for the printout leaves the stored intensities alone.
  std::vector<float> members = intensities;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!membership[i]) members[i] = 0.0f;
  }
  os << pad << "member intensities = " << _vecToString(members) << '\n';
}

// Returns the seed's cluster, whichever position has the largest measured intensity. The pointer
// refers to the input data and must not outlive it.
PeakCluster const* IsotopeCluster::getMaxIsotope(std::shared_ptr<InputDataBase const> const& input) const {
  return &inputCluster(dataOf(input), _getId(seedIndex));
}

// Clusters found at a position but not marked as members are left out. The entries carry no m/z,
// and the second argument flags the seed.
std::vector<SimpleIsotope> IsotopeCluster::getIsotopes() {
  std::vector<SimpleIsotope> isotopes;
  for (std::size_t i = 0; i < membership.size(); ++i) {
    if (!membership[i]) continue;
    isotopes.emplace_back(_getId(i), i == seedIndex, intensities[i], explainedIntensities[i], std::nullopt);
  }
  return isotopes;
}

std::vector<std::uint64_t> IsotopeCluster::getIsotopeIds() const {
  std::vector<std::uint64_t> ids;
  for (std::size_t i = 0; i < membership.size(); ++i) {
    if (membership[i]) ids.push_back(_getId(i));
  }
  return ids;
}

// The first criterion that differs decides: no enforcement, then no additional elements, then the
// higher score, then the lower absolute charge. On a complete tie the answer is false whichever
// side asks, so the caller's order then settles the outcome.
bool IsotopeCluster::betterThan(IsotopeClusterBase const& otherBase, DeisotopingParameters const&, std::ostream* report,
                                int indent) {
  IsotopeCluster const& other = sameGeneration(otherBase);
  double const score = _getScore();
  double const otherScore = other._getScore();
  std::string const pad(static_cast<std::size_t>(std::max(indent, 0)), ' ');
  if (report != nullptr) {
    // The overlap is computed for the report alone and has no influence on the decision.
    double first = 0.0, second = 0.0;
    computeOverlap(other, first, second);
    std::string const header = pad + std::to_string(m_id) + " / " + std::to_string(other.m_id) + ": ";
    *report << header << "overlap = " << first << " / " << second << '\n';
    *report << header << "enforced = " << (m_enforced ? 1 : 0) << " / " << (other.m_enforced ? 1 : 0) << '\n';
    *report << header << "additional elements = " << (additionalElements ? 1 : 0) << " / "
            << (other.additionalElements ? 1 : 0) << '\n';
    *report << header << "score = " << score << " / " << otherScore << '\n';
    *report << header << "charge = " << m_charge << " / " << other.m_charge << '\n';
  }
  bool better = false;
  char const* reason = nullptr;
  if (m_enforced != other.m_enforced) {
    // The flags differ here, so the other one being enforced means that this one is not.
    better = other.m_enforced;
    reason = " better (no enforcement)";
  } else if (additionalElements != other.additionalElements) {
    better = other.additionalElements;
    reason = " better (no additional elements)";
  } else if (std::abs(score - otherScore) > 1e-7) {
    // Scores within 1e-7 of each other count as equal and go on to the charge comparison.
    better = score > otherScore;
    reason = " better (score)";
  } else {
    // The smaller absolute charge wins in either polarity; equal charges prefer the other.
    better = std::abs(m_charge) < std::abs(other.m_charge);
    reason = " better (lower charge)";
  }
  if (report != nullptr) *report << pad << "=> " << (better ? m_id : other.m_id) << reason << '\n';
  return better;
}

// Shared intensity is the smaller of the two explained values for each common cluster, and each
// result relates it to one side's total. If this one explains 100 on cluster 7 and 50 on 8, and
// the other 80 on 8 and 20 on 9, the shared part is 50, first is 50 / 150 = 0.33 and second is 50
// / 100 = 0.5.
void IsotopeCluster::computeOverlap(IsotopeClusterBase const& otherBase, double& first, double& second) {
  IsotopeCluster const& other = sameGeneration(otherBase);
  std::map<std::uint64_t, float> explained;
  double otherTotal = 0.0;
  for (std::size_t i = 0; i < other.clusterIds.size(); ++i) {
    if (!other.clusterIds[i]) continue;
    explained[*other.clusterIds[i]] = other.explainedIntensities[i];
    otherTotal += other.explainedIntensities[i];
  }
  double thisTotal = 0.0;
  double shared = 0.0;
  for (std::size_t i = 0; i < clusterIds.size(); ++i) {
    if (!clusterIds[i]) continue;
    thisTotal += explainedIntensities[i];
    auto const found = explained.find(*clusterIds[i]);
    if (found != explained.end()) shared += std::min(explainedIntensities[i], found->second);
  }
  first = shared / thisTotal;
  second = shared / otherTotal;
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
