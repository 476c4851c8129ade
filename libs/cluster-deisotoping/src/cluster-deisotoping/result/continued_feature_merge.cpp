#include <cluster-deisotoping/result/continued_feature_merge.hpp>

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotope_cluster_base.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// A continuing cluster may overlap the one it continues by this share of the shorter of the
/// two: more, and the two are parallel traces (two ions), not one trace cut in two.
constexpr double kMostOverlap = 0.25;
/// ... and start or end inside the taking feature's retention-time interval widened on either
/// side by this share of it: the weak end of a tail drops below the line detection for a while
/// before its last lines, and a trace cut into several pieces has pieces that reach beyond.
constexpr double kReach = 0.5;
/// ... and at the m/z of the cluster it continues within this many deisotoping tolerances: the
/// few counts of a remnant's lines scatter more than the compound's trace.
constexpr double kToleranceFactor = 2.0;

/// An LC-MS piece may hold isotope clusters that continue none of the taking feature's when at
/// least this many of its isotope clusters (besides the monoisotopic one) do, and no fewer than
/// the others.
constexpr std::size_t kLeastContinuedIsotopes = 2;

/// An LC-MS sliver of a trace beside a feature's monoisotopic trace lasts at most this share of
/// it: stray centroids of the line make a trace of a few spectra, while a second ion side by side
/// elutes with the first over most of its elution.
constexpr double kMostSliverShare = 0.25;

/// With a mobility axis, a feature continuing a stronger one's traces holds at most this share
/// of its intensity.
constexpr float kMostPieceShare = 0.25f;

/// Two pieces lie at one mobility when each one's apex lies where the other's mobility trace
/// holds at least this share of its maximum (the raw extents of two ions 1.5 mobility sigmas
/// apart overlap far; at half height they do not).
constexpr float kMobilityFraction = 0.5f;

/// An input cluster as one piece of a trace: its m/z and retention-time extent, and with a
/// mobility axis its apex mobility and the extent of its mobility trace at kMobilityFraction of
/// its maximum (the raw extent without a mobility trace).
struct Piece {
  double mz = 0.0;
  double begin = 0.0;
  double end = 0.0;
  std::optional<float> mobility;
  ClosedInterval<float> mobilityInterval{};
};

/// No cluster id.
constexpr std::uint64_t kNoCluster = UINT64_MAX;

struct Feature {
  std::size_t position = 0;
  std::int32_t charge = 0;
  double monoMz = 0.0;
  float intensity = 0.0f;
  /// The monoisotopic cluster; kNoCluster for an LC-MS feature without a known one (its weak
  /// monoisotopic peak found no cluster).
  std::uint64_t mono = 0;
  std::vector<std::uint64_t> members;  ///< ascending
  double rtBegin = 0.0;
  double rtEnd = 0.0;
  /// With a mobility axis: the feature's mobility, and the mobility interval of its most
  /// intense member as its mobility extent.
  std::optional<float> mobility;
  ClosedInterval<float> mobilityInterval{};
};

Piece pieceOf(PeakCluster const& c) {
  ClosedInterval<float> const rt = c.getIntervalRt(true);
  Piece piece{c.getMzCentroid(), rt.lower, rt.upper, std::nullopt, {}};
  if (c.hasMobility()) {
    piece.mobility = c.getApex4D(true).mobility;
    piece.mobilityInterval = c.getMobilogramInterval(kMobilityFraction, 1.0f).value_or(c.getIntervalMob(true));
  }
  return piece;
}

Piece pieceOf(InputDataBase const& input, std::uint64_t id) {
  if (id >= input.clusters.size() || input.clusters[id] == nullptr) {
    throwLogic("in mergeContinuedFeatures: no such cluster " + std::to_string(id));
  }
  return pieceOf(*input.clusters[id]);
}

/// Whether the two pieces lie at one mobility: each one's apex inside the other's mobility
/// interval (two ions of one m/z apart in mobility are two ions). Pieces without a mobility axis
/// always do.
bool sameMobility(Piece const& a, Piece const& b) {
  if (!a.mobility || !b.mobility) return true;
  auto const inside = [](float value, ClosedInterval<float> const& interval) {
    return value >= interval.lower && value <= interval.upper;
  };
  return inside(*a.mobility, b.mobilityInterval) && inside(*b.mobility, a.mobilityInterval);
}

