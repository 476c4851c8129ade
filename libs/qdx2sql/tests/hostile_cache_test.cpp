// Caches crafted to pass the validity tests while holding what the generator never writes, and
// caches damaged on disk: the opening names the cache in one WARN and builds it again from the raw
// files, or a read ends with an error naming the cache; never a hang, a crash or a wrong value.

#include "facade_fixture.hpp"

#include <qdx2sql/array_id.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/zeroed_page.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using cache_test::Acquisition;
using facade_test::errorOf;
using qarn::io::ArrayId;
using qarn::io::Qdx2Sql;

const char* const kEndless = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) ";

class HostileCache : public ::testing::Test {
 protected:
  HostileCache() : a_(Acquisition::small()) { facade_test::open(a_.directory()); }

  void onCache(const std::string& sql) {
    CppSQLite3DB db;
    db.open(a_.cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
    db.execDML(sql);
  }

  Acquisition a_;
};

/// Every row of the cache's Spectra table, each value quoted as SQL writes it.
std::string spectraRows(CppSQLite3DB& db) {
  CppSQLite3Query q = db.execQuery(
      "SELECT group_concat(quote(Id) || ',' || quote(Rt) || ',' || quote(Segment) || ',' || quote(AcquisitionKey) || ',' "
      "|| quote(Parent) || ',' || quote(MzAcqRangeLower) || ',' || quote(MzAcqRangeUpper) || ',' || quote(TransformatorId) "
      "|| ',' || quote(LineIndexId) || ',' || quote(ProfileMzId), ';') FROM (SELECT * FROM Spectra ORDER BY Id)");
  return q.getStringField(0, "");
}

std::string spectraRows(const std::string& cacheFile) {
  CppSQLite3DB db;
  db.open(cacheFile, CppSQLite3DB::OpenMode::ReadOnly);
  return spectraRows(db);
}

/// The WARN lines of the cache's logger in `log`.
std::vector<std::string> cacheWarnings(const std::string& log) {
  std::vector<std::string> warnings;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.find("[WARN ] qarn.io.qdx2sql: ") != std::string::npos) warnings.push_back(line);
    start = end + 1;
  }
  return warnings;
}

/// Opens the acquisition of a cache damaged by `damage` and checks that one WARN names the cache
/// and `words`, and that the cache in use is built again: the Spectra rows of the intact cache.
void expectRebuilt(const Acquisition& a, const std::function<void()>& damage, const std::string& words) {
  const std::string intact = spectraRows(a.cacheFile());
  damage();
  std::optional<Qdx2Sql> facade;
  const std::string log = qarn::test_support::capturedLog([&] { facade.emplace(facade_test::open(a.directory())); });
  const std::vector<std::string> warnings = cacheWarnings(log);
  ASSERT_EQ(warnings.size(), 1u) << log;
  EXPECT_NE(warnings[0].find("The SQLite cache '" + a.cacheFile() + "' " + words), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("It is built again from the raw files."), std::string::npos) << warnings[0];
  EXPECT_EQ(spectraRows(*facade->getSQLiteDB()), intact);
  EXPECT_EQ(spectraRows(a.cacheFile()), intact) << "the rebuilt cache took the damaged one's place";
  // The next opening takes the rebuilt cache as it is.
  EXPECT_TRUE(cacheWarnings(qarn::test_support::capturedLog([&] { facade_test::open(a.directory()); })).empty());
}

