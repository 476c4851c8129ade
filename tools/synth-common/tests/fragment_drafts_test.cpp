#include <synthcommon/fragment_drafts.hpp>

#include <gtest/gtest.h>

namespace {

synthcommon::FeatureTruth precursorOf(double neutralMass, int charge) {
  synthcommon::FeatureTruth f;
  f.neutralMass = neutralMass;
  f.charge = charge;
  return f;
}

TEST(SynthCommonFragmentDrafts, DropsFragmentsOutsideTheRangeWithoutChangingTheOthers) {
  const synthcommon::FeatureTruth precursor = precursorOf(2400.0, 3);
  const synthcommon::FragmentLimits wide{40, 120.0, 1, 50.0, 5000.0};
  synthcommon::FragmentLimits narrow = wide;
  narrow.mzLow = 600.0;
  narrow.mzHigh = 1400.0;
  synthcommon::Rng a(11);
  synthcommon::Rng b(11);
  const synthcommon::FragmentDrafts all = synthcommon::draftFragments(a, precursor, 7, wide);
  const synthcommon::FragmentDrafts kept = synthcommon::draftFragments(b, precursor, 7, narrow);
  ASSERT_EQ(all.fragments.size(), 40u);
  ASSERT_LT(kept.fragments.size(), all.fragments.size());
  ASSERT_GT(kept.fragments.size(), 0u);
  EXPECT_EQ(a.next(), b.next());  // the same draws were made

  std::size_t next = 0;
  bool doubleCharged = false;
  for (std::size_t i = 0; i < all.fragments.size(); ++i) {
    const synthcommon::FragmentTruth& f = all.fragments[i];
    EXPECT_EQ(f.precursor, 7u);
    EXPECT_GE(f.neutralMass, 0.12 * 2400.0);
    EXPECT_LT(f.neutralMass, 2400.0 - 40.0);
    EXPECT_TRUE(f.charge == 1 || (f.charge == 2 && f.neutralMass > 700.0));
    doubleCharged = doubleCharged || f.charge == 2;
    EXPECT_GE(all.weights[i], 0.05);
    EXPECT_LE(all.weights[i], 1.0);
    if (f.monoisotopicMz >= narrow.mzLow && f.isotopes.mz.back() <= narrow.mzHigh) {
      ASSERT_LT(next, kept.fragments.size());
      EXPECT_EQ(kept.fragments[next].neutralMass, f.neutralMass);
      EXPECT_EQ(kept.weights[next], all.weights[i]);
      ++next;
    }
  }
  EXPECT_EQ(next, kept.fragments.size());
  EXPECT_TRUE(doubleCharged);
}

TEST(SynthCommonFragmentDrafts, SinglyChargedOrTooLightPrecursors) {
  synthcommon::Rng rng(3);
  const synthcommon::FragmentDrafts single =
      synthcommon::draftFragments(rng, precursorOf(2400.0, 1), 1, {30, 60.0, -1, 0.0, 1e4});
  EXPECT_EQ(single.fragments.size(), 30u);
  for (const auto& f : single.fragments) {
    EXPECT_EQ(f.charge, 1);
    EXPECT_LT(f.monoisotopicMz, f.neutralMass);  // negative ions lose a proton
  }
  // No room between the lightest fragment and the precursor less 40 Da: nothing drawn.
  const synthcommon::FragmentDrafts none =
      synthcommon::draftFragments(rng, precursorOf(150.0, 2), 1, {5, 120.0, 1, 0.0, 1e4});
  EXPECT_TRUE(none.fragments.empty());
  EXPECT_EQ(none.weightSum(), 0.0);
}

}  // namespace
