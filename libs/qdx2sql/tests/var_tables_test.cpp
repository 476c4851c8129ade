/*
 * Hand-built table blocks are written to a file, read back through the block classes and compared
 * entry by entry, for both the 16-byte header and the 20-byte header with an acquisition key.
 * readTable does the round trip, and failureOf wraps it to give the error text. The rejection
 * cases start from a well-formed table and overwrite a single size or count field, so the expected
 * message follows from that field alone.
 */
#include "var_tab_test_bytes.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/typed_var_tab_value_block.hpp"
#include "qdx2sql/qdxlib/var_tab_string_block.hpp"
#include "qdx2sql/qdxlib/var_tab_value_block.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <gtest/gtest.h>

namespace {

using namespace qdx_test;
using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::QDXBlockedReader;
using namespace QARN::io::QDX;

// Another block follows the table in the file, so data continues past the table's end and a read
// beyond it would not simply hit the end of the file. The returned block is used after the reader
// and the fixture are gone.
template <class B>
B readTable(const Bytes& bytes) {
  FileFixture f(concat({bytes, plainBlock(0x4001)}));
  QDXBlockedReader reader(f.path());
  B block;
  block.Read(reader);
  return block;
}

// Only format errors are turned into text; any other exception reaches the test framework and
// fails the test.
template <class B>
std::string failureOf(const Bytes& bytes) {
  try {
    readTable<B>(bytes);
  } catch (const Qdx2SqlFileFormatError& e) {
    return e.what();
  }
  return "no error";
}

TEST(VarTables, ValueTablesOfBothHeaders) {
  // Both entries take 10 bytes, a 2-byte index and 8 bytes of value. The int helper fills the
  // upper half of the value with 0xDEADBEEF, so AsInt gives 42 only if it uses the lower four
  // bytes alone.
  const Bytes entries = concat({valueEntryInt(3, 42), valueEntryDouble(4, 2.5)});
  const auto normal = readTable<VarTabValueBlock<VarTabHeader>>(table(0x0001, 2, entries));
  ASSERT_EQ(normal.entries.size(), 2u);
  EXPECT_EQ(normal.entries[0].fileIndex, 3);
  EXPECT_EQ(normal.entries[0].AsInt(), 42);
  EXPECT_EQ(normal.entries[1].AsDouble(), 2.5);

  // The four key bytes differ, so two header fields read in the wrong order would show up below.
  const auto extended =
      readTable<VarTabValueBlock<VarTabHeaderExtended>>(table(0x000D, 2, entries, KeyBytes{1, 2, 3, 4}));
  ASSERT_EQ(extended.entries.size(), 2u);
  EXPECT_EQ(extended.entries[1].AsDouble(), 2.5);
  EXPECT_EQ(extended.header.polarity, 1);
  EXPECT_EQ(extended.header.acquisitionMode, 2);
  EXPECT_EQ(extended.header.msLevel, 3);
  EXPECT_EQ(extended.header.scanMode, 4);

  // A count of 0 reads nothing, even with an entry offset.
  Bytes none = table(0x0001, 1, valueEntryInt(1, 1));
  // Offset 12 is the entry count in the table header; the entry offset at 8 stays at 16.
  setU16(none, 12, 0);
  EXPECT_TRUE(readTable<VarTabValueBlock<VarTabHeader>>(none).entries.empty());
  // Each kind verifies its own type.
  EXPECT_EQ(failureOf<VarTabValueBlock<VarTabHeader>>(table(0x000D, 2, entries, KeyBytes{1, 2, 3, 4})),
            "QDX: expected resource type: 1, got: 13 current offset: 0; expected version: 49056, got: 49056");
}

TEST(VarTables, StringTables) {
  // The length 5 keeps the NUL inside the string. The first entry takes 8 + 5 + 3 = 16 bytes, so
  // the second starts at 32. The text ends at its NUL, but the walk has to advance by the entry
  // size to find the other two.
  const Bytes entries = concat({stringEntry(1, std::string("name\0", 5), 3), stringEntry(2, ""), stringEntry(3, "x")});
  const auto normal = readTable<VarTabStringBlock<VarTabHeader>>(table(0x0002, 3, entries));
  ASSERT_EQ(normal.entries.size(), 3u);
  EXPECT_EQ(normal.entries[0].text, "name");
  EXPECT_EQ(normal.entries[1].text, "");
  EXPECT_EQ(normal.entries[2].text, "x");
  EXPECT_EQ(normal.entries[2].fileIndex, 3);
  const auto extended =
      readTable<VarTabStringBlock<VarTabHeaderExtended>>(table(0x000E, 3, entries, KeyBytes{0, 0, 1, 0}));
  EXPECT_EQ(extended.entries.size(), 3u);
  EXPECT_EQ(extended.header.msLevel, 1);
}

TEST(VarTables, TypedTablesOfNumbers) {
  // With the 16-byte header the entries start at 16, 36 and 48. The second one declares no values
  // yet carries 4 filler bytes, which must be neither returned nor mistaken for the third entry.
  const Bytes ints = concat({typedEntry(5, 3, valuesOf(std::vector<std::int32_t>{1, -2, 3})),
                             typedEntry(6, 0, Bytes(4, 0xEE)), typedEntry(7, 1, valuesOf(std::vector<std::int32_t>{9}))});
  const auto normal = readTable<TypedVarTabValueBlock<VarTabHeader, std::int32_t>>(table(0x0011, 3, ints));
  ASSERT_EQ(normal.entries.size(), 3u);
  EXPECT_EQ(normal.entries[0].values, (std::vector<std::int32_t>{1, -2, 3}));
  EXPECT_TRUE(normal.entries[1].values.empty());  // count 0; the walk still moves on by its size
  EXPECT_EQ(normal.entries[2].values, std::vector<std::int32_t>{9});
  const auto extended = readTable<TypedVarTabValueBlock<VarTabHeaderExtended, std::int32_t>>(
      table(0x0021, 3, ints, KeyBytes{1, 1, 1, 1}));
  EXPECT_EQ(extended.entries[2].fileIndex, 7);

  const Bytes doubles = typedEntry(8, 2, valuesOf(std::vector<double>{0.5, -7.25}));
  EXPECT_EQ((readTable<TypedVarTabValueBlock<VarTabHeader, double>>(table(0x0012, 1, doubles)).entries[0].values),
            (std::vector<double>{0.5, -7.25}));
  EXPECT_EQ((readTable<TypedVarTabValueBlock<VarTabHeaderExtended, double>>(table(0x0022, 1, doubles, KeyBytes{}))
                 .entries[0]
                 .values),
            (std::vector<double>{0.5, -7.25}));
}

TEST(VarTables, TypedTextsSplitOnNul) {
  struct Case {
    const char* name;
    std::uint16_t count;
    // A std::string built with an explicit length, since a plain literal would be cut at its first
    // NUL.
    std::string payload;
    std::vector<std::string> texts;
  };
  // A text counts only once its NUL is found, and an entry with fewer texts than declared yields
  // none at all: "ab\0cd" with count 2 holds one finished text, so even "ab" is not returned.
  const std::vector<Case> cases = {
      {"two texts", 2, std::string("ab\0cd\0", 6), {"ab", "cd"}},
      {"bytes after the last NUL dropped, one text short", 2, std::string("ab\0cd", 5), {}},
      {"an empty text", 3, std::string("a\0\0b\0", 5), {"a", "", "b"}},
      {"count 0", 0, std::string("a\0", 2), {}},
      {"no payload", 1, std::string(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second entry shows that a first entry without usable texts does not disturb the walk.
    // With no payload the first one is 8 bytes long and "z" starts at 24.
    const Bytes entries = concat({typedEntry(1, c.count, textBytes(c.payload)), typedEntry(2, 1, textBytes(std::string("z\0", 2)))});
    const auto normal = readTable<TypedVarTabValueBlock<VarTabHeader, std::string>>(table(0x0013, 2, entries));
    ASSERT_EQ(normal.entries.size(), 2u);
    EXPECT_EQ(normal.entries[0].values, c.texts);
    EXPECT_EQ(normal.entries[1].values, std::vector<std::string>{"z"});
    const auto extended = readTable<TypedVarTabValueBlock<VarTabHeaderExtended, std::string>>(
        table(0x0023, 2, entries, KeyBytes{}));
    EXPECT_EQ(extended.entries[0].values, c.texts);
  }
}

TEST(VarTables, SizesBelowTheFixedPartAndCountsBeyondTheirRoomAreRejected) {
  Bytes smallTyped = table(0x0011, 2, concat({typedEntry(1, 0, {}), typedEntry(2, 0, {})}));
  // Offset 16 is the size field of the first entry, right behind the header; 7 is the largest size
  // that must be refused.
  setU16(smallTyped, 16, 7);
  EXPECT_EQ((failureOf<TypedVarTabValueBlock<VarTabHeader, std::int32_t>>(smallTyped)),
            "QDX: typed table entry at position 16 has size 7, less than its fixed part of 8 bytes");
  Bytes zeroString = table(0x0002, 2, concat({stringEntry(1, "a"), stringEntry(2, "b")}));
  // A size of 0 would leave the walk standing on the same entry, so it must be refused and not
  // followed.
  setU16(zeroString, 16, 0);
  EXPECT_EQ(failureOf<VarTabStringBlock<VarTabHeader>>(zeroString),
            "QDX: string table entry at position 16 has size 0, less than its fixed part of 8 bytes");
  Bytes manyValues = table(0x0001, 1, valueEntryInt(1, 1));
  // 65535 entries of 10 bytes need 655350 bytes, but the block ends at 16 + 10 = 26.
  setU16(manyValues, 12, 65535);
  EXPECT_EQ(failureOf<VarTabValueBlock<VarTabHeader>>(manyValues),
            "QDX: value table entries (65535 x 10 bytes at position 16) runs past the end of its block at position 26");
  Bytes manyInts = table(0x0011, 1, typedEntry(1, 2, valuesOf(std::vector<std::int32_t>{1, 2})));
  // The count sits 4 bytes into the entry. Its values start at 16 + 8 = 24 and the block ends at
  // 32, so there is room for two ints.
  setU16(manyInts, 16 + 4, 60000);
  EXPECT_EQ((failureOf<TypedVarTabValueBlock<VarTabHeader, std::int32_t>>(manyInts)),
            "QDX: typed table values (60000 x 4 bytes at position 24) runs past the end of its block at position 32");
  Bytes manyEntries = table(0x0013, 1, typedEntry(1, 1, textBytes(std::string("a\0", 2))));
  // Typed entries vary in length, so the count is checked against the smallest possible entry, 8
  // bytes: 9000 of them cannot fit between 16 and 26.
  setU16(manyEntries, 12, 9000);
  EXPECT_EQ((failureOf<TypedVarTabValueBlock<VarTabHeader, std::string>>(manyEntries)),
            "QDX: typed table entries (9000 x 8 bytes at position 16) runs past the end of its block at position 26");
  Bytes longText = table(0x0002, 1, stringEntry(1, "abc"));
  // Only the text length changes; the entry size stays 11, so the block still ends at 16 + 11 = 27
  // and the 300 bytes claimed from 24 on exceed it.
  setU16(longText, 16 + 4, 300);
  EXPECT_EQ(failureOf<VarTabStringBlock<VarTabHeader>>(longText),
            "QDX: text field (300 x 1 bytes at position 24) runs past the end of its block at position 27");
}

}  // namespace
