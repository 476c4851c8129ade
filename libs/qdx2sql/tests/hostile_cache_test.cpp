// Caches crafted to pass the validity tests while holding what the generator never writes: they
// end with an error naming the cache (or a rebuild), never a hang, a crash or a wrong value.

#include "facade_fixture.hpp"

#include <qdx2sql/array_id.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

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

  /// The error of opening, which must name the cache.
  std::string openingError() {
    const std::string error = errorOf([&] { facade_test::open(a_.directory()); });
    EXPECT_NE(error.find("The SQLite cache '" + a_.cacheFile() + "'"), std::string::npos) << error;
    return error;
  }

  Acquisition a_;
};

TEST_F(HostileCache, SchemaObjectsOtherThanTheCacheSchemaFailTheOpening) {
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
    {
      CppSQLite3DB db;
      db.open(a.cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
      db.execDML(c.sql);
    }
    const std::string error = errorOf([&] { facade_test::open(a.directory()); });
    EXPECT_NE(error.find("The SQLite cache '" + a.cacheFile() + "' " + c.words), std::string::npos) << error;
    EXPECT_THROW(facade_test::open(a.directory()), qarn::io::Qdx2SqlCacheError);
  }
}

TEST_F(HostileCache, AnEndlessViewInPlaceOfTheInfoTableIsNeverRunAndTheCacheIsRebuilt) {
  onCache(std::string("DROP TABLE Info; CREATE VIEW Info AS ") + kEndless +
          "SELECT '1.6.2d' AS SchemaVersion, '' AS Compressor, x AS QDXSize, x AS IDXSize, x AS XTRSize, "
          "1 AS AllVariables FROM n");
  Qdx2Sql facade = facade_test::open(a_.directory());
  EXPECT_EQ(facade.getSQLiteDB()->execScalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view'"), 1);
}

TEST_F(HostileCache, TextWhereNumbersBelongIsAnErrorNamingTheCache) {
  onCache("UPDATE Info SET QDXSize = 'many'");
  EXPECT_NE(openingError().find("holds no integer in Info.QDXSize"), std::string::npos);

  onCache("UPDATE Info SET QDXSize = (SELECT " + std::to_string(boost::filesystem::file_size(a_.mainFile())) + ")");
  onCache("UPDATE Info SET Compressor = X'0102'");
  EXPECT_NE(openingError().find("holds no text as Info.Compressor"), std::string::npos);
  onCache("UPDATE Info SET Compressor = 'not-a-uuid'");
  EXPECT_NE(errorOf([&] { facade_test::open(a_.directory()); }).find("invalid uuid string"), std::string::npos);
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

TEST_F(HostileCache, NoSpectraOrNoAcquisitionKeysFailTheStateSelectionWithTheirTexts) {
  onCache("DELETE FROM AcquisitionKeys");
  const auto selector = qarn::io::calibration::CalibrationStateSelector::useLast();
  EXPECT_EQ(errorOf([&] { Qdx2Sql(a_.directory(), Qdx2Sql::CalibrationPrefs{selector, false}, facade_test::minimalPrefs()); }),
            "Missing polarity information!");
  onCache("DELETE FROM Spectra");
  EXPECT_EQ(errorOf([&] { Qdx2Sql(a_.directory(), Qdx2Sql::CalibrationPrefs{selector, false}, facade_test::minimalPrefs()); }),
            "Query result unexpectedly NULL: SELECT MAX(Id) FROM Spectra");
}

}  // namespace
