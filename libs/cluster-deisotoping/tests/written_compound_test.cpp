// When a small-molecule cluster counts as a part of a compound already written: a member its
// pattern explains, a weaker piece of a member's trace, or a cluster above the compound's most
// intense member, one to four isotope steps past the nearest member below it, that elutes with it
// and is not brighter than its largest member (past the highest member: than the two highest);
// and when it is a compound of its own.
#include <cluster-deisotoping/written_compound.hpp>

#include "deisotoping2020_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

constexpr double kTolerance = 0.005;

/// A chlorine-like compound at charge `z` with members M, M+1, M+2 (at 1.997 / z) and M+3, apex
/// intensities 1000, 300, 700, 200 at retention time 50 (written interval 48 to 52).
struct Written {
  test::TraceInput input;
  WrittenCompound compound;
  std::int32_t z;

  explicit Written(std::int32_t charge) : z(charge) {
    compound.charge = charge;
    compound.rt = {48.0f, 52.0f};
    double const offsets[] = {0.0, 1.00336, 1.99705, 3.00041};
    float const apex[] = {1000.0f, 300.0f, 700.0f, 200.0f};
    for (int i = 0; i < 4; ++i) {
      std::uint64_t const id = input.addTrace(300.0 + offsets[i] / charge, 50.0f, apex[i]);
      compound.members.push_back({id, apex[i], apex[i]});
    }
  }
  /// The highest member's m/z plus `mass` (Da) at the compound's charge.
  std::uint64_t above(double mass, float rt = 50.0f, float intensity = 150.0f) {
    return input.addTrace(300.0 + (3.00041 + mass) / z, rt, intensity);
  }
  bool part(std::uint64_t id) const { return seedPartOfWritten(input, id, compound, kTolerance); }
};

TEST(WrittenCompound, TheMostIntenseMemberIsAPartUnlessThePatternLeavesMostOfItUnexplained) {
  struct Case {
    float observed, expected;
    bool part;
  } const cases[] = {{1000, 1000, true}, {1000, 600, true}, {1000, 510, true}, {1000, 490, false}, {1000, 0, false}};
  for (Case const& c : cases) {
    Written w(1);
    w.compound.members[0].observed = c.observed;
    w.compound.members[0].expected = c.expected;
    EXPECT_EQ(w.part(w.compound.members[0].id), c.part) << c.observed << " / " << c.expected;
  }
}

TEST(WrittenCompound, AMemberAboveTheMostIntenseOneIsAPartWhateverItsPatternUnlessItElutesElsewhere) {
  // The pattern found for an envelope may miss the shares of its upper isotopes by far.
  struct Case {
    std::size_t member;
    float observed, expected;
  } const cases[] = {{1, 300, 300}, {1, 300, 0}, {2, 700, 340}, {2, 700, 0}, {3, 200, 20}};
  for (std::int32_t const z : {1, 2}) {
    for (Case const& c : cases) {
      Written w(z);
      w.compound.members[c.member].observed = c.observed;
      w.compound.members[c.member].expected = c.expected;
      EXPECT_TRUE(w.part(w.compound.members[c.member].id)) << "z " << z << ", member " << c.member;
    }
  }
  Written w(1);
  w.compound.members[2].expected = 0;
  w.compound.rt = {51.0f, 55.0f};
  EXPECT_FALSE(w.part(w.compound.members[2].id));
}

TEST(WrittenCompound, APositionTheReadingBridgedAboveTheMostIntenseMemberIsAPart) {
  // Members M, M+1, M+2 and M+4 (at charge z): the reading stepped over M+3, whose measured peak
  // lies far above the pattern's share.
  for (std::int32_t const z : {1, 2}) {
    Written w(z);
    std::uint64_t const bridged = w.compound.members[3].id;
    w.compound.members[3].id = w.input.addTrace(300.0 + 3.9941 / z, 50.0f, 150.0f);
    EXPECT_TRUE(w.part(bridged)) << "z " << z;
  }
  // A brighter cluster there, or one below the most intense member, is a compound of its own.
  Written w(1);
  std::uint64_t const bright = w.input.addTrace(300.0 + 3.00041, 50.0f, 1001.0f);
  EXPECT_FALSE(w.part(bright));
  EXPECT_FALSE(w.part(w.input.addTrace(300.0 - 1.00336, 50.0f, 100.0f)));
}

