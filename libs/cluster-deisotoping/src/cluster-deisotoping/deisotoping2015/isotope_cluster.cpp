/*
 * Turns an accepted pattern match around a seed into a finished isotope cluster and answers
 * questions about it. The constructor draws everything from the match it takes over: monoisotopic
 * m/z, apex position, error, intensity and the extents in retention time, mobility and m/z.
 * Members are stored as indices into the input data, so methods that need the peak clusters must
 * be given the same data again. Match computes its quality and member list on demand, which is why
 * printing, listing isotopes and comparing are non-const and fill those caches first.
 */
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>

#include <cluster-deisotoping/deisotoping2015/interleaved_overlap.hpp>

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>

#include <algorithm>
#include <iomanip>
#include <string>
#include <typeinfo>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

// Resolves a component's id, which is its index in data.clusters. An index past the end and an
// empty slot both throw, so callers can use the reference without a check.
PeakCluster const& inputCluster(InputDataBase const& data, std::uint64_t id) {
  if (id >= data.clusters.size() || data.clusters[id] == nullptr) {
    throwLogic("in IsotopeCluster: component refers to cluster " + std::to_string(id) + " outside the input");
  }
  return *data.clusters[id];
}

InputDataBase const& dataOf(std::shared_ptr<InputDataBase const> const& data) {
  if (!data) throwLogic("in IsotopeCluster: input data not set");
  return *data;
}

/// The other cluster as one of this generation; std::bad_cast otherwise.
IsotopeCluster& sameGeneration(IsotopeClusterBase const& other) {
  // The comparisons fill the other's lazy caches; the cluster itself is not changed otherwise.
  return const_cast<IsotopeCluster&>(dynamic_cast<IsotopeCluster const&>(other));
}

void widenTo(ClosedInterval<float>& interval, float value) {
  interval.lower = std::min(interval.lower, value);
  interval.upper = std::max(interval.upper, value);
}

}  // namespace

