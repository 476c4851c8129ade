#include <cluster-deisotoping/deisotoping2015/match.hpp>

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

namespace {

/// How far (ppm) the first member's monoisotopic estimate may lie from those of the next two
/// members before it counts as pulled off by a neighbour merged into its cluster: well above the
/// scatter of raw centroids and of the predicted isotope spacing (both under 1 ppm).
constexpr double kMergedMemberPpm = 3.0;

/// How many times what the pattern predicts (scaled on the correlating peaks) a peak that does
/// not elute with the seed must hold before it counts as another ion's: well above the scatter
/// of weak isotope peaks around the pattern, well below the excess of a peak that a co-eluting
/// ion ten or more times as strong holds.
constexpr double kForeignExcess = 3.0;
/// The same for a peak whose cluster's pixel at the seed position holds mostly a line beside the
/// seed ion's (ComponentData::offLinePixel): its m/z already tells that much of it is another
/// ion's, and an isotope read with a line as strong merged into it holds twice what the pattern
/// predicts, well above the scatter of an isotope read at a strong pixel.
constexpr double kOffLineForeignExcess = 1.5;
/// The correlating peaks with data that the scale of that prediction needs.
constexpr std::size_t kForeignScalePeaks = 2;

/// The input cluster of a component; an index outside the input is an internal inconsistency.
PeakCluster const& clusterOf(InputDataBase const& data, std::uint64_t id) {
  if (id >= data.clusters.size() || data.clusters[id] == nullptr) {
    throwLogic("in Match: component refers to cluster " + std::to_string(id) + " outside the input");
  }
  return *data.clusters[id];
}

}  // namespace

Match::Match(std::int32_t patternStart_, std::int32_t seedGridIndex, std::vector<float> pattern_,
             std::vector<double> patternMz_, std::vector<std::optional<ComponentData>> components_,
             float referenceIntensity, bool additionalElements_,
             std::shared_ptr<DeisotopingParameters const> parameters)
    : params(std::move(parameters)),
      patternStart(patternStart_),
      seedPos(seedGridIndex - patternStart_),
      additionalElements(additionalElements_),
      pattern(std::move(pattern_)),
      patternMz(std::move(patternMz_)),
      components(std::move(components_)) {
  judge(referenceIntensity, false);
}

void Match::assign(std::int32_t patternStart_, std::int32_t seedGridIndex, std::span<float const> pattern_,
                   std::span<double const> patternMz_, std::span<std::optional<ComponentData> const> components_,
                   float referenceIntensity, bool additionalElements_,
                   std::shared_ptr<DeisotopingParameters const> const& parameters) {
  setInputs(patternStart_, seedGridIndex, pattern_, patternMz_, components_, additionalElements_, parameters);
  judge(referenceIntensity, false);
}

bool Match::assignIfSeedEssential(std::int32_t patternStart_, std::int32_t seedGridIndex,
                                  std::span<float const> pattern_, std::span<double const> patternMz_,
                                  std::span<std::optional<ComponentData> const> components_, float referenceIntensity,
                                  bool additionalElements_, std::shared_ptr<DeisotopingParameters const> const& parameters) {
  setInputs(patternStart_, seedGridIndex, pattern_, patternMz_, components_, additionalElements_, parameters);
  return judge(referenceIntensity, true);
}

void Match::setInputs(std::int32_t patternStart_, std::int32_t seedGridIndex, std::span<float const> pattern_,
                      std::span<double const> patternMz_, std::span<std::optional<ComponentData> const> components_,
                      bool additionalElements_, std::shared_ptr<DeisotopingParameters const> const& parameters) {
  // The same parameters again (the usual case) leave their count of owners alone.
  if (params != parameters) params = parameters;
  patternStart = patternStart_;
  seedPos = seedGridIndex - patternStart_;
  additionalElements = additionalElements_;
  pattern.assign(pattern_.begin(), pattern_.end());
  patternMz.assign(patternMz_.begin(), patternMz_.end());
  components.assign(components_.begin(), components_.end());
  // What is computed on first use is not computed yet.
  error = -1.0;
  scaleIntensities = -1.0;
  maxPatternPos = 0;
  numEssential = -1;
  numEssentialExisting = -1;
  numEssentialCorrelating = -1;
  numEssentialUndecided = -1;
  members.clear();
  quality.reset();
  memberComponents.clear();
}