TEST_F(HostileCache, SchemaObjectsOtherThanTheCacheSchemaAreNamedAndTheCacheIsBuiltAgain) {
  struct Case {
    const char* name;
    std::string sql;
    const char* words;
  };
  const Case cases[] = {
      {"endless view for a table",
       std::string("DROP TABLE Spectra; CREATE VIEW Spectra AS ") + kEndless +
           "SELECT x AS Id, 0.0 AS Rt, 1 AS Segment, 1 AS AcquisitionKey, NULL AS Parent, 0 AS MzAcqRangeLower, "
           "0 AS MzAcqRangeUpper, 0.0 AS SumIntensity, 0.0 AS MaxIntensity, 1 AS TransformatorId, NULL AS ProfileMzId, "
           "NULL AS ProfileIntensityId, NULL AS LineIndexId, NULL AS LineMzId, NULL AS LineIntensityId, "
           "NULL AS LineIndexWidthId, NULL AS LinePeakAreaId, NULL AS LineSnrId FROM n",
       "defines 'Spectra' as a view"},
      {"endless view added", std::string("CREATE VIEW Extra AS ") + kEndless + "SELECT x FROM n", "holds the view 'Extra'"},
      {"trigger added", "CREATE TRIGGER T AFTER INSERT ON Steps BEGIN DELETE FROM Steps; END",
       "holds the trigger 'T'"},
      {"view altered",
       "DROP VIEW Variables; CREATE VIEW Variables AS SELECT 1 AS Spectrum, 1 AS Variable, 1 AS Value",
       "defines 'Variables' as a view other than the view"},
      {"index dropped", "DROP INDEX TrafoLineMzHelper", "lacks the index 'TrafoLineMzHelper'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Acquisition a(Acquisition::small());
    facade_test::open(a.directory());
    expectRebuilt(
        a,
        [&] {
          CppSQLite3DB db;
          db.open(a.cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
          db.execDML(c.sql);
        },
        c.words);
    CppSQLite3DB db;
    db.open(a.cacheFile(), CppSQLite3DB::OpenMode::ReadOnly);
    EXPECT_EQ(db.execScalar("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('view', 'trigger')"), 1);
    EXPECT_EQ(db.execScalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'TrafoLineMzHelper'"), 1);
  }
}

TEST_F(HostileCache, AnEndlessViewInPlaceOfTheInfoTableIsNeverRunAndTheCacheIsRebuilt) {
  onCache(std::string("DROP TABLE Info; CREATE VIEW Info AS ") + kEndless +
          "SELECT '1.6.2d' AS SchemaVersion, '' AS Compressor, x AS QDXSize, x AS IDXSize, x AS XTRSize, "
          "1 AS AllVariables FROM n");
  Qdx2Sql facade = facade_test::open(a_.directory());
  EXPECT_EQ(facade.getSQLiteDB()->execScalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view'"), 1);
}

TEST_F(HostileCache, TextWhereNumbersBelongInTheInfoRowIsNamedAndTheCacheIsBuiltAgain) {
  expectRebuilt(a_, [&] { onCache("UPDATE Info SET QDXSize = 'many'"); }, "holds no integer in Info.QDXSize.");
  expectRebuilt(a_, [&] { onCache("UPDATE Info SET Compressor = X'0102'"); },
                "holds an Info row whose file sizes are no integers or whose compressor is no text.");
  const char* const unknown = "holds an Info.Compressor that names no known compressor.";
  expectRebuilt(a_, [&] { onCache("UPDATE Info SET Compressor = 'not-a-uuid'"); }, unknown);
  expectRebuilt(a_, [&] { onCache("UPDATE Info SET Compressor = '00000000-0000-0000-0000-000000000001'"); }, unknown);
}

TEST_F(HostileCache, TextOrAnIdBeyondTheMainFileInTheSpectraRowsIsAnErrorNamingTheCache) {
  onCache("UPDATE Spectra SET TransformatorId = 'seven' WHERE Id = 2");
  const std::uint64_t beyond = ArrayId(std::uint64_t{1} << 40, ArrayId::kLinePositions).value();
  const std::uint64_t beyondMz = ArrayId(std::uint64_t{1} << 40, ArrayId::kLineMz).value();
  onCache("UPDATE Spectra SET LineIndexId = " + std::to_string(beyond) + ", LineMzId = " + std::to_string(beyondMz) +
          " WHERE Id = 4");
  Qdx2Sql facade = facade_test::open(a_.directory());
  const std::string cache = "The SQLite cache '" + a_.cacheFile() + "'";
  const std::string text = errorOf([&] { facade.getTransformatorForSpectrum(2, false); });
  EXPECT_NE(text.find(cache + " holds no integer in Spectra.TransformatorId of the spectrum with s.Id = 2."), std::string::npos) << text;

  std::vector<double> values;
  const std::string lineMz = errorOf([&] { facade.readArrayData(beyondMz, values); });
  EXPECT_NE(lineMz.find(cache + " points with the array id"), std::string::npos) << lineMz;
  EXPECT_NE(lineMz.find("beyond the end of the main file"), std::string::npos) << lineMz;
  // Other spectra still read.
  EXPECT_NO_THROW(facade.getTransformatorForSpectrum(1, false));
}

TEST_F(HostileCache, NoSpectraFailTheStateSelectionWithItsText) {
  const auto selector = qarn::io::calibration::CalibrationStateSelector::useLast();
  onCache("DELETE FROM Spectra");
  EXPECT_EQ(errorOf([&] { Qdx2Sql(a_.directory(), Qdx2Sql::CalibrationPrefs{selector, false}, facade_test::minimalPrefs()); }),
            "Query result unexpectedly NULL: SELECT MAX(Id) FROM Spectra");
}

// The cache is the program's own file: damaged on disk or edited into values the generator never
// writes, it is named in one WARN and built again from the raw files, which gives the intact rows.
TEST(DamagedCache, IsNamedInOneWarnAndBuiltAgainFromTheRawFiles) {
  struct Case {
    const char* name;
    std::string sql;  // empty: a page of the file is zeroed
    const char* words;
  };
  const Case cases[] = {
      {"zeroed page", "", "fails its integrity check (PRAGMA quick_check: "},
      {"retention time NaN as text", "UPDATE Spectra SET Rt = 'NaN' WHERE Id = 2",
       "holds a Spectra.Rt that is no finite, non-negative number."},
      {"retention time infinite", "UPDATE Spectra SET Rt = 1e999 WHERE Id = 2",
       "holds a Spectra.Rt that is no finite, non-negative number."},
      {"acquisition key text", "UPDATE Spectra SET AcquisitionKey = 'abc' WHERE Id = 2",
       "holds a Spectra row with a value other than an integer in Segment, AcquisitionKey or Parent."},
      {"acquisition key 2^62", "UPDATE Spectra SET AcquisitionKey = 4611686018427387904 WHERE Id = 2",
       "holds a Spectra.AcquisitionKey that is no row of AcquisitionKeys."},
      {"acquisition keys deleted", "DELETE FROM AcquisitionKeys",
       "holds a Spectra.AcquisitionKey that is no row of AcquisitionKeys."},
      {"spectrum given twice",
       "CREATE TEMP TABLE Copy AS SELECT * FROM Spectra WHERE Id = 2; UPDATE Copy SET Id = (SELECT MAX(Id) + 1 FROM "
       "Spectra); INSERT INTO Spectra SELECT * FROM Copy",
       "holds two Spectra rows with one TransformatorId (a spectrum given twice)."},
      {"lower m/z bound 10^6", "UPDATE Spectra SET MzAcqRangeLower = 1000000 WHERE MzAcqRangeLower IS NOT NULL",
       "holds an acquired m/z range (Spectra.MzAcqRangeLower, MzAcqRangeUpper) that is no pair of finite numbers"},
      {"parent after its spectrum", "UPDATE Spectra SET Parent = Id + 1 WHERE Parent IS NOT NULL",
       "holds a Spectra.Parent that is no spectrum before its own."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Acquisition a(Acquisition::small());
    facade_test::open(a.directory());
    expectRebuilt(
        a,
        [&] {
          if (c.sql.empty()) {
            qarn::test_support::zeroSqlitePage(a.cacheFile(), qarn::test_support::sqlitePageCount(a.cacheFile()) / 2);
            return;
          }
          CppSQLite3DB db;
          db.open(a.cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
          const int before = db.execScalar("SELECT total_changes()");
          db.execDML(c.sql);
          ASSERT_GT(db.execScalar("SELECT total_changes()"), before) << "the edit changed the cache";
        },
        c.words);
  }
}

}  // namespace
