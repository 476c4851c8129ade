#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/datatypes/taggable.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/datatypes/workflow_item_id.hpp>

#include <boost/mpl/vector.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

using namespace qarn::mavo;

namespace {

Taggable tagsOf(std::initializer_list<std::pair<std::string, boost::any>> entries) {
  Taggable tags;
  for (auto const& [name, value] : entries) tags.setTag(name, value);
  return tags;
}

}  // namespace

TEST(Taggable, HasAtLeastTheTagsOfComparesNamesOnly) {
  struct Case {
    Taggable self, other;
    bool expected;
  } const cases[] = {
      {tagsOf({}), tagsOf({}), true},
      {tagsOf({{"a", 1}}), tagsOf({}), true},
      {tagsOf({}), tagsOf({{"a", 1}}), false},
      {tagsOf({{"a", 1}}), tagsOf({{"a", std::string("x")}}), true},
      {tagsOf({{"a", 1}, {"b", 2}}), tagsOf({{"b", 0}, {"c", 0}}), false},
  };
  for (auto const& c : cases) EXPECT_EQ(c.self.hasAtLeastTheTagsOf(c.other), c.expected);
}

TEST(Taggable, MergeKeepsFirstValueAndAddsMissingNames) {
  Taggable first = tagsOf({{"n", 1}, {"only1", 10}});
  Taggable second = tagsOf({{"n", 2}, {"only2", 20}});
  Taggable third = tagsOf({{"n", 3}, {"only2", 30}, {"only3", 40}});
  first.mergeTags(second);
  first.mergeTags(third);
  first.mergeTags(first);
  EXPECT_EQ(boost::any_cast<int>(first.getTagAny("n")), 1);
  EXPECT_EQ(boost::any_cast<int>(first.getTagAny("only1")), 10);
  EXPECT_EQ(boost::any_cast<int>(first.getTagAny("only2")), 20);
  EXPECT_EQ(boost::any_cast<int>(first.getTagAny("only3")), 40);

  first.setTag("n", 7);
  EXPECT_EQ(boost::any_cast<int>(first.getTagAny("n")), 7);
}

// Copies share their tags until one changes them: every way of changing one copy (set, change
// in place, merge into a copy that had none or that shares the merged one's table) leaves the
// other copies as they were.
TEST(Taggable, ChangingACopyLeavesTheOthersAlone) {
  using Change = void (*)(Taggable&);
  struct Case {
    char const* what;
    Change change;
  };
  Case const cases[] = {
      {"setTag", [](Taggable& t) { t.setTag("n", 2); }},
      {"setTag of a new name", [](Taggable& t) { t.setTag("new", 2); }},
      {"change in place", [](Taggable& t) { t.getTagAny("n") = 2; }},
      {"merge of other names", [](Taggable& t) { t.mergeTags(tagsOf({{"new", 2}})); }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Taggable original = tagsOf({{"n", 1}});
    Taggable copy = original;
    Taggable assigned;
    assigned = copy;
    c.change(copy);
    for (Taggable const* untouched : {&original, &assigned}) {
      EXPECT_EQ(boost::any_cast<int>(untouched->getTagAny("n")), 1);
      EXPECT_EQ(untouched->tagListAsString(""), original.tagListAsString(""));
    }
    bool const changed = copy.tagListAsString("") != original.tagListAsString("") || boost::any_cast<int>(copy.getTagAny("n")) != 1;
    EXPECT_TRUE(changed) << "the change is lost";
  }

  // A merge into an object without tags takes the other's tags; changing either afterwards
  // leaves the other alone.
  Taggable source = tagsOf({{"n", 1}});
  Taggable merged;
  merged.mergeTags(source);
  merged.setTag("n", 5);
  source.setTag("m", 6);
  EXPECT_EQ(boost::any_cast<int>(source.getTagAny("n")), 1);
  EXPECT_EQ(boost::any_cast<int>(merged.getTagAny("n")), 5);
  EXPECT_THROW(merged.getTagAny("m"), std::out_of_range);
}

// Many threads copy one item's tags and change their own copies at once: each thread sees its
// own values and the shared original stays as it was.
TEST(Taggable, ConcurrentCopiesChangeOnlyThemselves) {
  Taggable const original = tagsOf({{"n", 0}, {"k", 1}});
  constexpr int kThreads = 8, kRounds = 2000;
  std::vector<std::thread> threads;
  std::vector<int> wrong(kThreads, 0);
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back([&, w] {
      for (int r = 0; r < kRounds; ++r) {
        Taggable copy = original;
        Taggable second = copy;
        copy.setTag("n", w * kRounds + r);
        if (boost::any_cast<int>(copy.getTagAny("n")) != w * kRounds + r) ++wrong[w];
        if (boost::any_cast<int>(second.getTagAny("n")) != 0) ++wrong[w];
        if (boost::any_cast<int>(original.getTagAny("k")) != 1) ++wrong[w];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int w = 0; w < kThreads; ++w) EXPECT_EQ(wrong[w], 0) << "thread " << w;
  EXPECT_EQ(boost::any_cast<int>(original.getTagAny("n")), 0);
}

TEST(Taggable, MissingTagNamesTheTag) {
  Taggable tags = tagsOf({{"a", 1}});
  Taggable const& constTags = tags;
  for (auto read : {+[](Taggable& t) { t.getTagAny("missing"); }, +[](Taggable& t) {
                      static_cast<Taggable const&>(t).getTagAny("missing");
                    }}) {
    try {
      read(tags);
      FAIL();
    } catch (std::out_of_range const& e) {
      EXPECT_STREQ(e.what(), "requested non-existing tag \"missing\".");
    }
  }
  EXPECT_EQ(boost::any_cast<int>(constTags.getTagAny("a")), 1);
}

TEST(Taggable, TagListInNameOrderWithTypeNames) {
  Taggable tags = tagsOf({{"zeta", std::uint64_t{1}}, {"alpha", 2.0}, {"empty", boost::any()}});
  std::string const expected = std::string("> alpha -> ") + typeid(double).name() + "\n> empty -> " + typeid(void).name() +
                               "\n> zeta -> " + typeid(std::uint64_t).name() + "\n";
  EXPECT_EQ(tags.tagListAsString("> "), expected);
  EXPECT_EQ(Taggable().tagListAsString("> "), "");
}

TEST(DummyMetaData, IgnoresWritesAndReadsEmpty) {
  DummyMetaData dummy;
  IMetaData& meta = dummy;
  meta.setTag("k", 5);
  EXPECT_TRUE(meta.getTagAny("k").empty());
  EXPECT_EQ(&meta.getTagAny("k"), &DummyMetaData().getTagAny("other"));
}

TEST(WorkflowItemId, CountsPerThreadAndDiffersBetweenThreads) {
  WorkflowItemId a;
  WorkflowItemId b;
  EXPECT_EQ(b.getSequenceNumber(), a.getSequenceNumber() + 1);
  EXPECT_EQ(a.getCreatorThread(), b.getCreatorThread());
  std::string const prefix = a.str().substr(0, a.str().find('.') + 1);
  EXPECT_EQ(prefix.substr(0, 2), "0x");
  EXPECT_EQ(b.str(), prefix + std::to_string(b.getSequenceNumber()));

  WorkflowItemId other;
  std::thread([&other] {
    WorkflowItemId first;
    WorkflowItemId second;
    EXPECT_EQ(second.getSequenceNumber(), first.getSequenceNumber() + 1);
    other = first;
  }).join();
  EXPECT_NE(other.getCreatorThread(), a.getCreatorThread());
  EXPECT_NE(other.str().substr(0, other.str().find('.')), a.str().substr(0, a.str().find('.')));
}

TEST(WorkflowItemId, NeverRepeatsAcrossManyThreads) {
  constexpr int threads = 8;
  constexpr int perThread = 2000;
  std::vector<std::vector<std::string>> texts(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&texts, t] {
      for (int i = 0; i < perThread; ++i) texts[t].push_back(WorkflowItemId().str());
    });
  }
  for (auto& w : workers) w.join();
  std::set<std::string> all;
  for (auto const& list : texts) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * perThread));
}