bool Match::judge(float referenceIntensity, bool onlyWithEssentialSeed) {
  if (!params) throwLogic("in Match::ctor: no parameters");
  std::size_t const n = pattern.size();
  if (n == 0) throwLogic("in Match::ctor: empty pattern");
  if (patternMz.size() != n || components.size() != n) {
    throwLogic("in Match::ctor: vector sizes don't match: pattern: " + std::to_string(n) +
               ", mzs: " + std::to_string(patternMz.size()) + ", comps: " + std::to_string(components.size()));
  }
  if (seedPos < 0 || static_cast<std::size_t>(seedPos) >= n) throwLogic("in Match::ctor: bad seed pos.");

  DeisotopingParameters const& p = *params;
  sortPositions();
  maxPatternPos = order.front();
  auto const maxPos = static_cast<std::size_t>(maxPatternPos);
  // Max-peak scale: the data of the most intense pattern position over its pattern intensity.
  float const maxScale = dataAt(maxPos) / pattern[maxPos];

  essential.assign(n, false);
  if (p.useIsotopePatternCoverage) {
    double const total = std::accumulate(pattern.begin(), pattern.end(), 0.0,
                                         [](double s, float v) { return s + static_cast<double>(v); });
    double covered = 0.0;
    std::int64_t marked = 0;
    for (std::int32_t pos : order) {
      essential[static_cast<std::size_t>(pos)] = true;
      covered += static_cast<double>(pattern[static_cast<std::size_t>(pos)]);
      ++marked;
      if (covered >= p.isotopePatternCoverage * total && marked >= p.minNumClusters) break;
    }
  } else {
    float const threshold =
        p.detectionThreshold > 0.0f ? p.detectionThreshold : referenceIntensity * p.scaleToDetectThresh;
    for (std::size_t k = 0; k < order.size(); ++k) {
      auto const pos = static_cast<std::size_t>(order[k]);
      auto const index = static_cast<std::int64_t>(k);
      if (index >= p.minNumClusters) {
        if (threshold > pattern[pos] * maxScale || index >= p.maxNumEssential) break;
      }
      essential[pos] = true;
    }
  }

  // The seed's position is never foreign (markForeignPeaks): whether it is essential is known.
  if (onlyWithEssentialSeed && !essential[static_cast<std::size_t>(seedPos)]) return false;

  errorIsotopes = essential;
  if (p.includeAllZeros) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!components[i]) errorIsotopes[i] = true;
    }
  }
  std::size_t const errorCount = std::min(n, static_cast<std::size_t>(std::max(p.minNumErrorIsotopes, 0)));
  for (std::size_t k = 0; k < errorCount; ++k) errorIsotopes[static_cast<std::size_t>(order[k])] = true;
  markForeignPeaks();

  mustCorrelate.assign(n, false);
  if (p.correlationCriterion != CorrelationCriterion::CorEssentialFraction) {
    float const threshold = referenceIntensity * p.scaleToCorThresh;
    std::size_t const count = std::min(n, static_cast<std::size_t>(std::max(p.maxNumCor, 0)));
    for (std::size_t k = 0; k < count; ++k) {
      auto const pos = static_cast<std::size_t>(order[k]);
      bool const expected = pattern[pos] * maxScale >= threshold;
      bool const real = dataAt(pos) >= threshold;
      switch (p.correlationCriterion) {
        case CorrelationCriterion::CorThreshExpected:
          mustCorrelate[pos] = expected;
          break;
        case CorrelationCriterion::CorThreshReal:
          mustCorrelate[pos] = real;
          break;
        case CorrelationCriterion::CorThreshRealAndExpected:
          mustCorrelate[pos] = expected && real;
          break;
        case CorrelationCriterion::CorEssentialFraction:
          break;
      }
    }
  }
  return true;
}

