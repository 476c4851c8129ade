#include <calibration-core/utilities/remembered_cast.hpp>

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <tuple>
#include <utility>
#include <vector>

namespace {

using qarn::calibration::rememberedCast;
using qarn::calibration::rememberedPointerCast;

// A hierarchy with what makes dynamic_cast depend on more than the static types: virtual bases
// (the calibration types' shape), a base present twice (the result depends on the subobject cast
// from) and cross casts.
struct Root {
  virtual ~Root() = default;
  int root = 0;
};
struct Left : virtual Root {
  int left = 1;
};
struct Right : virtual Root {
  int right = 2;
};
struct Both : Left, Right {
  int both = 3;
};
struct Unrelated {
  virtual ~Unrelated() = default;
};

struct Base {
  virtual ~Base() = default;
  int base = 4;
};
struct Twice : Base {
  int twice = 5;
};
struct FirstPath : Twice {};
struct SecondPath : Twice {};
struct Diamond : FirstPath, SecondPath {};

template <int N>
struct Numbered : Left {
  int number = N;
};

TEST(RememberedCast, GivesWhatDynamicCastGivesForEveryObjectAndSubobject) {
  Both both;
  Left left;
  Diamond diamond;
  Base* firstBase = static_cast<Twice*>(static_cast<FirstPath*>(&diamond));
  Base* secondBase = static_cast<Twice*>(static_cast<SecondPath*>(&diamond));
  ASSERT_NE(firstBase, secondBase);
  // Twice, then again once remembered: the first call searches, the second takes the outcome.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<Root*> roots = {&both, static_cast<Left*>(&both), static_cast<Right*>(&both), &left};
    for (Root* r : roots) {
      EXPECT_EQ(rememberedCast<Left*>(r), dynamic_cast<Left*>(r));
      EXPECT_EQ(rememberedCast<Right*>(r), dynamic_cast<Right*>(r));
      EXPECT_EQ(rememberedCast<Both*>(r), dynamic_cast<Both*>(r));
      EXPECT_EQ(rememberedCast<Unrelated*>(r), nullptr);
    }
    // Cross casts between the two sides of one object.
    EXPECT_EQ(rememberedCast<Right const*>(static_cast<Left const*>(&both)), static_cast<Right const*>(&both));
    EXPECT_EQ(rememberedCast<Left*>(static_cast<Right*>(&both)), static_cast<Left*>(&both));
    // The base that the object holds twice: each subobject reaches its own Twice, and both reach
    // the one SecondPath.
    EXPECT_EQ(rememberedCast<Twice*>(firstBase), static_cast<Twice*>(static_cast<FirstPath*>(&diamond)));
    EXPECT_EQ(rememberedCast<Twice*>(secondBase), static_cast<Twice*>(static_cast<SecondPath*>(&diamond)));
    EXPECT_EQ(rememberedCast<SecondPath*>(firstBase), static_cast<SecondPath*>(&diamond));
    EXPECT_EQ(rememberedCast<Diamond*>(secondBase), &diamond);
  }
  EXPECT_EQ(rememberedCast<Left*>(static_cast<Root*>(nullptr)), nullptr);
  // The members read through the result are the object's.
  EXPECT_EQ(rememberedCast<Right*>(static_cast<Left*>(&both))->right, 2);
}

template <int... N>
std::vector<std::pair<Root*, Left*>> numberedObjects(std::integer_sequence<int, N...>) {
  static std::tuple<Numbered<N>...> objects;
  return {std::pair<Root*, Left*>(&std::get<N>(objects), &std::get<N>(objects))...};
}

TEST(RememberedCast, StaysRightBeyondTheTypesItRemembers) {
  // More most-derived types than outcomes are kept, cast in turn and then again.
  const auto objects = numberedObjects(std::make_integer_sequence<int, 12>());
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& [root, left] : objects) {
      EXPECT_EQ(rememberedCast<Left*>(root), left);
      EXPECT_EQ(rememberedCast<Right*>(root), nullptr);
    }
  }
  Both both;
  EXPECT_EQ(rememberedCast<Right*>(static_cast<Root*>(&both)), static_cast<Right*>(&both));
}

TEST(RememberedCast, PointerCastSharesOwnership) {
  boost::shared_ptr<Root> owner(new Both);
  const boost::shared_ptr<Right> right = rememberedPointerCast<Right>(owner);
  ASSERT_TRUE(right);
  EXPECT_EQ(right.get(), dynamic_cast<Right*>(owner.get()));
  EXPECT_EQ(owner.use_count(), 2);
  EXPECT_FALSE(rememberedPointerCast<Unrelated>(owner));
  EXPECT_FALSE(rememberedPointerCast<Right>(boost::shared_ptr<Root>()));
}

}  // namespace