// matchIn is moved into the member before the body runs, so everything below reads match. The
// match must have a component at its maxPatternPos, because getId throws otherwise.
IsotopeCluster::IsotopeCluster(std::shared_ptr<InputDataBase const> const& dataPtr, DeisotopingParameters const& params,
                               Point4D const& seedPoint, bool saturationPossible, Match matchIn, std::int32_t charge,
                               std::uint64_t id, std::uint64_t seedIdIn, std::optional<std::uint64_t> traceId)
    : match(std::move(matchIn)), seedId(seedIdIn) {
  InputDataBase const& data = dataOf(dataPtr);
  m_charge = charge;
  m_monoMz = match.getMonoisotopicMz(data);
  // calcMemberComponents lists members in ascending pattern position. With position 0 a member,
  // the front entry is therefore the monoisotopic one; without it, m_monoisotopicComponent stays
  // unset.
  if (!match.pattern.empty() && match.monoisotopicExists()) {
    match.calcMemberComponents();
    m_monoisotopicComponent = match.memberComponents.front().id;
  }
  // The pattern was fitted at the seed's retention time, so this value stays put even when the
  // saturation step below moves m_compoundRt.
  m_patternFitRt = seedPoint.rt;
  m_compoundRt = seedPoint.rt;
  m_mobility = seedPoint.mobility;
  if (!match.quality) match.calcQuality();
  // The error is valid only with at least two essential positions; a match with one reports 0
  // here.
  m_error = match.quality->errorValid ? match.quality->error : 0.0f;
  auto const maxPos = static_cast<std::size_t>(match.maxPatternPos);
  m_peakIntensity = match.components[maxPos] ? match.components[maxPos]->intensity : 0.0f;
  // Set when the match fails the regular criteria of good(), whatever led to its being accepted.
  m_enforced = !match.good();
  m_id = id;
  m_traceId = traceId;

  if (saturationPossible) {
    // The apex comes from the strongest member below the saturation threshold, while the intensity
    // is the maximum cluster's own at that point. If no member qualifies, the seed's values stand.
    if (std::optional<Point4D> const apex = match.getNonSaturatedApexPos(data)) {
      m_mobility = apex->mobility;
      m_compoundRt = apex->rt;
      m_peakIntensity = apex->intensity;
      // The sum is reread at the same point as the peak intensity. betterThan uses this cached
      // quality, so recalculating it later would lose the correction.
      match.quality->intensitySum = static_cast<float>(match.getMemberIntensitySum(data, *apex));
    }
  }

  PeakCluster const& maxCluster = inputCluster(data, match.getId(match.maxPatternPos));
  float const scale = params.featureIntervalFwhmScale;
  ClosedInterval<float> unscaled;
  m_fwhmRtInterval = maxCluster.getChromatogramInterval(0.5f, scale, &unscaled);
  // The width is taken before scaling: bounds of 10.0 and 10.2 give 0.2 whatever
  // featureIntervalFwhmScale is.
  m_rtFwhm = unscaled.upper - unscaled.lower;
  m_fwhmMobInterval = maxCluster.getMobilogramInterval(0.5f, scale);
  // The compound's position can come from the seed or another isotope and lie outside the maximum
  // cluster's interval. Bounds 10 to 12 with an apex at 12.5 become 10 to 12.5.
  widenTo(m_fwhmRtInterval, m_compoundRt);
  if (m_fwhmMobInterval && m_mobility) widenTo(*m_fwhmMobInterval, *m_mobility);

  // Still empty when the monoisotopic position is not a member, as the list was filled only in
  // that branch.
  if (match.memberComponents.empty()) match.calcMemberComponents();
  Box3D const box = getComponentsBox(data, match.memberComponents, false, true);
  // The m/z extent comes from the members' box under either method; featureIntervalMethod decides
  // only retention time and mobility.
  m_mzInterval = box.mz;
  switch (params.featureIntervalMethod) {
    case FeatureIntervalMethod::BoundingBox:
      m_rtInterval = box.rt;
      if (box.mobility) m_mobInterval = box.mobility;
      break;
    case FeatureIntervalMethod::FWHM:
      m_rtInterval = m_fwhmRtInterval;
      if (m_fwhmMobInterval) m_mobInterval = m_fwhmMobInterval;
      break;
    default:
      throwLogic("in IsotopeCluster::ctor: unknown featureIntervalMethod");
  }
}

void IsotopeCluster::print(std::shared_ptr<InputDataBase const> const& input, std::ostream& os, int indent) {
  InputDataBase const& data = dataOf(input);
  std::string const pad(static_cast<std::size_t>(std::max(indent, 0)), ' ');
  os << pad << "id: " << m_id << '\n';
  os << pad << "seedId: " << seedId << '\n';
  if (m_traceId) os << pad << "traceId: " << *m_traceId << '\n';
  os << pad << "charge: " << m_charge << '\n';
  // Six significant digits are too few for m/z: 785.8421 would print as 785.842.
  os << pad << "monoMz: " << std::setprecision(10) << m_monoMz << std::setprecision(6) << '\n';
  os << pad << "patternFitRt: " << m_patternFitRt << '\n';
  os << pad << "compoundRt: " << m_compoundRt << '\n';
  os << pad << "rtInterval: " << m_rtInterval << '\n';
  if (m_mobility) os << pad << "mobility: " << *m_mobility << '\n';
  os << pad << "peakIntensity: " << m_peakIntensity << '\n';
  os << pad << "error: " << m_error << '\n';
  if (m_monoisotopicComponent) {
    PeakCluster const& mono = inputCluster(data, *m_monoisotopicComponent);
    os << pad << "monoisotopic cluster: m/z " << std::setprecision(10) << mono.getMzCentroid() << std::setprecision(6)
       << ", apex rt " << mono.getChromatogramRtApex() << '\n';
  }
  if (match.memberComponents.empty()) match.calcMemberComponents();
  os << pad << "members:";
  for (ComponentData const& c : match.memberComponents) {
    os << ' ' << c.id;
    // An asterisk marks a member whose input cluster has its enforce flag set.
    if (inputCluster(data, c.id).enforce) os << '*';
  }
  os << '\n' << pad << "intensities:";
  for (ComponentData const& c : match.memberComponents) os << ' ' << c.intensity;
  os << '\n';
}