/// Whether the clusters `a` and `b` lie side by side: at one m/z within `tolerance` and one
/// mobility, over one elution (overlapping by more than kMostOverlap of the shorter one).
bool sideBySide(Piece const& a, Piece const& b, double tolerance) {
  if (!(std::abs(a.mz - b.mz) <= tolerance) || !sameMobility(a, b)) return false;
  double const overlap = std::min(a.end, b.end) - std::max(a.begin, b.begin);
  double const shorter = std::min(a.end - a.begin, b.end - b.begin);
  return overlap > kMostOverlap * std::max(shorter, 0.0);
}

/// Whether the clusters `a` and `b`, both with a mobility axis, are the two halves of one
/// ion's peak that the ion-mobility clustering cut in m/z (side by side). LC-MS traces are not
/// cut so.
bool halvesOfOnePeak(Piece const& a, Piece const& b, double tolerance) {
  return a.mobility && b.mobility && sideBySide(a, b, tolerance);
}

/// Whether `piece` continues the trace of `of`: the same m/z within `tolerance` and the same
/// mobility, overlapping it by at most kMostOverlap of the shorter one, and meeting [begin, end].
bool continues(Piece const& piece, Piece const& of, double tolerance, double begin, double end) {
  if (!(std::abs(piece.mz - of.mz) <= tolerance)) return false;
  if (!sameMobility(piece, of)) return false;
  double const overlap = std::min(piece.end, of.end) - std::max(piece.begin, of.begin);
  double const shorter = std::min(piece.end - piece.begin, of.end - of.begin);
  if (overlap > kMostOverlap * std::max(shorter, 0.0)) return false;
  return piece.begin <= end && piece.end >= begin;
}

class Merge {
 public:
  Merge(InputDataBase const& input, ClusterList& selection, DeisotopingParameters const& params)
      : input_(input), selection_(selection), params_(params) {
    features_.reserve(selection.size());
    for (std::size_t i = 0; i < selection.size(); ++i) {
      IsotopeClusterBase& c = *selection[i];
      // In LC-MS data a feature without a known monoisotopic cluster may still be a piece of a
      // stronger one (see monolessPartOf); ion-mobility features without one are left as they are.
      if (!c.m_monoisotopicComponent && input.hasMobility()) continue;
      Feature f;
      f.position = i;
      f.charge = c.m_charge;
      f.monoMz = c.m_monoMz;
      f.intensity = c.m_peakIntensity;
      f.mono = c.m_monoisotopicComponent.value_or(kNoCluster);
      for (SimpleIsotope const& member : c.getIsotopes()) f.members.push_back(member.id);
      std::sort(f.members.begin(), f.members.end());
      f.rtBegin = c.m_rtInterval.lower;
      f.rtEnd = c.m_rtInterval.upper;
      setMobility(f);
      features_.push_back(std::move(f));
    }
    // The intensity of the strongest feature holding each cluster, read by the LC-MS rules only
    // (heldByStronger): ion-mobility runs skip the table, which spans every cluster id.
    if (!input.hasMobility()) {
      for (Feature const& f : features_) {
        for (std::uint64_t id : f.members) {
          if (id >= strongestHolder_.size()) strongestHolder_.resize(id + 1, 0.0f);
          strongestHolder_[id] = std::max(strongestHolder_[id], f.intensity);
        }
      }
    }
    // In LC-MS data the features by their monoisotopic cluster: a feature whose monoisotopic m/z
    // its isotopes pulled off that cluster's (a near-isobar's isotope read into it) still shares
    // the cluster with the feature of that cluster.
    if (!input.hasMobility()) {
      byMono_.reserve(features_.size());
      for (std::size_t i = 0; i < features_.size(); ++i) {
        if (features_[i].mono != kNoCluster) byMono_.emplace_back(features_[i].mono, i);
        for (std::uint64_t id : features_[i].members) byMember_.emplace_back(id, i);
      }
      std::sort(byMono_.begin(), byMono_.end());
      std::sort(byMember_.begin(), byMember_.end());
    }
    order_.resize(features_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(),
              [this](std::size_t a, std::size_t b) { return features_[a].monoMz < features_[b].monoMz; });
  }

  /// The strongest feature (index into features_) that takes feature g, if any.
  std::optional<std::size_t> takerOf(std::size_t g) const {
    return strongestWhole(g, [](std::size_t) { return true; });
  }

