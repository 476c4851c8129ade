/*
 * Pins the layout and the value encodings of a generated cache. The schema test compares the
 * generator's CREATE constants with the expected texts, then splits those texts into single
 * statements and compares them with what sqlite_master holds after a real generation. The
 * character set and time tests run tables of cases through one conversion function each. The
 * variable tests share a fixture that binds a value into an in-memory table and reads it back
 * through typeof() and hex().
 */
#include "cache_fixture.hpp"
#include "cache_schema_texts.hpp"

#include "qdx2sql/acquisition_date_time.hpp"
#include "qdx2sql/cache_schema.hpp"
#include "qdx2sql/variable_value_binding.hpp"
#include "qdx2sql/windows1252.hpp"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qarn::io::qdx2sql::VariableType;
using namespace cache_test;

/// The sqlite_master form of a CREATE text: the statements of it without their semicolons.
std::vector<std::string> statementsOf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t begin = 0;
  // Splits only where a semicolon is directly followed by CREATE, because one expected text holds
  // both a table and a view. "CREATE TABLE A (X);CREATE VIEW B AS ..;" gives two entries; begin =
  // end + 1 steps over the semicolon but keeps the word CREATE.
  for (std::size_t end = text.find(";CREATE ", begin); end != std::string::npos; end = text.find(";CREATE ", begin)) {
    out.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  std::string last = text.substr(begin);
  // The last statement has no CREATE after it, so its semicolon is still there. The empty check
  // comes first because back() on an empty string is undefined.
  if (!last.empty() && last.back() == ';') last.pop_back();
  out.push_back(last);
  return out;
}

TEST(CacheSchema, CreateTextsAreTheSchemaTextsCharacterForCharacter) {
  for (std::size_t i = 0; i < kExpectedTableTexts.size(); ++i) {
    EXPECT_STREQ(qarn::io::qdx2sql::kCacheTableStatements[i], kExpectedTableTexts[i]) << i;
  }
  for (std::size_t i = 0; i < kExpectedIndexTexts.size(); ++i) {
    EXPECT_STREQ(qarn::io::qdx2sql::kCacheIndexStatements[i], kExpectedIndexTexts[i]) << i;
  }

  // What a generated cache holds, in creation order.
  const Acquisition a(Acquisition::small());
  a.generateCache();
  std::vector<std::string> expected;
  for (const char* text : kExpectedTableTexts) {
    for (const std::string& s : statementsOf(text)) expected.push_back(s);
  }
  // Index texts are single statements without a semicolon, so they need no splitting. They follow
  // all tables because the comparison below depends on creation order.
  for (const char* text : kExpectedIndexTexts) expected.push_back(text);
  std::vector<std::string> stored;
  // SQLite's automatic indexes, such as the one behind the TEXT primary key of Properties, have a
  // NULL sql. The filter leaves them out, which also keeps the dereference of row[0] valid.
  for (const auto& row : rows(a.cacheFile(), "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid")) {
    stored.push_back(*row[0]);
  }
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(integer(a.cacheFile(), "PRAGMA page_size"), 4096);
  EXPECT_EQ(*field(a.cacheFile(), "PRAGMA encoding"), "UTF-8");
}