void Match::markForeignPeaks() {
  std::size_t const n = size();
  foreign.assign(n, false);
  // The least-squares scale of the pattern onto the error positions whose peaks elute with the
  // seed; a flag not yet set counts as neither correlating nor foreign.
  auto const correlating = [this](std::size_t i) {
    return components[i] && components[i]->correlatesFlag == true && components[i]->intensity > 0.0f;
  };
  double sdp = 0.0;
  double spp = 0.0;
  std::size_t used = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!errorIsotopes[i] || !correlating(i)) continue;
    double const d = static_cast<double>(components[i]->intensity);
    double const q = static_cast<double>(pattern[i]);
    sdp += d * q;
    spp += q * q;
    ++used;
  }
  if (used < kForeignScalePeaks || !(spp > 0.0)) return;
  double const scale = sdp / spp;
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!errorIsotopes[i] || static_cast<std::int32_t>(i) == maxPatternPos || i == static_cast<std::size_t>(seedPos))
      continue;
    if (!components[i] || components[i]->correlatesFlag != false) continue;
    double const excess = components[i]->offLinePixel ? kOffLineForeignExcess : kForeignExcess;
    if (!(static_cast<double>(components[i]->intensity) > excess * scale * static_cast<double>(pattern[i]))) continue;
    foreign[i] = true;
    any = true;
  }
  if (!any) return;
  // Another ion's peak says nothing about this pattern: it is neither essential, nor judged by
  // the error, nor (being neither essential nor a fit) a member.
  for (std::size_t i = 0; i < n; ++i) {
    if (!foreign[i]) continue;
    essential[i] = false;
    errorIsotopes[i] = false;
  }
}

void Match::sortPositions() {
  order.resize(size());
  std::iota(order.begin(), order.end(), 0);
  auto const before = [this](std::int32_t a, std::int32_t b) {
    return pattern[static_cast<std::size_t>(a)] > pattern[static_cast<std::size_t>(b)];
  };
  // A pattern has a few peaks: a stable insertion sort, which needs no buffer, gives the order a
  // stable sort gives. Not a number orders nothing; such a pattern takes the library's sort, whose
  // order it then is.
  if (std::any_of(pattern.begin(), pattern.end(), [](float v) { return std::isnan(v); })) {
    std::stable_sort(order.begin(), order.end(), before);
    return;
  }
  for (std::size_t i = 1; i < order.size(); ++i) {
    std::int32_t const moved = order[i];
    std::size_t j = i;
    for (; j > 0 && before(moved, order[j - 1]); --j) order[j] = order[j - 1];
    order[j] = moved;
  }
}

bool Match::isSeedEssential() const {
  if (seedPos < 0 || static_cast<std::size_t>(seedPos) >= essential.size()) {
    throwLogic("bad seed pos. in isSeedEssential");
  }
  return essential[static_cast<std::size_t>(seedPos)];
}

void Match::calcErrorAndScale() {
  double sdd = 0.0;
  double sdp = 0.0;
  double spp = 0.0;
  for (std::size_t i = 0; i < size(); ++i) {
    if (!errorIsotopes[i]) continue;
    double const d = static_cast<double>(dataAt(i));
    double const p = static_cast<double>(pattern[i]);
    sdd += d * d;
    sdp += d * p;
    spp += p * p;
  }
  scaleIntensities = sdd > 1e-6 ? sdp / sdd : std::numeric_limits<double>::quiet_NaN();
  error = spp * sdd > 1e-6 ? std::acos(std::clamp(sdp / std::sqrt(spp * sdd), -1.0, 1.0))
                           : std::numeric_limits<double>::infinity();
}

void Match::ensureScale() {
  // The NaN scale and the infinite error of a degenerate match count as computed.
  if (scaleIntensities < 0.0 || error < 0.0) calcErrorAndScale();
}