  /// The strongest feature (index into features_) at feature g's monoisotopic m/z, stronger
  /// than g, that g is a part of and that `eligible` accepts, if any.
  template <class Eligible>
  std::optional<std::size_t> strongestWhole(std::size_t g, Eligible const& eligible) const {
    Feature const& remnant = features_[g];
    double const tolerance = params_.massToleranceAt(remnant.monoMz);
    auto const first = std::partition_point(order_.begin(), order_.end(), [&](std::size_t a) {
      return features_[a].monoMz < remnant.monoMz - tolerance;
    });
    std::optional<std::size_t> best;
    for (auto it = first; it != order_.end(); ++it) {
      Feature const& f = features_[*it];
      if (f.monoMz > remnant.monoMz + tolerance) break;
      if (*it == g || !eligible(*it) || !stronger(f, remnant) || !partOf(remnant, f)) continue;
      if (!best || stronger(f, features_[*best])) best = *it;
    }
    // A cluster is the monoisotopic cluster of one feature of a charge at most, wherever the
    // two features' monoisotopic m/z lie; nor is it that of a weaker feature whose charge divides
    // the stronger one's: read from the same monoisotopic peak at a fraction of the charge, it
    // takes every k-th isotope of the heavier ion (or scattered pieces of its lines beside them).
    if (remnant.mono == kNoCluster) return best;
    auto const same = entriesOf(byMono_, remnant.mono);
    auto const sharesCharge = [&remnant](Feature const& f) {
      return f.charge == remnant.charge || (remnant.charge != 0 && f.charge % remnant.charge == 0);
    };
    for (auto it = same.first; it != same.second; ++it) {
      Feature const& f = features_[it->second];
      if (it->second == g || !sharesCharge(f) || !eligible(it->second) || !stronger(f, remnant)) continue;
      if (!best || stronger(f, features_[*best])) best = it->second;
    }
    // Nor is a reading whose clusters besides its monoisotopic one are all a stronger feature's,
    // at any charge, while its monoisotopic cluster is a sliver within that feature's elution, or
    // one of that feature's charge read from one of its isotope clusters up with slivers beside
    // its higher isotopes: all it reads of its own is a few stray centroids.
    for (std::uint64_t const id : remnant.members) {
      auto const holding = entriesOf(byMember_, id);
      for (auto it = holding.first; it != holding.second; ++it) {
        Feature const& f = features_[it->second];
        if (it->second == g || !eligible(it->second) || !stronger(f, remnant) || !sliverReading(remnant, f)) continue;
        if (!best || stronger(f, features_[*best])) best = it->second;
      }
    }
    return best;
  }

  /// The entries of `table` (cluster id, feature), ascending, for cluster `id`.
  using ClusterTable = std::vector<std::pair<std::uint64_t, std::size_t>>;
  static std::pair<ClusterTable::const_iterator, ClusterTable::const_iterator> entriesOf(ClusterTable const& table,
                                                                                         std::uint64_t id) {
    return std::equal_range(table.begin(), table.end(), std::pair{id, std::size_t{0}},
                            [](auto const& a, auto const& b) { return a.first < b.first; });
  }

  /// Whether LC-MS feature `remnant` reads nothing of its own but slivers (at most
  /// kMostSliverShare of f's elution) within f's elution: its monoisotopic cluster such a sliver
  /// and its other clusters all f's (at any charge); or, at f's charge, its monoisotopic cluster
  /// one of f's isotope clusters and its others f's or such slivers, one at least.
  bool sliverReading(Feature const& remnant, Feature const& f) const {
    auto const isF = [&f](std::uint64_t id) { return std::binary_search(f.members.begin(), f.members.end(), id); };
    auto const sliver = [&](std::uint64_t id) {
      Piece const piece = pieceOf(input_, id);
      return piece.begin >= f.rtBegin && piece.end <= f.rtEnd &&
             piece.end - piece.begin <= kMostSliverShare * (f.rtEnd - f.rtBegin);
    };
    if (!isF(remnant.mono)) {
      return sliver(remnant.mono) && std::all_of(remnant.members.begin(), remnant.members.end(), [&](std::uint64_t id) {
               return id == remnant.mono || isF(id);
             });
    }
    // A reading of f's charge from one of f's isotope clusters up, whose clusters of its own are
    // slivers within f's elution (beside f's higher isotopes).
    bool const ownSliver = !std::all_of(remnant.members.begin(), remnant.members.end(), isF);
    if (remnant.mono == f.mono || remnant.charge != f.charge || !ownSliver) return false;
    return std::all_of(remnant.members.begin(), remnant.members.end(),
                       [&](std::uint64_t id) { return isF(id) || sliver(id); });
  }

