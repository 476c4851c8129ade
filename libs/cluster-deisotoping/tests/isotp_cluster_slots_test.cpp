// The clusters of an isotope-cluster tree by id: dense ids in the list, far ones in the map, and
// an id stored far that the list has grown past since.
#include <cluster-deisotoping/isotp_cluster_slots.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// An isotope cluster with nothing but its id.
class IdCluster : public IsotopeClusterBase {
public:
  explicit IdCluster(std::uint64_t id) { m_id = id; }
  void print(std::shared_ptr<InputDataBase const> const&, std::ostream&, int) override {}
  PeakCluster const* getMaxIsotope(std::shared_ptr<InputDataBase const> const&) const override { return nullptr; }
  std::vector<SimpleIsotope> getIsotopes() override { return {}; }
  bool betterThan(IsotopeClusterBase const&, DeisotopingParameters const&, std::ostream*, int) override { return false; }
  void computeOverlap(IsotopeClusterBase const&, double& first, double& second) override { first = second = 0.0; }
};

std::shared_ptr<IsotopeClusterBase> cluster(std::uint64_t id) { return std::make_shared<IdCluster>(id); }

TEST(IsotpClusterSlots, EveryIdFindsItsOwnClusterUntilTakenWhereverItIsKept) {
  constexpr std::uint64_t far = IsotpClusterSlots::kDenseSlack * 8;
  struct Case {
    char const* name;
    std::vector<std::uint64_t> ids;
  };
  for (Case const& c : {Case{"dense from 0", {0, 1, 2, 3, 4}},
                        Case{"dense out of order", {7, 3, 0, 5}},
                        Case{"far ones beside dense ones", {0, far, 1, 5 * far, 2}},
                        Case{"the largest id", {UINT64_MAX, 0}}}) {
    IsotpClusterSlots slots;
    std::vector<std::shared_ptr<IsotopeClusterBase>> stored;
    for (std::uint64_t const id : c.ids) {
      ASSERT_FALSE(slots.contains(id)) << c.name << ", id " << id;
      stored.push_back(cluster(id));
      slots.add(id, stored.back());
    }
    EXPECT_EQ(slots.size(), stored.size()) << c.name;
    for (auto const& s : stored) {
      auto const* found = slots.find(s->m_id);
      ASSERT_NE(found, nullptr) << c.name << ", id " << s->m_id;
      EXPECT_EQ(found->get(), s.get()) << c.name << ", id " << s->m_id;
    }
    for (auto const& s : stored) {
      EXPECT_EQ(slots.take(s->m_id), s) << c.name << ", id " << s->m_id;
      EXPECT_FALSE(slots.contains(s->m_id)) << c.name << ", id " << s->m_id;
      EXPECT_EQ(slots.take(s->m_id), nullptr) << c.name << ", taken twice, id " << s->m_id;
    }
    EXPECT_EQ(slots.size(), 0u) << c.name;
    // A taken id may come back.
    slots.add(c.ids.front(), stored.front());
    EXPECT_EQ(slots.take(c.ids.front()), stored.front()) << c.name;
  }
}

TEST(IsotpClusterSlots, AFarIdStaysFoundOnceTheListGrowsPastIt) {
  // Stored while the list is short (beyond four times the count plus the slack), then the list
  // grows past it with the dense ids of a search.
  std::uint64_t const far = IsotpClusterSlots::kDenseSlack + 1000;
  IsotpClusterSlots slots;
  auto const early = cluster(far);
  slots.add(far, early);
  for (std::uint64_t id = 0; id < 2000; ++id) slots.add(id, cluster(id));
  slots.add(far + 5000, cluster(far + 5000));
  ASSERT_NE(slots.find(far), nullptr);
  EXPECT_EQ(slots.find(far)->get(), early.get());
  EXPECT_EQ(slots.take(far), early);
  EXPECT_FALSE(slots.contains(far));
  EXPECT_EQ(slots.size(), 2001u);
}

TEST(IsotpClusterSlots, AnIdNeverStoredIsNotFound) {
  IsotpClusterSlots slots;
  EXPECT_EQ(slots.find(0), nullptr);
  slots.add(2, cluster(2));
  slots.add(IsotpClusterSlots::kDenseSlack * 10, cluster(IsotpClusterSlots::kDenseSlack * 10));
  for (std::uint64_t const id : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{3}, IsotpClusterSlots::kDenseSlack * 10 + 1})
    EXPECT_FALSE(slots.contains(id)) << id;
  EXPECT_EQ(slots.take(1), nullptr);
  EXPECT_EQ(slots.size(), 2u);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