void Match::calcNumbers() {
  numEssential = 0;
  numEssentialExisting = 0;
  numEssentialCorrelating = 0;
  numEssentialUndecided = 0;
  for (std::size_t i = 0; i < size(); ++i) {
    if (!essential[i]) continue;
    ++numEssential;
    if (!components[i]) continue;
    ++numEssentialExisting;
    if (components[i]->correlates()) ++numEssentialCorrelating;
    else if (components[i]->correlationUndecided) ++numEssentialUndecided;
  }
}

void Match::ensureNumbers() {
  if (numEssential < 0 || numEssentialExisting < 0 || numEssentialCorrelating < 0 || numEssentialUndecided < 0) {
    calcNumbers();
  }
}

bool Match::correlationsOk() {
  DeisotopingParameters const& p = *params;
  if (p.correlationCriterion != CorrelationCriterion::CorEssentialFraction) {
    for (std::size_t i = 0; i < size(); ++i) {
      if (mustCorrelate[i] && (!components[i] || !components[i]->correlates())) return false;
    }
    return true;
  }
  ensureNumbers();
  // A position whose correlation says nothing either way counts neither for nor against the seed,
  // as long as one besides the seed shows co-elution: a weak seed among scattering traces (a
  // compound's tail remnant) has nothing else to stand on.
  double const judged = numEssential - numEssentialUndecided;
  if (numEssentialUndecided > 0 && numEssentialCorrelating < 2) return false;
  return static_cast<double>(numEssentialCorrelating) >= judged * p.minCorrelatedFraction;
}

std::pair<std::int32_t, std::int32_t> Match::getEssentialRange() const {
  auto const first = std::find(essential.begin(), essential.end(), true);
  if (first == essential.end()) return {0, 0};
  auto const last = std::find(essential.rbegin(), essential.rend(), true);
  return {static_cast<std::int32_t>(first - essential.begin()),
          static_cast<std::int32_t>(essential.rend() - last)};
}

bool Match::fits(std::size_t i) const {
  if (!components[i] || !(components[i]->intensity > 0.0f)) return false;
  auto const residual = static_cast<float>(std::fabs(static_cast<double>(pattern[i]) -
                                                     scaleIntensities * static_cast<double>(components[i]->intensity)));
  DeisotopingParameters const& p = *params;
  if (p.isotopeThreshold > 0.0f) return residual < p.isotopeThreshold * pattern[i];
  return static_cast<double>(residual) < p.maxIsotopePatternError;
}

void Match::markCentralMembers(std::int32_t from, std::int32_t to) {
  ensureScale();
  if (members.size() != size()) members.assign(size(), false);
  std::int32_t const begin = std::max(from, 0);
  std::int32_t const end = std::min(to, static_cast<std::int32_t>(size()));
  for (std::int32_t pos = begin; pos < end; ++pos) {
    auto const i = static_cast<std::size_t>(pos);
    if (!components[i] || !(components[i]->intensity > 0.0f)) continue;
    if (essential[i] || fits(i)) members[i] = true;
  }
}

void Match::markTailingMembers(std::int32_t from, std::int32_t to) {
  ensureScale();
  if (members.size() != size()) members.assign(size(), false);
  DeisotopingParameters const& p = *params;
  std::int32_t const allowedGaps =
      p.substanceClass == SubstanceClass::SmallMolecules ? p.smallMoleculesAllowedGaps : 0;
  std::int32_t const step = to > from ? 1 : -1;
  std::int32_t gaps = 0;
  bool previousWasGap = false;
  for (std::int32_t pos = from; pos != to; pos += step) {
    if (pos < 0 || static_cast<std::size_t>(pos) >= size()) break;
    auto const i = static_cast<std::size_t>(pos);
    if (fits(i)) {
      members[i] = true;
      previousWasGap = false;
      continue;
    }
    ++gaps;
    if (gaps > allowedGaps || previousWasGap) break;
    previousWasGap = true;
  }
}