  /// Where an assigned feature (one of the first `assigned`) is a piece of a stronger feature
  /// of its charge that is not assigned, the stronger one moves into the assigned one's place
  /// (the intervals joined; its own place left out of the selection): the precursor's feature
  /// is then the whole compound, and a cluster is the monoisotopic cluster of one feature of a
  /// charge at most. Each such stronger feature goes to the first assigned piece of it. Returns
  /// the number of features moved.
  std::size_t adoptWholes(std::size_t assigned) {
    std::vector<bool> used(features_.size(), false);
    std::vector<bool> gone(selection_.size(), false);
    std::size_t moved = 0;
    for (std::size_t a = 0; a < features_.size(); ++a) {
      Feature const& piece = features_[a];
      if (piece.position >= assigned) continue;
      std::optional<std::size_t> const best = strongestWhole(a, [&](std::size_t k) {
        return features_[k].position >= assigned && !used[k] && features_[k].charge == piece.charge;
      });
      if (!best) continue;
      used[*best] = true;
      std::shared_ptr<IsotopeClusterBase>& slot = selection_[piece.position];
      std::shared_ptr<IsotopeClusterBase>& whole = selection_[features_[*best].position];
      whole->m_rtInterval.lower = std::min(whole->m_rtInterval.lower, slot->m_rtInterval.lower);
      whole->m_rtInterval.upper = std::max(whole->m_rtInterval.upper, slot->m_rtInterval.upper);
      whole->m_mzInterval.lower = std::min(whole->m_mzInterval.lower, slot->m_mzInterval.lower);
      whole->m_mzInterval.upper = std::max(whole->m_mzInterval.upper, slot->m_mzInterval.upper);
      slot = std::move(whole);
      gone[features_[*best].position] = true;
      ++moved;
    }
    drop(gone);
    return moved;
  }

  /// Merges every taken feature into its taker; an assigned feature (see holders) is taken only
  /// by a stronger assigned feature that each of its precursors holds too, and leaves
  /// `assignments` (the later positions renumbered). Returns the number of features merged and
  /// lowers `assigned` by the assigned ones among them.
  std::size_t run(std::size_t& assigned, PrecursorMap* assignments) {
    std::vector<std::vector<std::uint64_t>> const holders = holdersOf(assigned, assignments);
    std::vector<std::optional<std::size_t>> taker(features_.size());
    for (std::size_t g = 0; g < features_.size(); ++g) {
      std::size_t const position = features_[g].position;
      if (position >= assigned) {
        taker[g] = takerOf(g);
      } else if (assignments != nullptr && !input_.hasMobility()) {
        // In LC-MS data an assigned piece goes to the stronger assigned feature of its compound
        // whichever precursors hold that one: its own precursors then hold the taker (one
        // compound, one feature).
        taker[g] = strongestWhole(g, [&](std::size_t k) { return features_[k].position < assigned; });
      } else if (!holders[position].empty()) {
        std::vector<std::uint64_t> const& mine = holders[position];
        taker[g] = strongestWhole(g, [&](std::size_t k) {
          std::size_t const at = features_[k].position;
          return at < assigned && std::includes(holders[at].begin(), holders[at].end(), mine.begin(), mine.end());
        });
      }
    }
    std::vector<bool> gone(selection_.size(), false);
    std::vector<std::optional<std::size_t>> into(selection_.size());  ///< LC-MS: an assigned piece's taker
    std::size_t merged = 0;
    for (std::size_t g = 0; g < features_.size(); ++g) {
      if (!taker[g]) continue;
      // Takers are strictly stronger, so the chain ends.
      std::size_t root = *taker[g];
      while (taker[root]) root = *taker[root];
      if (!input_.hasMobility() && features_[g].position < assigned) into[features_[g].position] = features_[root].position;
      IsotopeClusterBase& into = *selection_[features_[root].position];
      IsotopeClusterBase const& from = *selection_[features_[g].position];
      into.m_rtInterval.lower = std::min(into.m_rtInterval.lower, from.m_rtInterval.lower);
      into.m_rtInterval.upper = std::max(into.m_rtInterval.upper, from.m_rtInterval.upper);
      into.m_mzInterval.lower = std::min(into.m_mzInterval.lower, from.m_mzInterval.lower);
      into.m_mzInterval.upper = std::max(into.m_mzInterval.upper, from.m_mzInterval.upper);
      gone[features_[g].position] = true;
      ++merged;
    }
    if (assignments != nullptr) renumber(*assignments, gone, into);
    assigned -= static_cast<std::size_t>(std::count(gone.begin(), gone.begin() + static_cast<std::ptrdiff_t>(assigned), true));
    drop(gone);
    return merged;
  }