TEST(CacheSchema, Windows1252BecomesUtf8ByAFixedTable) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Literals such as "\xB0" "C" are split because a hex escape takes every hex digit that follows,
  // so "\xB0C" would be one escape. The case with a zero byte passes its length, since a plain
  // literal would end at that byte.
  const std::vector<Case> cases = {
      {"plain ASCII 0-9", "plain ASCII 0-9"},
      {"\x80", "\xE2\x82\xAC"},                         // euro sign
      {"\x8A\x8E\x9A\x9E\x9F", "\xC5\xA0\xC5\xBD\xC5\xA1\xC5\xBE\xC5\xB8"},
      {"\x85\x91\x92\x96\x97\x99", "\xE2\x80\xA6\xE2\x80\x98\xE2\x80\x99\xE2\x80\x93\xE2\x80\x94\xE2\x84\xA2"},
      {"\x83\x88\x98", "\xC6\x92\xCB\x86\xCB\x9C"},
      {"\xB0" "C", "\xC2\xB0" "C"},                       // degree sign
      {"\xB5m", "\xC2\xB5m"},
      {"a\x81" "b\x8D" "c\x8F" "d\x90" "e\x9D" "f", "abcdef"},  // the five bytes without a character
      {std::string("x\0y", 3), std::string("x\0y", 3)},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(qarn::io::qdx2sql::windows1252ToUtf8(c.in), c.out) << c.in;
  // 0xA0 to 0xFF are the Latin-1 characters of the same number.
  for (unsigned b = 0xA0; b <= 0xFF; ++b) {
    // Builds the two-byte UTF-8 form by hand: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    const std::string utf8 = {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
    EXPECT_EQ(qarn::io::qdx2sql::windows1252ToUtf8(std::string(1, static_cast<char>(b))), utf8) << b;
  }
}

TEST(CacheSchema, AcquisitionDateTimeIsLocalTimeWithItsOffset) {
  struct Case {
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, second;
    std::uint16_t ms;
    std::int16_t offset;
    const char* text;
  };
  // The input is UTC and the offset is in minutes: 08:07 with -90 becomes 06:37-01:30. Other rows
  // carry the shift across a year's start and across a leap day, where 23:00 on 28 February 2012
  // plus 1439 minutes is 22:59 on the 29th.
  const std::vector<Case> cases = {
      {2014, 3, 5, 8, 7, 6, 500, 60, "2014-03-05T09:07:06.500+01:00"},
      {2014, 3, 5, 8, 7, 6, 500, -90, "2014-03-05T06:37:06.500-01:30"},
      {2014, 3, 5, 8, 7, 6, 500, 0, "2014-03-05T08:07:06.500+00:00"},
      {2014, 1, 1, 0, 30, 0, 0, -60, "2013-12-31T23:30:00.000-01:00"},
      {2012, 2, 28, 23, 0, 59, 999, 1439, "2012-02-29T22:59:59.999+23:59"},
      {2000, 2, 29, 12, 0, 0, 7, -1439, "2000-02-28T12:01:00.007-23:59"},
      {1400, 1, 1, 0, 0, 0, 0, 0, "1400-01-01T00:00:00.000+00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qarn::io::qdx2sql::utcToLocalTimeIso8601(c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms,
                                                        c.offset),
              c.text);
  }
  using qarn::io::qdx2sql::utcToLocalTimeIso8601;
  // 1440 minutes is 24:00, the first value past the limit in either direction. -32768 is included
  // because its absolute value does not fit in 16 bits.
  for (const std::int16_t offset : {1440, -1440, 32767, -32768}) {
    try {
      utcToLocalTimeIso8601(2014, 3, 5, 8, 7, 6, 500, offset);
      ADD_FAILURE() << offset;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Time-zone offset > 23:59.");
    }
  }
  // Invalid dates, and local times outside the date range, fail with the date library's error.
  EXPECT_THROW(utcToLocalTimeIso8601(2013, 2, 29, 0, 0, 0, 0, 0), std::out_of_range);
  // 1900 is divisible by 100 but not by 400, so it has no 29 February, while the same day in 2000
  // is accepted above.
  EXPECT_THROW(utcToLocalTimeIso8601(1900, 2, 29, 0, 0, 0, 0, 0), std::out_of_range);
  EXPECT_THROW(utcToLocalTimeIso8601(2014, 13, 1, 0, 0, 0, 0, 0), std::out_of_range);
  EXPECT_THROW(utcToLocalTimeIso8601(2014, 4, 31, 0, 0, 0, 0, 0), std::out_of_range);
  EXPECT_THROW(utcToLocalTimeIso8601(2014, 0, 1, 0, 0, 0, 0, 0), std::out_of_range);
  EXPECT_THROW(utcToLocalTimeIso8601(1399, 12, 31, 0, 0, 0, 0, 0), std::out_of_range);
  // The UTC date itself is valid here; one minute back gives 1399-12-31T23:59, before the first
  // allowed year. The next line does the same at the upper end, where 23:30 plus 60 minutes falls
  // in year 10000.
  EXPECT_THROW(utcToLocalTimeIso8601(1400, 1, 1, 0, 0, 0, 0, -1), std::out_of_range);
  EXPECT_THROW(utcToLocalTimeIso8601(9999, 12, 31, 23, 30, 0, 0, 60), std::out_of_range);
}