void Match::calcMembership() {
  members.assign(size(), false);
  auto const [first, end] = getEssentialRange();
  markTailingMembers(first - 1, -1);
  markCentralMembers(first, end);
  markTailingMembers(end, static_cast<std::int32_t>(size()));
  members[static_cast<std::size_t>(maxPatternPos)] = true;
}

void Match::ensureMembers() {
  if (members.empty()) calcMembership();
}

bool Match::monoisotopicExists() {
  ensureMembers();
  if (members.empty()) QARN_THROW(std::logic_error("in Match::monoisotopicExists: vector empty"));
  return members[0];
}

double Match::getPatternCoverage() {
  ensureMembers();
  double covered = 0.0;
  double total = 0.0;
  for (std::size_t i = 0; i < size(); ++i) {
    total += static_cast<double>(pattern[i]);
    if (members[i]) covered += static_cast<double>(pattern[i]);
  }
  return covered / total;
}

void Match::calcMemberComponents() {
  ensureMembers();
  memberComponents.clear();
  for (std::size_t i = 0; i < size(); ++i) {
    if (!members[i]) continue;
    if (!components[i]) throwLogic("in Match::calcMemberComponents: component object missing");
    memberComponents.push_back(*components[i]);
  }
}

std::uint64_t Match::getId(std::int32_t i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= size() || !components[static_cast<std::size_t>(i)]) {
    QARN_THROW(std::logic_error("in Match::getId: no component at this index"));
  }
  return components[static_cast<std::size_t>(i)]->id;
}

bool Match::good() {
  DeisotopingParameters const& p = *params;
  if (!components[static_cast<std::size_t>(maxPatternPos)]) return false;
  ensureNumbers();
  if (numEssentialExisting < p.minNumClusters) return false;
  if (static_cast<double>(numEssentialExisting) < numEssential * p.minExistFraction) return false;
  if (!correlationsOk()) return false;
  if (p.monoisotopicRequired && !monoisotopicExists()) return false;
  ensureScale();
  return error <= p.maxIsotopePatternError;
}

bool Match::enforcedGood() {
  DeisotopingParameters const& p = *params;
  if (!components[static_cast<std::size_t>(maxPatternPos)]) return false;
  ensureNumbers();
  if (numEssentialExisting < p.minNumClusters_enforce) return false;
  return !p.monoisotopicRequired || monoisotopicExists();
}

std::string Match::notGoodReasons() {
  DeisotopingParameters const& p = *params;
  ensureNumbers();
  ensureScale();
  std::string reasons = "{";
  if (!components[static_cast<std::size_t>(maxPatternPos)]) reasons += "no correspondence to max pattern peak, ";
  if (numEssentialExisting < p.minNumClusters) reasons += "#essential < minNumClusters, ";
  if (static_cast<double>(numEssentialExisting) < numEssential * p.minExistFraction) {
    reasons += "#essential < minExistFraction, ";
  }
  if (!correlationsOk()) {
    reasons += p.correlationCriterion != CorrelationCriterion::CorEssentialFraction ? "correlation(s) missing, "
                                                                                    : "#cor < minCorrelatedFraction, ";
  }
  if (!(error <= p.maxIsotopePatternError)) reasons += "err > maxIsotopePatternError";
  return reasons + "}";
}

std::string Match::notEnforcedGoodReasons() {
  DeisotopingParameters const& p = *params;
  ensureNumbers();
  std::string reasons = "{";
  if (!components[static_cast<std::size_t>(maxPatternPos)]) reasons += "no correspondence to max pattern peak, ";
  if (numEssentialExisting < p.minNumClusters_enforce) reasons += "#essential < minNumClusters_enforce";
  return reasons + "}";
}

std::string Match::notAcceptedReason(bool enforced) { return enforced ? notEnforcedGoodReasons() : notGoodReasons(); }