 private:
  /// Per position of an assigned feature, the numbers of the precursors that hold it
  /// (ascending); all empty without `assignments`.
  static std::vector<std::vector<std::uint64_t>> holdersOf(std::size_t assigned, PrecursorMap const* assignments) {
    std::vector<std::vector<std::uint64_t>> holders(assigned);
    if (assignments == nullptr) return holders;
    for (auto const& [number, positions] : *assignments) {
      for (std::uint64_t position : positions) {
        if (position >= assigned) {
          throwLogic("in mergeContinuedFeatures: precursor " + std::to_string(number) + " holds position " +
                     std::to_string(position) + " past the assigned features");
        }
        // The map is ordered by precursor number: each list stays ascending.
        if (holders[position].empty() || holders[position].back() != number) holders[position].push_back(number);
      }
    }
    return holders;
  }

  /// Leaves the positions marked `gone` out of each precursor's list (their takers are there, or
  /// take their place where `into` names them and the list lacks them) and moves the later ones
  /// up to their places after the drop.
  static void renumber(PrecursorMap& assignments, std::vector<bool> const& gone,
                       std::vector<std::optional<std::size_t>> const& into) {
    std::vector<std::uint64_t> after(gone.size());
    std::uint64_t kept = 0;
    for (std::size_t i = 0; i < gone.size(); ++i) {
      after[i] = kept;
      if (!gone[i]) ++kept;
    }
    for (auto& [number, positions] : assignments) {
      std::size_t out = 0;
      std::vector<std::uint64_t> const before = positions;
      for (std::uint64_t position : before) {
        if (!gone[position]) {
          positions[out++] = after[position];
        } else if (into[position] && std::find(before.begin(), before.end(), *into[position]) == before.end() &&
                   std::find(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(out),
                             after[*into[position]]) == positions.begin() + static_cast<std::ptrdiff_t>(out)) {
          positions[out++] = after[*into[position]];
        }
      }
      positions.resize(out);
    }
  }

  /// More intense, or as intense and earlier in the selection.
  static bool stronger(Feature const& a, Feature const& b) {
    return a.intensity != b.intensity ? a.intensity > b.intensity : a.position < b.position;
  }

  bool splitPeak(std::uint64_t a, std::uint64_t b, double tolerance) const {
    return halvesOfOnePeak(pieceOf(input_, a), pieceOf(input_, b), tolerance);
  }

  /// The feature's mobility and the mobility interval of its most intense member, where the
  /// feature and that member have a mobility axis.
  void setMobility(Feature& f) const {
    if (!selection_[f.position]->m_mobility) return;
    PeakCluster const* strongest = nullptr;
    for (std::uint64_t id : f.members) {
      if (id >= input_.clusters.size() || input_.clusters[id] == nullptr) {
        throwLogic("in mergeContinuedFeatures: no such cluster " + std::to_string(id));
      }
      PeakCluster const& c = *input_.clusters[id];
      if (strongest == nullptr || c.getApexIntensity() > strongest->getApexIntensity()) strongest = &c;
    }
    if (strongest == nullptr || !strongest->hasMobility()) return;
    f.mobility = selection_[f.position]->m_mobility;
    f.mobilityInterval = pieceOf(*strongest).mobilityInterval;
  }

