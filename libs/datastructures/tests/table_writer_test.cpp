/*
 * Checks the text form of tables: how column names are derived from tag types, how headers are
 * joined, and how rows, nested tables and composite cells are written to a stream. The writer
 * takes the nesting level by reference, with -1 standing for the state before the outermost table,
 * and must hand it back unchanged. Several tests therefore check the level as well as the text.
 */
#include "log_capture.hpp"
#include "test_tables.hpp"

#include <datastructures/table_writer.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace qarn::zvx {
// A tag outside the namespace of the table tags, used to show that such a column keeps its fully
// qualified name.
struct MonoisotopicFlag {};
}  // namespace qarn::zvx

namespace qarn::algorithm {
namespace {

using tags::tags_detail::columnNameFromTypeName;
using tags::tags_detail::convertToString;
using table_writer_detail::writeTable;

using Flagged = TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Intensity, float>,
                                     Attribute<zvx::MonoisotopicFlag, bool>>>;

TEST(ColumnName, TagNamesLoseTheirNamespace) {
  EXPECT_EQ(convertToString<tags::MZ>(), "MZ");
  EXPECT_EQ(convertToString<tags::Intensity>(), "Intensity");
  EXPECT_EQ(convertToString<tags::FWHM<tags::MZ>>(), "FWHM<MZ>");
  EXPECT_EQ(convertToString<zvx::MonoisotopicFlag>(), "qarn::zvx::MonoisotopicFlag");
  EXPECT_EQ(convertToString<CharacteristicPoints>(), "qarn::algorithm::CharacteristicPoints");
}

// Type names are spelled differently by different compilers, so the spellings are passed in as
// literals and checked on whichever platform runs the test. Stripping reaches the outer name and
// its first argument: in StandardDeviation<Mean<MZ>> the innermost MZ keeps its namespace. A name
// from another namespace keeps even its struct keyword.
TEST(ColumnName, OtherPlatformsTypeNamesAreStrippedAlike) {
  struct Case {
    char const* typeName;
    char const* column;
  };
  Case const cases[] = {
      {"struct qarn::algorithm::tags::MZ", "MZ"},
      {"struct qarn::algorithm::tags::FWHM<struct qarn::algorithm::tags::MZ>", "FWHM<MZ>"},
      {"qarn::algorithm::tags::StandardDeviation<qarn::algorithm::tags::Mean<qarn::algorithm::tags::MZ> >",
       "StandardDeviation<Mean<qarn::algorithm::tags::MZ> >"},
      {"struct qarn::zvx::MonoisotopicFlag", "struct qarn::zvx::MonoisotopicFlag"},
  };
  for (auto const& c : cases) EXPECT_EQ(columnNameFromTypeName(c.typeName), c.column) << c.typeName;
}

TEST(Header, ColumnNamesJoinedByTabs) {
  EXPECT_EQ(header<Peaklist>(), "MZ\tIndex\tIntensity");
  EXPECT_EQ((header<TableC<AttributeList<Attribute<tags::RT, float>>>>()), "RT");
}

TEST(WriteTable, RowsWithTheStreamsFormatting) {
  Flagged t({500.125, 1000.0}, {12.5f, 3.f}, {true, false});
  std::ostringstream os;
  // The caller's precision applies to the floating-point cells: 500.125 is an exact tie at two
  // decimals and is expected as 500.12. The flags are expected as 1 and 0 although boolalpha is
  // set.
  os << std::fixed << std::setprecision(2) << std::boolalpha;
  int level = -1;
  writeTable(os, t, true, level);
  EXPECT_EQ(os.str(), "MZ\tIntensity\tqarn::zvx::MonoisotopicFlag\n500.12\t12.50\t1\n1000.00\t3.00\t0\n");
  EXPECT_EQ(level, -1);
}

TEST(WriteTable, EmptyTableWritesOnlyItsHeader) {
  // Without rows, the header is the only possible output, so switching it off must leave the
  // stream empty.
  for (bool withHeader : {true, false}) {
    std::ostringstream os;
    int level = -1;
    writeTable(os, Peaklist(), withHeader, level);
    EXPECT_EQ(os.str(), withHeader ? "MZ\tIndex\tIntensity\n" : "");
  }
}

// Successive dumps with one level variable stay at level 0 instead of drifting right.
TEST(WriteTable, LevelIsRestoredAfterEachTable) {
  Peaklist const t = test::peaks({1.5}, {2.f});
  std::ostringstream os;
  int level = -1;
  writeTable(os, t, false, level);
  writeTable(os, t, false, level);
  EXPECT_EQ(os.str(), "1.5\t100\t2\n1.5\t100\t2\n");
  EXPECT_EQ(level, -1);
}

TEST(WriteTable, NestedTablesFollowTheirRowOneLevelDeeper) {
  // A nested table shows up in its row as its row count, [2] or [0], and its own lines follow that
  // row, indented by two spaces. The empty list of the second spectrum still writes its header,
  // and a null transformation prints as 0.
  LCMSMap map({60.f, 61.f}, {0, 1}, {10, 11}, {test::peaks({100.5, 200.5}, {1.f, 2.f}), test::peaks({}, {})},
              {TrafoPtr(), TrafoPtr()});
  std::ostringstream os;
  int level = -1;
  writeTable(os, map, true, level);
  EXPECT_EQ(os.str(),
            "RT\tIndexRT\tSpectrumId\tPeaklist\tTrafo\n"
            "60\t0\t10\t[2]\t0\n"
            "  MZ\tIndex\tIntensity\n"
            "  100.5\t100\t1\n"
            "  200.5\t101\t2\n"
            "61\t1\t11\t[0]\t0\n"
            "  MZ\tIndex\tIntensity\n");
  EXPECT_EQ(level, -1);
}

TEST(WriteTable, CompositeCells) {
  using Attrs = AttributeList<Attribute<tags::Area, std::optional<float>>, Attribute<CharacteristicPoints, characteristic_points_type>,
                              Attribute<tags::PeakInterval<tags::MZ>, ClosedInterval<double>>>;
  // An empty optional and an empty list of points both print as nothing, so the second line starts
  // with two tabs before its interval. Points print as the number of their kind and their
  // position: maximum at 3 gives (0,3) and border at 9 gives (4,9).
  TableC<Attrs> t({std::optional<float>(2.5f), std::nullopt},
                  {characteristic_points_type{{kindOfCharacteristicPoint::maximum, 3}, {kindOfCharacteristicPoint::border, 9}},
                   characteristic_points_type{}},
                  {ClosedInterval<double>(1, 2), ClosedInterval<double>(3, 4)});
  std::ostringstream os;
  int level = -1;
  writeTable(os, t, false, level);
  EXPECT_EQ(os.str(), "2.5\t(0,3),(4,9)\t[1, 2]\n\t\t[3, 4]\n");
}

TEST(WriteTable, NegativeLevelIsAProgrammingError) {
  std::ostringstream os;
  // Far enough below -1 that entering a table still leaves the level negative. The error must be
  // logged and thrown before anything reaches the stream, and the level must be -5 again
  // afterwards.
  int level = -5;
  std::string log = test::capturedLog([&] {
    try {
      writeTable(os, test::peaks({1.0}, {1.f}), true, level);
      ADD_FAILURE() << "no error";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "Internal Error. Nested lvl cannot be negative.");
    }
  });
  EXPECT_THAT(log, testing::HasSubstr("[ERROR] qarn.algorithm.datastructures.TableWriter: Nested lvl cannot be "
                                      "negative. You found a programming error."));
  EXPECT_EQ(os.str(), "");
  EXPECT_EQ(level, -5);
}

}  // namespace
}  // namespace qarn::algorithm