void Match::calcQuality() {
  ensureNumbers();
  ensureScale();
  ensureMembers();
  MatchQuality q;
  q.errorValid = numEssential >= 2;
  q.error = q.errorValid ? static_cast<float>(error) : 0.0f;
  q.patternCoverage = static_cast<float>(getPatternCoverage());
  for (std::size_t i = 0; i < size(); ++i) {
    if (!members[i] || !components[i]) continue;
    if (components[i]->correlates()) ++q.numCorrelating;
    q.intensitySum += components[i]->intensity;
  }
  q.good = good();
  q.additionalElements = additionalElements;
  quality = q;
}

double Match::getMonoisotopicMz(InputDataBase const& data) {
  ensureMembers();
  auto const lowest = std::find(members.begin(), members.end(), true);
  if (lowest == members.end()) QARN_THROW(std::logic_error("in Match::calcMonoisotopicMz: no isotopes"));
  // The estimates of the first three members, each shifted back by the predicted spacing.
  std::array<double, 3> estimates{};
  std::size_t count = 0;
  for (auto i = static_cast<std::size_t>(lowest - members.begin()); i < size() && count < estimates.size(); ++i) {
    if (!members[i]) continue;
    std::uint64_t const id = getId(static_cast<std::int32_t>(i));
    estimates[count++] = clusterOf(data, id).getRawMzCentroid() - patternMz[i] + patternMz[0];
  }
  if (count < estimates.size()) return estimates[0];
  // A first member whose cluster also holds a neighbour's peaks has its centroid pulled away: when
  // it alone disagrees with the next two members, which agree with each other, it is passed over.
  double const guard = kMergedMemberPpm * 1e-6 * estimates[0];
  bool const nextAgree = std::abs(estimates[1] - estimates[2]) <= guard;
  bool const firstApart = std::abs(estimates[0] - estimates[1]) > guard && std::abs(estimates[0] - estimates[2]) > guard;
  if (!firstApart) return estimates[0];
  // An LC-MS first member that is the seed's own trace is the reading's strongest line, whose
  // centroid over the whole elution is its most precise estimate: there the weaker members next
  // to it are the ones a near-isobar's lines pull (two of them together, when the two lines run
  // 10-15 ppm apart).
  if (!data.hasMobility() && lowest - members.begin() == seedPos) return estimates[0];
  if (nextAgree) return estimates[1];
  // No two agree: in crowded data the first and the third member can both hold a neighbour's
  // peaks, pulled to either side. The middle estimate lies between the two pulled ones.
  std::sort(estimates.begin(), estimates.end());
  return estimates[1];
}

std::optional<Point4D> Match::getNonSaturatedApexPos(InputDataBase const& data) {
  ensureMembers();
  DeisotopingParameters const& p = *params;
  float const threshold = p.saturationFraction * data.maxApexIntensity;
  PeakCluster const& maxCluster = clusterOf(data, getId(maxPatternPos));
  std::optional<Point4D> result;
  float accepted = 0.0f;
  for (std::size_t i = 0; i < size(); ++i) {
    if (!members[i]) continue;
    PeakCluster const& cluster = clusterOf(data, getId(static_cast<std::int32_t>(i)));
    float const d = components[i]->intensity;
    if (!(d > accepted)) continue;
    if (!(cluster.getApexIntensity() < threshold)) continue;
    Point2D const apex = cluster.getApex2D();
    std::optional<Point2D2> const there = maxCluster.getPointAt(apex, p.mobilityTolerance_);
    if (!there || !(static_cast<double>(there->intensity) > threshold * p.saturationPlateauFraction)) continue;
    result = Point4D{apex.rt, there->mz, there->intensity, apex.mobility};
    accepted = d;
  }
  return result;
}

double Match::getMemberIntensitySum(InputDataBase const& data, Point4D const& point) {
  ensureMembers();
  DeisotopingParameters const& p = *params;
  Point2D const at{point.rt, point.mobility};
  double sum = 0.0;
  for (std::size_t i = 0; i < size(); ++i) {
    if (!members[i]) continue;
    std::optional<Point2D2> const there =
        clusterOf(data, getId(static_cast<std::int32_t>(i))).getPointAt(at, p.mobilityTolerance_);
    if (there) sum += static_cast<double>(there->intensity);
  }
  return sum;
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