  /// A feature at f's mobility (each one's mobility inside the other's mobility interval;
  /// features without mobility always are) and
  /// - of the same charge with f's monoisotopic cluster, or with the other half of f's
  ///   monoisotopic peak (ion-mobility data) and f's clusters else;
  /// - of the same charge (LC-MS: or one dividing f's), whose monoisotopic cluster continues f's and that shares one of f's
  ///   isotope clusters (an isotope trace is one ion's: the two are pieces of one compound,
  ///   whatever their other clusters, an isotope f lacks or a weak one scattered further);
  /// - or (of any charge) whose monoisotopic cluster is f's or continues it and whose other
  ///   clusters are f's or continue one of them: every cluster of it is a piece of f's traces.
  /// In ion-mobility data the last two take only a weak piece (see kMostPieceShare). Two ions of
  /// one m/z apart in mobility may share a monoisotopic cluster that holds them both.
  bool partOf(Feature const& remnant, Feature const& f) const {
    if (remnant.mobility && f.mobility &&
        !sameMobility(Piece{0.0, 0.0, 0.0, remnant.mobility, remnant.mobilityInterval},
                      Piece{0.0, 0.0, 0.0, f.mobility, f.mobilityInterval})) {
      return false;
    }
    if (remnant.mono == kNoCluster || f.mono == kNoCluster) return monolessPartOf(remnant, f);
    if (remnant.mono == f.mono && remnant.charge == f.charge) return true;
    bool const lcms = !remnant.mobility && !f.mobility;
    // An LC-MS piece of f's charge on a monoisotopic cluster of its own.
    bool const lcmsPieceBeside = lcms && remnant.charge == f.charge && remnant.mono != f.mono;
    bool const othersAreFs = std::all_of(remnant.members.begin(), remnant.members.end(), [&](std::uint64_t id) {
      return id == remnant.mono || std::binary_search(f.members.begin(), f.members.end(), id);
    });
    if (remnant.charge == f.charge && othersAreFs && splitPeak(remnant.mono, f.mono, params_.massToleranceAt(f.monoMz))) {
      return true;
    }
    // In LC-MS data a sliver of a trace beside f's monoisotopic trace (stray centroids of one line
    // over a small part of its elution) with nothing else but f's clusters reads f's own peaks, at
    // any charge.
    // So is one of f's charge that shares an isotope cluster of f, whatever its other clusters: an
    // isotope trace is one ion's.
    if (lcms && remnant.mono != f.mono &&
        (othersAreFs || (remnant.charge == f.charge && sharesIsotope(remnant, f))) &&
        sliverBeside(pieceOf(input_, remnant.mono), pieceOf(input_, f.mono), params_.massToleranceAt(f.monoMz))) {
      return true;
    }
    // In ion-mobility data a cut-off piece of an ion's elution is its weak end; a feature of
    // comparable intensity at that m/z and mobility an elution apart is another ion.
    if (remnant.mobility && f.mobility && !(remnant.intensity <= kMostPieceShare * f.intensity)) return false;
    double const reach = kReach * (f.rtEnd - f.rtBegin);
    double begin = f.rtBegin - reach;
    double end = f.rtEnd + reach;
    // Two rules for an LC-MS piece of f's charge on a monoisotopic cluster of its own:
    // - a sliver holding nothing but f's isotope clusters (one or more) and clusters continuing
    //   them lies beside f's monoisotopic trace within kToleranceFactor tolerances: the few counts
    //   of a tailing compound's rising edge scatter, as a remnant's do;
    // - a weak line beside a stronger near-isobar loses its peaks to it where that one peaks: a
    //   piece beyond the reach, the gap between its monoisotopic trace and f's covered by the
    //   monoisotopic trace of such a neighbour, continues f all the same.
    if (lcmsPieceBeside) {
      Piece const mono = pieceOf(input_, remnant.mono);
      Piece const of = pieceOf(input_, f.mono);
      if (sharesIsotope(remnant, f) && !tally(remnant, f, begin, end, false).foreign &&
          sliverBeside(mono, of, kToleranceFactor * params_.massToleranceAt(f.monoMz))) {
        return true;
      }
      if (!(mono.begin <= end && mono.end >= begin) && shadowedGap(remnant, f, mono, of)) {
        begin = std::min(begin, mono.begin);
        end = std::max(end, mono.end);
      }
    }
    if (remnant.mono != f.mono &&
        !continuesMember(remnant.mono, std::span<std::uint64_t const>(&f.mono, 1), begin, end)) {
      return false;
    }
    // In LC-MS data so is a reading of it at a charge that divides f's: its isotopes land on every
    // (f.charge / charge)-th isotope of f, and its monoisotopic trace continues f's.
    bool const dividingCharge = lcms && remnant.charge > 0 && f.charge % remnant.charge == 0;
    if ((remnant.charge == f.charge || dividingCharge) && sharesIsotope(remnant, f)) return true;
    // In LC-MS data a piece of f's charge may also hold a cluster of a stronger feature beside
    // it (a near-isobar's isotope trace read into the piece), as long as another of its isotope
    // clusters continues one of f's; and a piece two or more of whose isotope clusters continue
    // f's may hold as many others that do not (a weak isotope f lacks, or one that scattered
    // further).
    Tally const t = tally(remnant, f, begin, end, lcms && remnant.charge == f.charge);
    if (t.foreign) return false;
    return accepted(t);
  }

