/*
 * Exercises the table containers: column-wise and row-wise storage, rows read and written through
 * references, handles that name a row of a shared table, and a table made of such handles. The
 * central rule is that references and handles stay usable while the storage beneath them
 * reallocates. Other tests check that refused operations leave a table as it was, that copies are
 * independent, and that a moved-from table is empty and usable again.
 */
#include "test_tables.hpp"

#include <datastructures/row_functors.hpp>
#include <datastructures/rowwise_handle_table.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/table_r.hpp>
#include <datastructures/table_row_handle.hpp>

#include <boost/make_shared.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using PeakAttrs =
    AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Index, double>, Attribute<tags::Intensity, float>>;
using Peaks = TableC<PeakAttrs>;
using FlagAttrs = AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Charge, bool>>;

// Turns the outcome of a call into a string, so that success and the exact error message can be
// compared in one expression or a case table. Only exceptions derived from std::exception are
// caught; others would leave the function.
template <class F>
std::string errorText(F f) {
  try {
    f();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(AttributeList, ValueTypesAndExtensionAtTheFront) {
  using Extended = PushFront<PeakAttrs, Attribute<tags::RT, double>>::type;
  static_assert(std::is_same_v<AttributeInfo<Extended, tags::RT>::value_type, double>);
  static_assert(std::is_same_v<AttributeInfo<Extended, tags::Intensity>::value_type, float>);
  static_assert(tagIndex<Extended, tags::RT> == 0 && tagIndex<Extended, tags::MZ> == 1);
  static_assert(!hasTag<PeakAttrs, tags::RT>);
  // The constructor takes its columns in attribute order, so after the extension the first vector
  // is RT and m/z moves to the second place.
  TableC<Extended> t({1.0}, {2.0}, {3.0}, {4.0f});
  EXPECT_EQ(t.getRow(0).get<tags::RT>(), 1.0);
  EXPECT_EQ(t.getRow(0).get<tags::MZ>(), 2.0);
}

TEST(TableC, ColumnVectorsOfEqualLengthFormRows) {
  Peaks t({500.0, 600.0, 700.0}, {1.0, 2.0, 3.0}, {10.f, 20.f, 30.f});
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t.getRow(1).get<tags::MZ>(), 600.0);
  EXPECT_EQ(t.getRow(2).get<tags::Intensity>(), 30.f);
  EXPECT_EQ(Peaks().size(), 0u);
}

TEST(TableC, ColumnVectorsOfDifferentLengthsAreRefusedAndLeaveTheTable) {
  Peaks t({1.0}, {2.0}, {3.f});
  EXPECT_EQ(errorText([&] { t.setColumnVectors({1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}, {1.f, 2.f}); }),
            "Columns all need to have the same length");
  EXPECT_EQ(errorText([&] { t.setColumnVectors({1.0, 2.0}, {1.0, 2.0, 3.0}, {1.f, 2.f, 3.f}); }),
            "Columns all need to have the same length");
  EXPECT_THROW(Peaks({1.0}, {}, {1.f}), std::runtime_error);
  // Both refused calls, one with a short last column and one with a short first column, must leave
  // the single original row in place: no column may be replaced before all lengths are known to
  // agree.
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t.getColumn<tags::MZ>(), std::vector<double>{1.0});
}

TEST(TableC, ColumnRangeMustMatchTheRowCount) {
  struct Case {
    std::vector<float> values;
    std::string error;
  };
  Case const cases[] = {
      {{7.f, 8.f}, "Range size does not match TableC size: range.size() = 2 and table size = 3"},
      {{7.f, 8.f, 9.f, 10.f}, "Range size does not match TableC size: range.size() = 4 and table size = 3"},
      {{7.f, 8.f, 9.f}, "<no error>"},
  };
  for (auto const& c : cases) {
    Peaks t({1.0, 2.0, 3.0}, {0.0, 0.0, 0.0}, {1.f, 2.f, 3.f});
    // A std::list has neither contiguous storage nor random access, so setting a column may rely
    // only on iterating the range and on its size.
    std::list<float> const source(c.values.begin(), c.values.end());  // not contiguous
    EXPECT_EQ(errorText([&] { t.setColumnRange<tags::Intensity>(source); }), c.error);
    auto const expected = c.error == "<no error>" ? c.values : std::vector<float>{1.f, 2.f, 3.f};
    EXPECT_EQ(t.getColumn<tags::Intensity>(), expected);
  }
  Peaks t({1.0, 2.0}, {0.0, 0.0}, {1.f, 2.f});
  // The source range is a column of the very table being written; the index column must end up
  // with the m/z values 1 and 2.
  t.setColumnRange<tags::Index>(t.getColumn<tags::MZ>());
  EXPECT_EQ(t.getColumn<tags::Index>(), (std::vector<double>{1.0, 2.0}));
}

