#include <cluster-deisotoping/deisotoping2015/interleaved_overlap.hpp>

#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

struct Member {
  std::uint64_t id;
  double intensity;
  /// What the cluster holds, before any intensity was taken out of the reading's grid.
  double held;
  double pattern;
  bool monoisotopic;
};

std::vector<Member> membersOf(Match& match) {
  if (match.members.empty()) match.calcMembership();
  std::vector<Member> out;
  out.reserve(match.pattern.size());
  for (std::size_t i = 0; i < match.pattern.size(); ++i) {
    if (!match.members[i] || !match.components[i]) continue;
    ComponentData const& c = *match.components[i];
    out.push_back({c.id, static_cast<double>(c.intensity), static_cast<double>(c.heldIntensity),
                   static_cast<double>(match.pattern[i]), i == 0});
  }
  return out;
}

Member const* find(std::vector<Member> const& members, std::uint64_t id) {
  auto const it = std::find_if(members.begin(), members.end(), [id](Member const& m) { return m.id == id; });
  return it == members.end() ? nullptr : &*it;
}

/// The least-squares scale of the pattern on the members that `other` lacks; nullopt when those
/// members hold less than `minOwnShare` of the pattern on all members (a reading that mostly
/// repeats the other's peaks, or adds only a tail) or for a scale that is not positive and finite.
std::optional<double> ownScale(std::vector<Member> const& members, std::vector<Member> const& other,
                               double minOwnShare) {
  double dp = 0.0;
  double pp = 0.0;
  double ownPattern = 0.0;
  double allPattern = 0.0;
  bool ownMonoisotopic = false;
  for (Member const& m : members) {
    allPattern += m.pattern;
    if (find(other, m.id) != nullptr) continue;
    ownPattern += m.pattern;
    ownMonoisotopic = ownMonoisotopic || m.monoisotopic;
    dp += m.intensity * m.pattern;
    pp += m.pattern * m.pattern;
  }
  if (!(pp > 0.0) || (!ownMonoisotopic && !(ownPattern >= minOwnShare * allPattern))) return std::nullopt;
  double const scale = dp / pp;
  if (!std::isfinite(scale) || !(scale > 0.0)) return std::nullopt;
  return scale;
}

/// Shared over own member intensity of `members` against `other` (both with their own scales).
std::optional<double> overlapOf(std::vector<Member> const& members, double scale, std::vector<Member> const& other,
                                double otherScale) {
  double shared = 0.0;
  double total = 0.0;
  for (Member const& m : members) {
    Member const* const o = find(other, m.id);
    if (o == nullptr) {
      total += m.intensity;
      continue;
    }
    // A reading matched without what the other ion explains sees only the rest of a shared
    // cluster: what the two claim twice is judged against all the cluster holds.
    double const held = std::max({m.intensity, o->intensity, m.held, o->held});
    double const expected = scale * m.pattern;
    double const claimedTwice = std::max(0.0, expected + otherScale * o->pattern - held);
    double const own = std::min(m.intensity, expected);
    total += own;
    shared += std::min(claimedTwice, own);
  }
  if (!(total > 0.0)) return std::nullopt;
  return shared / total;
}

}  // namespace

std::optional<std::pair<double, double>> interleavedOverlap(Match& first, std::int32_t firstCharge, Match& second,
                                                            std::int32_t secondCharge) {
  std::int32_t const low = std::min(std::abs(firstCharge), std::abs(secondCharge));
  std::int32_t const high = std::max(std::abs(firstCharge), std::abs(secondCharge));
  if (low == 0 || high != 2 * low) return std::nullopt;
  std::vector<Member> const a = membersOf(first);
  std::vector<Member> const b = membersOf(second);
  std::optional<double> const scaleA = ownScale(a, b, 1.0 - first.params->maxClusterOverlap);
  std::optional<double> const scaleB = ownScale(b, a, 1.0 - second.params->maxClusterOverlap);
  if (!scaleA || !scaleB) return std::nullopt;
  std::optional<double> const overlapA = overlapOf(a, *scaleA, b, *scaleB);
  std::optional<double> const overlapB = overlapOf(b, *scaleB, a, *scaleA);
  if (!overlapA || !overlapB) return std::nullopt;
  return std::pair{*overlapA, *overlapB};
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