  /// An LC-MS feature `remnant` without a known monoisotopic cluster (its weak monoisotopic peak
  /// found none) is a piece of f, a feature of its charge at its monoisotopic m/z, where its
  /// clusters are f's isotope clusters or continue them by the rules of an LC-MS piece (see
  /// accepted): the isotope traces of one compound cut in retention time, or read twice. A
  /// feature with a known monoisotopic cluster is no piece of one without.
  bool monolessPartOf(Feature const& remnant, Feature const& f) const {
    if (remnant.mono != kNoCluster || remnant.charge != f.charge || remnant.mobility || f.mobility) return false;
    double const reach = kReach * (f.rtEnd - f.rtBegin);
    Tally const t = tally(remnant, f, f.rtBegin - reach, f.rtEnd + reach, true);
    return t.shared + t.continued > 0 && accepted(t);
  }

  /// A piece's clusters besides its monoisotopic one, read against feature f's.
  struct Tally {
    std::size_t shared = 0;     ///< f's own
    std::size_t continued = 0;  ///< continuing one of f's
    std::size_t borrowed = 0;   ///< a stronger feature's, or a sliver beside one of f's isotope traces
    std::size_t other = 0;      ///< none of these
    bool foreign = false;       ///< a cluster neither f's nor continuing f's where only those may be
  };

  /// The tally of remnant's clusters against f's, the continuing ones meeting [begin, end]. Where
  /// it may hold borrowed and other clusters (`othersAllowed`: an LC-MS piece of f's charge) they
  /// are counted; else the first such cluster sets `foreign` and ends the tally.
  Tally tally(Feature const& remnant, Feature const& f, double begin, double end, bool othersAllowed) const {
    Tally t;
    for (std::uint64_t id : remnant.members) {
      if (id == remnant.mono) continue;
      if (std::binary_search(f.members.begin(), f.members.end(), id)) {
        ++t.shared;
      } else if (continuesMember(id, f.members, begin, end)) {
        ++t.continued;
      } else if (!othersAllowed) {
        t.foreign = true;
        return t;
      } else if (heldByStronger(id, remnant) || besideMember(id, f)) {
        ++t.borrowed;
      } else {
        ++t.other;
      }
    }
    return t;
  }

  /// Whether an LC-MS piece with tally `t` is a piece of f: it may hold a cluster of a stronger
  /// feature beside it (a near-isobar's isotope trace read into the piece) as long as another of
  /// its clusters continues one of f's; and one kLeastContinuedIsotopes or more of whose clusters
  /// continue f's may hold as many others that do not (a weak isotope f lacks, or one that
  /// scattered further).
  static bool accepted(Tally const& t) {
    if (t.other > 0 && !(t.continued >= kLeastContinuedIsotopes && t.other <= t.continued)) return false;
    return (t.borrowed == 0 && t.other == 0) || t.continued > 0;
  }

  /// Whether cluster `id` continues one of the clusters `of` (see continues), meeting [begin, end].
  bool continuesMember(std::uint64_t id, std::span<std::uint64_t const> of, double begin, double end) const {
    Piece const piece = pieceOf(input_, id);
    return std::any_of(of.begin(), of.end(), [&](std::uint64_t member) {
      Piece const trace = pieceOf(input_, member);
      return continues(piece, trace, kToleranceFactor * params_.massToleranceAt(trace.mz), begin, end);
    });
  }