TEST(TableC, MoveEmptiesTheSourceAndCopyIsDeep) {
  LCMSMap map({1.f, 2.f}, {0, 1}, {10, 11}, {test::peaks({100.0}, {5.f}), test::peaks({}, {})},
              {test::fakeTrafo(), test::fakeTrafo()});
  LCMSMap copy = map;
  // Writes through the nested peak list of the copy; the original must still read 100, so the
  // nested tables were copied as well.
  copy.getColumn<tags::Peaklist>()[0].getRow(0).get<tags::MZ>() = 999.0;
  EXPECT_EQ(map.getColumn<tags::Peaklist>()[0].getRow(0).get<tags::MZ>(), 100.0);
  EXPECT_EQ(copy.getRow(1).get<tags::Trafo>(), map.getRow(1).get<tags::Trafo>());  // shared, not cloned

  LCMSMap moved = std::move(map);
  // Reading the moved-from map is intended here: its row count and its columns must agree that it
  // is empty.
  EXPECT_EQ(map.size(), 0u);
  EXPECT_TRUE(map.getColumn<tags::RT>().empty());
  EXPECT_TRUE(map.getColumn<tags::Peaklist>().empty());
  EXPECT_EQ(moved.size(), 2u);
  LCMSMap assigned;
  assigned = std::move(moved);
  EXPECT_EQ(moved.size(), 0u);
  EXPECT_TRUE(moved.getColumn<tags::Trafo>().empty());
  EXPECT_EQ(assigned.size(), 2u);
}

TEST(TableC, RowsAreWrittenReadAndIteratedInOrder) {
  Peaks t;
  t.push_back({1.0, 10.0, 100.f});
  t.push_back(TableRow<PeakAttrs>(2.0, 20.0, 200.f));
  t.getRow(0).get<tags::Intensity>() = 111.f;
  t.setRow(1, TableRow<PeakAttrs>(3.0, 30.0, 300.f));
  std::vector<std::string> seen;
  for (auto row : t)
    seen.push_back(std::to_string(row.index()) + ":" + std::to_string(int(row.get<tags::MZ>())) + "/" +
                   std::to_string(int(row.get<tags::Intensity>())));
  // Row 0 shows the single cell changed from 100 to 111, row 1 the row replaced as a whole, and
  // row.index() counts from 0.
  EXPECT_THAT(seen, testing::ElementsAre("0:1/111", "1:3/300"));
  TableRow<PeakAttrs> const copied(t.getRow(1));
  EXPECT_EQ(copied, TableRow<PeakAttrs>(3.0, 30.0, 300.f));
}

TEST(TableC, BoolColumnsArePackedAndWritable) {
  TableC<FlagAttrs> t({1.0, 2.0}, {true, false});
  // std::vector<bool> packs its elements as bits, so no bool& to a cell exists. Access has to go
  // through a proxy, and the assignment must still reach the column.
  t.getRow(1).get<tags::Charge>() = true;
  EXPECT_EQ(t.getColumn<tags::Charge>(), (std::vector<bool>{true, true}));
}

