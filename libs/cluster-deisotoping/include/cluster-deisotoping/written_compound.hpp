#pragma once

#include <cluster-deisotoping/geometry.hpp>

#include <cstdint>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

class InputDataBase;

/// A compound already written to the isotope-cluster tree, as the small-molecule searches judge a
/// new seed against it: its charge, its retention-time interval and its member isotopes with the
/// intensity each holds and the intensity its scaled pattern expects there.
struct WrittenCompound {
  struct Member {
    std::uint64_t id = 0;
    float observed = 0.0f;
    float expected = 0.0f;
  };
  std::int32_t charge = 0;
  ClosedInterval<float> rt;
  std::vector<Member> members;
};

/// Whether input cluster `seed` is taken for a part of `written` and so is no seed of another
/// compound:
/// - it is a member of the compound whose intensity the compound's pattern explains: what the
///   pattern does not explain is less than half of what the member holds;
/// - or it lies at another member's m/z, its apex inside the compound's retention-time interval,
///   and is no more intense than that member: a piece of the member's elution that the clustering
///   split off;
/// - or it lies one to four isotope steps (at the compound's charge) above the nearest member
///   below it, that member being the compound's most intense one or one above it, its apex inside
///   the compound's retention-time interval, and it is no more intense than the compound's most
///   intense member (past the highest member: than the brighter of the two highest members): an
///   upper isotope of the envelope (a member or a position the reading bridged) whose measured
///   share strays from the pattern found for it, or the envelope of a chlorine or bromine compound
///   going on past the six peaks of its pattern row, with strong peaks every second step but
///   falling off past its largest peak. (A weaker compound that starts there and elutes with it is
///   lost: the price of not writing every such envelope twice.) A cluster brighter than the
///   member at its isotope position (beside it, not a piece of it) is never part: that position
///   is taken.
bool seedPartOfWritten(InputDataBase const& input, std::uint64_t seed, WrittenCompound const& written,
                       double massTolerance);

/// The part of m/z space around cluster `seed`'s box in which a member of a compound it could be
/// a part of lies: its box widened downwards by four isotope steps at charge 1 (the member below
/// a tail or upper isotope) and upwards by the mass tolerance (the member of which it is a piece).
Box3D tailSearchBox(InputDataBase const& input, std::uint64_t seed, double massTolerance);

}  // namespace qarn::algorithm::cluster_deisotoping