TEST(WrittenCompound, ATailUpToFourStepsPastTheHighestMemberIsAPartAtEitherCharge) {
  struct Case {
    double mass;
    bool part;
  } const cases[] = {{0.9945, true},  {1.00336, true}, {1.997, true},  {2.0067, true}, {2.9979, true},
                     {3.9940, true},  {4.01, true},    {4.9925, false}, {0.5, false},   {1.5, false},
                     {0.96, false},   {1.04, false},   {2.05, false}};
  for (std::int32_t const z : {1, 2}) {
    for (Case const& c : cases) {
      Written w(z);
      EXPECT_EQ(w.part(w.above(c.mass)), c.part) << "z " << z << ", " << c.mass << " Da past";
    }
  }
}

TEST(WrittenCompound, ATailThatIsBrighterOrElutesElsewhereIsACompoundOfItsOwn) {
  // The bound is the brighter of the two highest members (M+2 at 700, M+3 at 200), not the most
  // intense one (M at 1000): a co-eluting compound that starts in the tail is found.
  for (std::int32_t const z : {1, 2}) {
    for (double const mass : {0.997, 1.997, 3.994}) {
      Written w(z);
      EXPECT_TRUE(w.part(w.above(mass, 50.0f, 700.0f))) << "z " << z << ", " << mass << " Da past";
      EXPECT_FALSE(w.part(w.above(mass, 50.0f, 701.0f))) << "z " << z << ", " << mass << " Da past";
    }
  }
  Written w(1);
  EXPECT_FALSE(w.part(w.above(1.997, 53.0f)));
  EXPECT_FALSE(w.part(w.above(1.997, 47.0f)));
  EXPECT_TRUE(w.part(w.above(1.997, 52.0f)));
}

TEST(WrittenCompound, AWeakerPieceOfAMembersTraceIsAPart) {
  Written w(2);
  double const memberMz = 300.0 + 1.00336 / 2;
  EXPECT_TRUE(w.part(w.input.addTrace(memberMz + 0.004, 49.0f, 20.0f)));
  EXPECT_TRUE(w.part(w.input.addTrace(memberMz, 51.0f, 300.0f)));
  EXPECT_FALSE(w.part(w.input.addTrace(memberMz, 51.0f, 301.0f)));
  EXPECT_FALSE(w.part(w.input.addTrace(memberMz + 0.006, 49.0f, 20.0f)));
  EXPECT_FALSE(w.part(w.input.addTrace(memberMz, 53.0f, 20.0f)));
  // The same at the most intense member.
  EXPECT_TRUE(w.part(w.input.addTrace(300.004, 49.0f, 20.0f)));
  EXPECT_TRUE(w.part(w.input.addTrace(300.0, 51.0f, 1000.0f)));
  EXPECT_FALSE(w.part(w.input.addTrace(300.0, 51.0f, 1001.0f)));
}

TEST(WrittenCompound, AClusterBesideAnUpperMembersPeakAndBrighterIsAnotherIonsPeak) {
  // Beside M+1 (300) or M+2 (700), an isotope step above the member below within the step's
  // scatter: brighter than the member that holds that isotope position, the cluster is another
  // ion's; weaker, it is a piece of the member whose m/z scatters past the tolerance.
  struct Case {
    double member, offset;
    float apex;
    bool part;
  } const cases[] = {{1.00336, -0.013, 301.0f, false}, {1.00336, 0.012, 301.0f, false},
                     {1.99705, -0.013, 701.0f, false}, {1.99705, 0.012, 701.0f, false},
                     {1.00336, -0.006, 20.0f, true},   {1.99705, -0.006, 20.0f, true}};
  for (std::int32_t const z : {1, 2}) {
    for (Case const& c : cases) {
      Written w(z);
      EXPECT_EQ(w.part(w.input.addTrace(300.0 + (c.member + c.offset) / z, 50.0f, c.apex)), c.part)
          << "z " << z << ", " << c.offset << " Da beside the member " << c.member << " Da up, apex " << c.apex;
    }
  }
}

TEST(WrittenCompound, ACompoundWithoutMembersOrChargeExplainsNothing) {
  Written w(1);
  std::uint64_t const tail = w.above(1.997);
  WrittenCompound empty = w.compound;
  empty.members.clear();
  EXPECT_FALSE(seedPartOfWritten(w.input, tail, empty, kTolerance));
  WrittenCompound noCharge = w.compound;
  noCharge.charge = 0;
  EXPECT_FALSE(seedPartOfWritten(w.input, w.compound.members[0].id, noCharge, kTolerance));
}

TEST(WrittenCompound, TheSearchBoxReachesFourStepsBelowTheClusterAndTheToleranceAbove) {
  Written w(1);
  Box3D const box = tailSearchBox(w.input, w.compound.members[3].id, kTolerance);
  EXPECT_LE(box.mz.lower, 303.00041 - 4 * 1.00336 - kTolerance);
  // A piece of a member whose peaks lie all above the member's.
  EXPECT_GE(box.mz.upper, 303.00041 + kTolerance);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
