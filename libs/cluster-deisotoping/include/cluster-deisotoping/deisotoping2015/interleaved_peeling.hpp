#pragma once

#include <cluster-deisotoping/deisotoping2015/component_data.hpp>
#include <cluster-deisotoping/deisotoping2015/match.hpp>

#include <optional>

// A charge z envelope and a charge 2z envelope whose peaks interleave share every second peak of
// the 2z series, and those peaks hold the intensity of both ions. Matched as it is, the 2z
// pattern sees these peaks far too strong and is rejected, or a reading that mixes both ions wins.
// The search therefore also matches the charge-2z grid of a seed with the intensity that the
// seed's charge-z match explains taken out of it; and, for a seed at the monoisotopic peak of the
// charge-z ion, the charge-z grid without what a charge-2z match above the seed explains, and for
// a seed at the monoisotopic peak of the charge-2z ion, the charge-2z grid without what a charge-z
// match just below the seed explains (a light charge-z ion may show only two isotopes: a sound
// reading of them is taken out too). A good charge-2z reading that starts at the charge-z ion's
// first peak and takes the 2z ion's peaks with it gives way to the two ions.
namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// The largest scale of `match`'s pattern that no essential member exceeds: the smallest ratio of
/// member intensity to pattern intensity over the essential member positions. A peak that also
/// holds another ion's intensity has a larger ratio, so that it does not inflate the scale. None
/// without an essential member of positive pattern and intensity.
std::optional<double> explainedScale(Match& match);

/// `grid` with the intensity that `match` explains at its members (scale × pattern) taken out of
/// the components of the same input clusters; a component left with nothing is removed, and each
/// position keeps its components most intense first. A component whose cluster correlates with
/// `match`'s ion (its member there correlates) counts as correlating: its elution is mostly that
/// ion's, not a sign against the rest. None when the seed (the middle position) would lose its
/// component or when `match` has no scale (explainedScale).
std::optional<ComponentGrid> withoutExplained(ComponentGrid const& grid, Match& match);

/// `grid` with each cluster that `other` holds given the share of its intensity that the ion of
/// `reading` carries when both patterns are fitted jointly: one least-squares fit of the two
/// scales over every cluster either match holds (a cluster held by both counts once, with the two
/// patterns added there), on the intensity the clusters hold (heldIntensity). `reading` is a
/// placement on a grid of `grid`'s geometry; its pattern counts on its members and on a cluster
/// of `other` at a position where it has no component (taking `other`'s share out by its smallest
/// ratio emptied it). A shared cluster keeps `reading`'s part of the two fitted patterns there;
/// one that only `other` holds keeps what `other`'s fitted pattern leaves. Components are otherwise treated as in
/// withoutExplained (a component left with nothing is removed, correlation with `other`'s ion
/// carried over, most intense first). Unlike the smallest ratio of explainedScale, the fit spreads
/// the deviation of single isotopes from the predicted pattern over both ions instead of leaving
/// it at one shared peak. None when either fitted scale is not positive, when the two patterns
/// cannot be told apart, or when the seed (the middle position) would lose its component.
std::optional<ComponentGrid> jointlyShared(ComponentGrid const& grid, Match& other, Match& reading);

/// `grid` centred on its first position above the middle (the seed): every position moves one
/// down, the positions at and below the old middle are emptied and the top one is added empty,
/// so that a match of the result starts at or above that position and never holds the seed.
/// None when that position is empty.
std::optional<ComponentGrid> aboveTheSeed(ComponentGrid const& grid);

/// `grid` with every position below the middle (the seed) emptied, so that a match of the result
/// starts at the seed or above it. None when the seed's position is empty.
std::optional<ComponentGrid> fromTheSeed(ComponentGrid const& grid);

/// The charge-z grid read off a charge-2z `grid` around its position just below the middle (the
/// seed): every second position of `grid`, centred on that one, with `side` positions on each
/// side (positions beyond `grid` empty). None when that position is empty.
std::optional<ComponentGrid> halfStepBelowTheSeed(ComponentGrid const& grid, std::size_t side);

/// The charge-z grid read off a charge-2z `grid` around its position `centre`: every second
/// position of `grid`, centred on that one, with `side` positions on each side (positions beyond
/// `grid` empty). None when `centre` lies outside `grid` or is empty.
std::optional<ComponentGrid> halfStepSeries(ComponentGrid const& grid, std::size_t centre, std::size_t side);

/// `grid` moved so that its position `centre` becomes the middle one (positions moved in from
/// beyond `grid` empty). None when `centre` lies outside `grid` or is empty.
std::optional<ComponentGrid> centredOn(ComponentGrid const& grid, std::size_t centre);

/// Whether `match`, a reading of the other ion of an interleaved pair made with the minimum count
/// of an enforced seed, explains that ion soundly although it has too few isotopes for a good
/// match (a light ion whose third peak is lost in the noise): its pattern starts at the middle of
/// its grid (the other ion's first peak), at least `minNumClusters_enforce` essential positions
/// are present, every member correlates with that first peak and its pattern error is at most
/// `maxIsotopePatternError`. Only the share it explains at the shared peaks is taken from such a
/// reading; it never becomes a feature itself.
bool soundShortReading(Match& match);

/// Whether the monoisotopic position of `match` is a member that `other` does not hold: the peak
/// that only `match`'s own ion carries (the own-member rule of the overlap of such readings).
bool holdsOwnMonoisotopic(Match& match, Match& other);

/// The members of `match` whose input cluster `other` does not hold.
std::size_t ownMemberCount(Match& match, Match& other);

/// Whether every member of `reading` is a member of `first` or of `second`.
bool membersHeldByEither(Match& reading, Match& first, Match& second);

/// Whether the good charge-2z reading `mixed` mixes a charge-z ion `low` that starts at its first
/// peak with a charge-2z ion `high` matched without `low`'s share from its second peak: `high` is
/// a good match that starts at its grid's middle (`high`'s first peak), that first peak is not
/// `low`'s, its pattern error is smaller than `mixed`'s, and `low` and `high` hold every member
/// of `mixed`.
bool mixesTwoIons(Match& mixed, Match& low, Match& high);

/// Whether a position of `grid` holds an input cluster that is not a member of `match`.
bool holdsOthers(ComponentGrid const& grid, Match& match);

/// Whether the members of `match` that `other` does not hold carry more than 1 -
/// `maxClusterOverlap` of `match`'s pattern on its members: an isotope pattern of their own, not
/// a repetition of `other`'s peaks.
bool holdsOwnPattern(Match& match, Match& other);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