TEST(ItemNumberer, ConcurrentNumbersAreUniqueAndContiguous) {
  ItemNumberer numberer;
  constexpr int threads = 8;
  constexpr int perThread = 5000;
  std::vector<std::vector<std::size_t>> numbers(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) numbers[t].push_back(numberer.getNextFreeNumber());
    });
  }
  for (auto& w : workers) w.join();
  std::vector<std::size_t> all;
  for (auto const& list : numbers) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i);
}

TEST(ItemNumberer, TagNamesAreUniqueAndNumberFunctionReadsExactType) {
  ItemNumberer first;
  ItemNumberer second;
  EXPECT_NE(first.getTagString(), second.getTagString());
  EXPECT_EQ(first.getTagString().rfind("ItemNumberer #0x", 0), 0u);
  EXPECT_EQ(first.getNextFreeNumber(), 0u);
  EXPECT_EQ(second.getNextFreeNumber(), 0u);

  auto number = first.getNumberFunction();
  Taggable item;
  item.setTag(first.getTagString(), std::size_t{42});
  EXPECT_EQ(number(item), 42u);

  Taggable wrongType;
  wrongType.setTag(first.getTagString(), 42);
  EXPECT_THROW(number(wrongType), boost::bad_any_cast);
  EXPECT_THROW(number(Taggable()), std::out_of_range);
}

namespace {

struct Payload {
  int value = 0;
};
using Item = ItemOf<boost::mpl::vector<Payload, double>>;
static_assert(std::is_same_v<Item::PayloadType, std::tuple<std::shared_ptr<Payload>, std::shared_ptr<double>>>);

}  // namespace

TEST(WorkflowItem, CopiesShareThePayloadButNotTheTags) {
  Taggable tags = tagsOf({{"t", 1}});
  Item item(std::make_tuple(std::make_shared<Payload>(), std::make_shared<double>(2.5)), tags);
  Item copy = item;
  copy.setTag("t", 2);
  std::get<0>(copy.getData())->value = 9;
  EXPECT_EQ(boost::any_cast<int>(item.getTagAny("t")), 1);
  EXPECT_EQ(std::get<0>(item.getData())->value, 9);
  EXPECT_EQ(copy.getId(), item.getId());

  Item renewed = item;
  renewed.setData(item.getData());
  EXPECT_FALSE(renewed.getId() == item.getId());
  EXPECT_EQ(boost::any_cast<int>(renewed.getTagAny("t")), 1);
}

TEST(WorkflowItem, MissingPayloadOrIdFailsWithItsOwnMessage) {
  Item empty;
  try {
    empty.getData();
    FAIL();
  } catch (std::logic_error const& e) {
    EXPECT_STREQ(e.what(), "Item carries no payload.");
  }
  try {
    empty.getId();
    FAIL();
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Item was not initialized");
  }

  Item full(std::make_tuple(std::make_shared<Payload>(), std::make_shared<double>(1.0)));
  full = empty;
  EXPECT_FALSE(full.hasId());
  EXPECT_FALSE(full.hasData());
}