// A row reference and a handle stay correct while the table's columns reallocate.
TEST(TableC, RowReferencesAndHandlesSurviveColumnReallocation) {
  auto table = boost::make_shared<Peaks>();
  table->push_back({1.0, 0.0, 10.f});
  table->push_back({2.0, 0.0, 20.f});
  auto reference = table->getRow(1);
  TableRowHandle<Peaks> handle(table, 1);
  // Kept only to show that the column moved; after the growth this address is no longer valid and
  // must not be dereferenced.
  double const* before = table->getColumn<tags::MZ>().data();
  for (int i = 0; i < 1000; ++i) table->push_back({3.0, 0.0, 30.f});
  ASSERT_NE(table->getColumn<tags::MZ>().data(), before);  // the column did move
  EXPECT_EQ(reference.get<tags::MZ>(), 2.0);
  EXPECT_EQ(handle.get<tags::Intensity>(), 20.f);
  reference.get<tags::MZ>() = 2.5;
  EXPECT_EQ(handle.getRow().get<tags::MZ>(), 2.5);
  // The handle stands for a position, not for a value: after all columns are replaced, it reads
  // the new row 1, whose m/z is 8.
  table->setColumnVectors({7.0, 8.0}, {0.0, 0.0}, {70.f, 80.f});
  EXPECT_EQ(handle.get<tags::MZ>(), 8.0);
}

TEST(RowwiseHandleTable, HoldsHandlesIntoOneTableOnly) {
  auto first = boost::make_shared<Peaks>(std::vector<double>{3.0, 1.0, 2.0}, std::vector<double>{0, 0, 0},
                                         std::vector<float>{5.f, 9.f, 7.f});
  // Equal in content to the first table but a different object, so the refusal below must rest on
  // the table pointer and not on the values.
  auto second = boost::make_shared<Peaks>(*first);
  RowwiseHandleTable<Peaks> handles;
  for (std::size_t i = 0; i < 3; ++i) handles.push_back(TableRowHandle<Peaks>(first, i));
  TableRowHandle<Peaks> const foreign(second, 0);
  EXPECT_EQ(errorText([&] { handles.push_back(foreign); }),
            "Cannot use row handles with different table pointers in the same rowwise table (RowwiseHandleTable).");
  EXPECT_EQ(handles.size(), 3u);
  EXPECT_EQ(errorText([&] { handles.getRow(3); }), "RowwiseHandleTable<T>::getRow: i >= rows->size()");
  EXPECT_THROW(handles.getRow(3), std::out_of_range);

  // Sorting rearranges the handles and leaves the rows of the table where they are. By descending
  // intensity 9, 7, 5, the first handle therefore names table row 1.
  std::sort(handles.begin(), handles.end(), CompareRowsByAttribute<TableRowHandle<Peaks>, tags::MZ, std::less<>>());
  EXPECT_EQ(handles.getRow(0).get<tags::MZ>(), 1.0);
  EXPECT_EQ(handles.getRow(2).get<tags::MZ>(), 3.0);
  std::sort(handles.begin(), handles.end(),
            CompareRowsByAttribute<TableRowHandle<Peaks>, tags::Intensity, std::greater<>>());
  EXPECT_EQ(handles.getRow(0), TableRowHandle<Peaks>(first, 1));

  RowwiseHandleTable<Peaks> taken = std::move(handles);
  EXPECT_EQ(handles.size(), 0u);
  EXPECT_EQ(taken.size(), 3u);
  // After the move the table is no longer bound to the first table, so a handle into the second
  // one is accepted.
  handles.push_back(foreign);  // a moved-from table starts over
  EXPECT_EQ(handles.size(), 1u);
}

TEST(TableR, HandlesIntoARowwiseTableReadItsRows) {
  using Attrs = AttributeList<Attribute<tags::ID, long>, Attribute<tags::Area, std::optional<float>>>;
  auto rows = boost::make_shared<TableR<Attrs>>();
  rows->push_back({7L, std::nullopt});
  rows->push_back({8L, 2.5f});
  TableRowHandle<TableR<Attrs>> handle(rows, 1);
  // Growing the table may reallocate its rows, and the handle made before must still read row 1.
  for (int i = 0; i < 100; ++i) rows->push_back({9L, 1.f});
  EXPECT_EQ(handle.get<tags::ID>(), 8L);
  EXPECT_EQ(handle.get<tags::Area>(), std::optional<float>(2.5f));
  EXPECT_EQ(rows->getRow(0).get<tags::Area>(), std::nullopt);
}

}  // namespace
}  // namespace qarn::algorithm