/// typeof() and hex() of each value bound by its type, as a generated cache stores it.
class VariableValues : public ::testing::Test {
 protected:
  VariableValues() {
    db.open(":memory:");
    // A column without a declared type does not convert what is bound to it, so typeof() shows the
    // storage class that the binding chose. The Value columns of the cache tables are declared the
    // same way.
    db.execDML("CREATE TABLE V (Id INTEGER, Value /* affinity NONE */)");
  }

  std::pair<std::string, std::string> stored(VariableType type, const boost::any& value) {
    CppSQLite3Statement insert = db.compileStatement("INSERT INTO V VALUES (?,?)");
    // The number is raised before the insert, so the query below finds exactly the row just
    // written, even when one test stores many values.
    insert.bind(1, ++id);
    qarn::io::qdx2sql::bindVariableValue(insert, 2, type, value);
    insert.execDML();
    CppSQLite3Query q = db.execQuery(("SELECT typeof(Value), hex(Value) FROM V WHERE Id = " + std::to_string(id)).c_str());
    return {q.getStringField(0), q.getStringField(1)};
  }

  CppSQLite3DB db;
  long long id = 0;
};

TEST_F(VariableValues, EachTypeKeepsItsStorageClassAndEncoding) {
  using S = std::vector<std::string>;
  struct Case {
    const char* name;
    VariableType type;
    boost::any value;
    const char* storageClass;
    const char* hex;
  };
  // hex() turns a number into text first, so -7 reads as the characters "-7", 2D37. Vectors are
  // blobs of little-endian elements: -2 is FEFFFFFF. Texts are converted one by one and joined by
  // a zero byte with none at the end, so {"\x80", "", "x\x81"} gives E282AC 00 00 78. An empty
  // vector is a blob of length zero, not NULL, and so is a vector holding one empty text; the two
  // look alike when read back.
  const std::vector<Case> cases = {
      {"int", VariableType::Int, std::int32_t{-7}, "integer", "2D37"},
      {"double", VariableType::Double, 2.5, "real", "322E35"},
      {"text converted", VariableType::String, std::string("\xB0" "C"), "text", "C2B043"},
      {"ints", VariableType::IntVector, std::vector<std::int32_t>{1, -2}, "blob", "01000000FEFFFFFF"},
      {"doubles", VariableType::DoubleVector, std::vector<double>{1.0, -0.5}, "blob", "000000000000F03F000000000000E0BF"},
      {"texts joined", VariableType::StringVector, S{"a", "b"}, "blob", "610062"},
      {"texts converted, empty kept", VariableType::StringVector, S{"\x80", "", "x\x81"}, "blob", "E282AC000078"},
      {"one empty text", VariableType::StringVector, S{""}, "blob", ""},
      {"no ints", VariableType::IntVector, std::vector<std::int32_t>{}, "blob", ""},
      {"no doubles", VariableType::DoubleVector, std::vector<double>{}, "blob", ""},
      {"no texts", VariableType::StringVector, S{}, "blob", ""},
      {"empty text", VariableType::String, std::string(), "text", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stored(c.type, c.value), std::make_pair(std::string(c.storageClass), std::string(c.hex))) << c.name;
  }
}

TEST_F(VariableValues, AValueOfAnotherKindOrAnUnknownTypeFails) {
  // boost::any_cast wants the exact type held, so a double is refused for Int instead of being
  // rounded.
  EXPECT_THROW(stored(VariableType::Int, 2.5), boost::bad_any_cast);
  EXPECT_THROW(stored(VariableType::StringVector, std::string("a")), boost::bad_any_cast);
  try {
    stored(VariableType::Undeclared, std::int32_t{1});
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Not implemented yet.");
  }
}

}  // namespace