  /// Whether the retention-time gap between the monoisotopic traces `mono` (of `remnant`) and
  /// `of` (of f) is covered by the monoisotopic trace of a feature of f's charge more intense than
  /// f, at f's monoisotopic m/z within kToleranceFactor deisotoping tolerances (a near-isobar
  /// whose line took the weak one's peaks there).
  bool shadowedGap(Feature const& remnant, Feature const& f, Piece const& mono, Piece const& of) const {
    double const gapBegin = mono.end < of.begin ? mono.end : of.end;
    double const gapEnd = mono.end < of.begin ? of.begin : mono.begin;
    if (!(gapBegin < gapEnd)) return false;
    // Either piece's m/z is a scattered reading of the weak line: the neighbour lies near their mean.
    double const mz = 0.5 * (mono.mz + of.mz);
    double const tolerance = kToleranceFactor * params_.massToleranceAt(mz);
    auto const first = std::partition_point(order_.begin(), order_.end(), [&](std::size_t a) {
      return features_[a].monoMz < mz - tolerance;
    });
    for (auto it = first; it != order_.end() && features_[*it].monoMz <= mz + tolerance; ++it) {
      Feature const& g = features_[*it];
      if (g.position == f.position || g.position == remnant.position || g.charge != f.charge || g.mono == kNoCluster ||
          !stronger(g, f)) {
        continue;
      }
      Piece const trace = pieceOf(input_, g.mono);
      if (trace.begin <= gapBegin && trace.end >= gapEnd) return true;
    }
    return false;
  }

  /// Whether `sliver` lies beside `trace` (side by side within `tolerance`) over at most
  /// kMostSliverShare of its elution.
  static bool sliverBeside(Piece const& sliver, Piece const& trace, double tolerance) {
    return sliver.end - sliver.begin <= kMostSliverShare * (trace.end - trace.begin) &&
           sideBySide(sliver, trace, tolerance);
  }

  /// Whether cluster `id` is a sliver beside one of f's isotope traces, at its m/z within
  /// kToleranceFactor tolerances (the few counts of a piece's weak isotope scatter; and where f's
  /// trace holds a near-isobar's line too, the piece's own line runs beside it).
  bool besideMember(std::uint64_t id, Feature const& f) const {
    Piece const sliver = pieceOf(input_, id);
    return std::any_of(f.members.begin(), f.members.end(), [&](std::uint64_t member) {
      if (member == f.mono) return false;
      Piece const trace = pieceOf(input_, member);
      return sliverBeside(sliver, trace, kToleranceFactor * params_.massToleranceAt(trace.mz));
    });
  }

  /// Whether cluster `id` is a member of a feature more intense than `remnant`.
  bool heldByStronger(std::uint64_t id, Feature const& remnant) const {
    return id < strongestHolder_.size() && strongestHolder_[id] > remnant.intensity;
  }

  /// Whether a cluster other than the monoisotopic ones is a member of both features.
  static bool sharesIsotope(Feature const& a, Feature const& b) {
    return std::any_of(a.members.begin(), a.members.end(), [&](std::uint64_t id) {
      return id != a.mono && id != b.mono && std::binary_search(b.members.begin(), b.members.end(), id);
    });
  }

  /// Leaves the entries marked `gone` out of the selection, the others in their order.
  void drop(std::vector<bool> const& gone) {
    if (std::find(gone.begin(), gone.end(), true) == gone.end()) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < selection_.size(); ++i) {
      if (!gone[i]) selection_[kept++] = std::move(selection_[i]);
    }
    selection_.resize(kept);
  }

  InputDataBase const& input_;
  ClusterList& selection_;
  DeisotopingParameters const& params_;
  std::vector<Feature> features_;
  std::vector<float> strongestHolder_;  ///< by cluster id: the intensity of its strongest feature (0: none)
  std::vector<std::pair<std::uint64_t, std::size_t>> byMono_;  ///< LC-MS: (monoisotopic cluster, feature), ascending
  std::vector<std::pair<std::uint64_t, std::size_t>> byMember_;  ///< LC-MS: (member cluster, feature), ascending
  std::vector<std::size_t> order_;  ///< features_ by monoisotopic m/z (charges mixed: a remnant may be read at another charge)
};

}  // namespace

std::size_t mergeContinuedFeatures(InputDataBase const& input, ClusterList& selection, std::size_t assigned,
                                   DeisotopingParameters const& params, PrecursorMap* assignments) {
  for (auto const& c : selection) {
    if (!c) throwLogic("in mergeContinuedFeatures: empty selection entry");
  }
  if (assigned > selection.size()) throwLogic("in mergeContinuedFeatures: more assigned features than selected");
  std::size_t const merged = Merge(input, selection, params).run(assigned, assignments);
  return merged + Merge(input, selection, params).adoptWholes(assigned);
}

}  // namespace qarn::algorithm::cluster_deisotoping