// The result is never null, since a bad index throws. It points into the input data and must not
// be used after that data is gone.
PeakCluster const* IsotopeCluster::getMaxIsotope(std::shared_ptr<InputDataBase const> const& input) const {
  return &inputCluster(dataOf(input), match.getId(match.maxPatternPos));
}

std::vector<SimpleIsotope> IsotopeCluster::getIsotopes() {
  if (match.memberComponents.empty()) match.calcMemberComponents();
  std::vector<SimpleIsotope> isotopes;
  isotopes.reserve(match.memberComponents.size());
  for (ComponentData const& c : match.memberComponents) isotopes.emplace_back(c.id, c.pos == 0, c.intensity);
  return isotopes;
}

bool IsotopeCluster::betterThan(IsotopeClusterBase const& otherBase, DeisotopingParameters const&, std::ostream* trace,
                                int indent) {
  IsotopeCluster& other = sameGeneration(otherBase);
  if (!match.quality) match.calcQuality();
  if (!other.match.quality) other.match.calcQuality();
  // Both qualities are judged by the parameters this match was built with, not by those passed in.
  DeisotopingParameters const& own = *match.params;
  if (trace != nullptr) return match.quality->traceBetterThan(*other.match.quality, own, *trace, indent);
  return match.quality->betterThan(*other.match.quality, own);
}

// Yields the shared intensity as a fraction of each cluster's total. With this {7: 100, 8: 50} and
// other {8: 30, 9: 70}, cluster 8 shares min(50, 30) = 30, so first is 30/150 = 0.2 and second
// 30/100 = 0.3.
void IsotopeCluster::computeOverlap(IsotopeClusterBase const& otherBase, double& first, double& second) {
  IsotopeCluster& other = sameGeneration(otherBase);
  if (match.memberComponents.empty()) match.calcMemberComponents();
  if (other.match.memberComponents.empty()) other.match.calcMemberComponents();
  // Member lists are short (one entry per isotope position at most): a search of the other's list
  // costs less than a map of it. Where an input cluster is listed twice the later entry counts,
  // as the last one written into a map of identifiers would.
  std::vector<ComponentData> const& others = other.match.memberComponents;
  double otherTotal = 0.0;
  for (ComponentData const& c : others) otherTotal += c.intensity;
  double thisTotal = 0.0;
  double shared = 0.0;
  for (ComponentData const& c : match.memberComponents) {
    thisTotal += c.intensity;
    auto const found =
        std::find_if(others.rbegin(), others.rend(), [&](ComponentData const& o) { return o.id == c.id; });
    if (found != others.rend()) shared += std::min(c.intensity, found->intensity);
  }
  first = shared / thisTotal;
  second = shared / otherTotal;
  // Interleaved envelopes of different charges: count only the intensity both patterns claim
  // beyond what the shared clusters hold (never more than the plain measure).
  if (auto const interleaved = interleavedOverlap(match, m_charge, other.match, other.m_charge)) {
    first = std::min(first, interleaved->first);
    second = std::min(second, interleaved->second);
  }
}

// Joins the boxes of all components into one, passing both flags on to each cluster. An empty list
// gives a zero box without mobility, so callers that need a real extent must fill the list first.
Box3D getComponentsBox(InputDataBase const& data, std::vector<ComponentData> const& components, bool centroidOnly,
                       bool raw) {
  if (components.empty()) return Box3D{{0.0f, 0.0f}, {0.0, 0.0}, std::nullopt};
  Box3D box = inputCluster(data, components.front().id).getBoundingBox(centroidOnly, raw);
  for (std::size_t i = 1; i < components.size(); ++i) {
    box |= inputCluster(data, components[i].id).getBoundingBox(centroidOnly, raw);
  }
  return box;
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
