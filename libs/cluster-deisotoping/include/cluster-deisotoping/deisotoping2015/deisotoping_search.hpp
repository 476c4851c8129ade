#pragma once

#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>
#include <cluster-deisotoping/deisotoping2015/component_grid.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/deisotoping2015/match_patterns.hpp>
#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/pattern_source.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

/// The seed-by-seed search of the 2015 deisotoping: its state for one call and its passes (the
/// seed's own charges, the readings of a second ion beside it, interleaved envelopes). The entry
/// `deisotoping` drives it over the seeds.
namespace qarn::algorithm::cluster_deisotoping::deisotoping2015::detail {

/// Positions of the grid that hold at least one component.
std::int32_t filledPositions(ComponentGrid const& grid);

/// The component grids of a seed's charges and whether each charge's pass matched its grid.
struct SeedGrids {
  std::vector<ComponentGrid> grids;
  std::vector<bool> matched;
};

/// Everything one call holds.
struct Search {
  std::shared_ptr<InputDataBase const> input;
  IsotpClusterTreeBase& tree;
  std::shared_ptr<DeisotopingParameters const> params;
  std::shared_ptr<PatternSource> source;
  float reference = 0.0f;
  std::uint64_t created = 0;

  void seed(std::uint64_t n, std::ostringstream& trace, qarn::logging::Logger& logger);
  /// The candidates of seed `n` (its surviving clusters, one per charge at most, not yet offered
  /// to the tree); `created` counts every cluster made.
  void candidatesOf(std::uint64_t n, IsotopeClusterList& candidates, std::ostringstream& trace);
  /// Offers a seed's candidates to the tree.
  void offer(IsotopeClusterList const& candidates, std::ostringstream& trace);
  /// The seed's LC-MS reading once more where its charge pass found none in `grid`: the traces
  /// that did not correlate with the seed are taken to where they correlate with it once the
  /// samples of both traces merged with a near-isobar's lines are left out
  /// (utils::withoutMergedSamples; the seed's own trace must hold such samples). A near-isobar a
  /// peak width or less beside a compound merges with its lines in some spectra, different ones
  /// for each line, and the spikes alone fail the correlation of the compound's traces. A good
  /// reading or none.
  std::optional<Match> mergedFreeReading(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint,
                                         std::int32_t z, std::int32_t required, ComponentGrid const& grid) const;
  /// One charge pass; returns the cluster it made (whether the list kept it or not) and leaves in
  /// `grid` (whatever it held, its buffers reused) the grid it found; `matched` tells whether the
  /// pass matched it (false when it ended before).
  std::shared_ptr<IsotopeCluster> chargePass(std::uint64_t n, PeakCluster const& seedCluster,
                                             Point4D const& seedPoint, bool saturated, bool traced, std::int32_t z,
                                             IsotopeClusterList& candidates, std::ostringstream& trace,
                                             ComponentGrid& grid, bool& matched);
  /// The charge-2z pass once more, on `grid` with what the seed's charge-z cluster `lower`
  /// explains taken out: a good match whose own members carry a pattern of their own joins the
  /// list, and `lower` is offered again when it had lost its place there.
  void interleavedPass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint, bool saturated,
                       bool traced, std::int32_t z, ComponentGrid const& grid,
                       std::shared_ptr<IsotopeCluster> const& lower, IsotopeClusterList& candidates,
                       std::ostringstream& trace);
  /// For a seed at the monoisotopic peak of a charge-z ion whose peaks interleave with a charge-2z
  /// ion just above it: the charge-z grid `lowerGrid` once more, without what a good charge-2z
  /// match of `doubledGrid` that starts above the seed explains. A good match whose monoisotopic
  /// peak or a pattern of its own is beside that 2z match joins the list, and the seed's charge-2z
  /// reading `doubledMade`, kept only for a precursor, leaves it when the two hold all its members.
  /// Tried only when neither charge made a good match at the seed.
  void peeledLowerPass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint, bool saturated,
                       bool traced, std::int32_t z, ComponentGrid const& lowerGrid,
                       ComponentGrid const& doubledGrid, std::shared_ptr<IsotopeCluster> const& doubledMade,
                       IsotopeClusterList& candidates, std::ostringstream& trace);
  /// For a seed at the monoisotopic peak of a charge-2z ion whose peaks interleave with a charge-z
  /// ion that starts just below it: the charge-2z grid `grid` once more, without what a good
  /// charge-z match just below the seed explains. A good match whose monoisotopic peak or a pattern
  /// of its own is beside that z match joins the list. Tried only when the seed's charge-2z pass
  /// made no good match.
  void peeledUpperPass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint, bool saturated,
                       bool traced, std::int32_t z, ComponentGrid const& grid, IsotopeClusterList& candidates,
                       std::ostringstream& trace);
  /// Ion-mobility data: for a seed whose charge-z pass made no good reading while the strongest
  /// line one charge-z step below it, where its ion's monoisotopic peak would lie, does not follow
  /// the seed's elution: that line read as an isotope of an ion of another charge of `charges` (a
  /// good reading of the line's own grid, judged by correlation with the line, that does not hold
  /// the seed), and the seed's grid `grid` matched again without what that ion explains, by its
  /// smallest ratio and, where that fails, with the shared clusters split by a joint fit of both
  /// patterns (jointlyShared). A good match joins the list when it starts on the shared line,
  /// has a pattern of its own beside the other ion (holdsOwnPattern) and leaves that ion its own
  /// first peak. Two ions whose isotope lines fall within the mass tolerance of each other make
  /// one cluster there, whose share of the stronger ion spoils the weaker one's pattern.
  void sharedLowerLinePass(std::uint64_t n, PeakCluster const& seedCluster, Point4D const& seedPoint,
                           bool saturated, bool traced, std::int32_t z, ComponentGrid const& grid,
                           std::vector<std::int32_t> const& charges, IsotopeClusterList& candidates,
                           std::ostringstream& trace);
  /// A good charge-2z reading `doubled` of the seed's grid `grid` that starts at the first peak of
  /// a charge-z ion whose peaks interleave with a 2z ion one 2z step above: it mixes the two ions
  /// when a sound charge-z reading from its first peak and, without what that one explains, a good
  /// 2z match from its second peak with a first peak of its own and a smaller pattern error hold
  /// all its members. Such a reading leaves the list; the seed's charge-z cluster `lower` is
  /// offered again when it had lost its place there, and the 2z ion's reading of the seed's grid
  /// without the z ion's share joins the list when it holds the seed.
  void demixPass(std::uint64_t n, Point4D const& seedPoint, bool saturated, bool traced, std::int32_t z,
                 ComponentGrid const& grid, std::int32_t required, std::shared_ptr<IsotopeCluster> const& doubled,
                 std::shared_ptr<IsotopeCluster> const& lower, IsotopeClusterList& candidates,
                 std::ostringstream& trace);
  /// Takes out of the list (and out of `made`) each LC-MS reading of the seed kept only for a
  /// precursor at a charge z whose multiple's grid holds co-eluting peaks between all its
  /// isotopes (readsEveryKthIsotope): the heavier ion read at a fraction of its charge. Without
  /// the rule such a reading, far off the pattern, stayed a feature and took the precursor.
  void dropDividedChargeReadings(std::vector<std::int32_t> const& charges,
                                 std::vector<std::shared_ptr<IsotopeCluster>>& made,
                                 std::vector<ComponentGrid> const& grids, std::vector<bool> const& matched,
                                 IsotopeClusterList& candidates, std::ostringstream& trace) const;
  /// Takes out of the list (and out of `made`) each LC-MS reading of the seed at a charge z whose
  /// multiple k*z gave no good reading of its own while the charge-kz grid, every peak taken as
  /// co-eluting, gives a good one that explains the charge-z reading and more
  /// (explainsFractionalReading): a peak between its isotopes, where a charge-z ion has none, and
  /// a better fit of the pattern over those additional peaks. The heavier ion's odd isotopes may
  /// be short pieces of traces shared with another ion that do not correlate with the seed; read
  /// at the fraction of its charge, every k-th isotope of it became a feature of its own. A true
  /// interleaved z/2z pair, whose 2z ion elutes with the z ion, gives its seeds a good reading at
  /// 2z (left to the interleaved passes), or a 2z reading that mixes the two ions and fits worse.
  /// The charge-kz reading takes the charge-z reading's place in the list: its peaks between are
  /// the heavier ion's isotopes whether or not their trace pieces correlate with the seed, by the
  /// same evidence that drops the charge-z reading.
  void replaceFractionalReadings(std::uint64_t n, Point4D const& seedPoint, bool saturated,
                                 std::vector<std::int32_t> const& charges,
                                 std::vector<std::shared_ptr<IsotopeCluster>>& made,
                                 std::vector<ComponentGrid> const& grids, std::vector<bool> const& matched,
                                 std::int32_t required, IsotopeClusterList& candidates, std::ostringstream& trace);
  /// Marks each component of `grid` by its correlation with the cluster at its middle position;
  /// with `keepMarked`, a component marked as correlating already stays so.
  void correlateWithMiddle(ComponentGrid& grid, bool keepMarked = false) const;
  /// The good match of charge `z` on `grid`, its components judged by their correlation with the
  /// cluster at the middle position. The correlations are computed only when the grid holds a good
  /// match with every component taken as correlating (they can only take matches away). With
  /// `keepMarked`, a component that comes marked as correlating counts so whatever its
  /// correlation with the middle (a peeled grid's shared clusters, see withoutExplained).
  std::optional<Match> matchAtMiddle(ComponentGrid grid, double mz, std::int32_t z, std::int32_t required,
                                     bool keepMarked = false) const;
  /// The good match of the other ion of an interleaved pair (charge `otherZ` on `otherGrid`, its
  /// first peak at `otherMz`); where it has none, once more without what a loose reading of the
  /// seed (charge `seedZ` on `seedGrid` at `seedMz`) explains, since the shared peaks carry the
  /// seed ion's intensity too: a reading that starts at the seed first, then one that may start
  /// below it.
  std::optional<Match> otherIonMatch(ComponentGrid const& otherGrid, double otherMz, std::int32_t otherZ,
                                     ComponentGrid const& seedGrid, double seedMz, std::int32_t seedZ,
                                     std::int32_t required) const;
  /// A reading of the other ion of an interleaved pair (charge `otherZ` on `otherGrid`, its first
  /// peak at `otherMz`) with the minimum count of an enforced seed, its components judged by their
  /// correlation with that first peak; none unless it is sound (soundShortReading).
  std::optional<Match> shortOtherIonMatch(ComponentGrid otherGrid, double otherMz, std::int32_t otherZ) const;
  /// Where the reading of `peeled` (the seed's grid `grid` without what the other ion's match
  /// `other` explains) is `failed` (none, or not good): the good match of the seed's grid with
  /// the shared clusters split between the two ions by a joint fit of both patterns
  /// (jointlyShared), placed by `failed` or else by a loose reading of `peeled`. A weak ion beside
  /// a strong one loses too much at one shared peak and too little at another when the strong
  /// one's share is taken by its smallest ratio; the joint split reads it on its own share. Kept
  /// only when each of the two readings has its own first peak, and, for a charge-2z reading
  /// beside a charge-`otherZ` = z ion, one more member of its own (its third peak).
  std::optional<Match> jointReading(ComponentGrid const& grid, ComponentGrid const& peeled, Match& other,
                                    std::int32_t otherZ, std::optional<Match> failed, double mz, std::int32_t z,
                                    std::int32_t required) const;
  /// The seed's charge-z grid without what the other ion's match `other` explains, matched again:
  /// a good match whose monoisotopic peak or a pattern of its own is beside `other` joins the
  /// list (addCluster; null when there is none); with `fromSeed`, only a match whose first peak is
  /// the seed. Where that match fails, the joint reading (jointReading) is tried when `joint`.
  std::shared_ptr<IsotopeCluster> addPeeledReading(std::uint64_t n, Point4D const& seedPoint, bool saturated,
                                                   bool traced, std::int32_t z, ComponentGrid const& grid,
                                                   Match& other, std::int32_t otherZ, double otherMz,
                                                   std::int32_t required, IsotopeClusterList& candidates,
                                                   std::ostringstream& trace, bool fromSeed = false,
                                                   bool joint = true);
  /// Makes the isotope cluster of `best` and offers it to the seed's list.
  std::shared_ptr<IsotopeCluster> addCluster(std::uint64_t n, Point4D const& seedPoint, bool saturated, Match best,
                                             std::int32_t z, std::optional<std::uint64_t> traceId,
                                             IsotopeClusterList& candidates, std::ostringstream& trace);
};

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015::detail
