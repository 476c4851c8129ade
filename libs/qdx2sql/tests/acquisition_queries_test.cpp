// The questions asked of an acquisition before its spectra are read: instrument, spectrum counts,
// polarity and FTMS variables, on generated caches and on caches edited after generation.

#include "facade_fixture.hpp"

#include <qdx2sql/acquisition_queries.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

namespace {

using cache_test::Acquisition;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;

// Log checks are narrowed to this logger, so lines other components write during the same call do
// not disturb the comparison.
const char* const kFtmsLogger = "qarn.io.qdx2sql_tools.readFtmsVariables";

/// A generated acquisition whose cache was built by the facade and can be edited before the cache
/// forms are asked (the files keep their sizes, so the facade reuses the edited cache).
class QueriedAcquisition : public Acquisition {
 public:
  // Opening through the facade in the constructor means the cache file exists before edit() or
  // cache() is called. Names in requested decide which extra variables the cache holds, such as
  // DM, MW_low and TD.
  explicit QueriedAcquisition(qdxsynth::Options o, std::set<std::string> requested = {}) : Acquisition(std::move(o)) {
    facade_test::open(directory(), facade_test::minimalPrefs(std::move(requested)));
  }

  // Uses a connection of its own that ends with the call, so that the read-only connections opened
  // afterwards see the finished change.
  void edit(const std::string& sql) const {
    CppSQLite3DB db;
    db.open(cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
    db.execDML(sql);
  }

  /// A read-only connection on the cache.
  std::unique_ptr<CppSQLite3DB> cache() const {
    // Each call opens a new connection. In an expression such as *a.cache() the temporary pointer
    // lives until the full expression ends, so the connection stays open for the whole query.
    auto db = std::make_unique<CppSQLite3DB>();
    db->open(cacheFile(), CppSQLite3DB::OpenMode::ReadOnly);
    return db;
  }

  /// The planned spectra of a scan mode and MS level.
  int planned(std::uint8_t scanMode, std::uint8_t msLevel) const {
    // Counted from the generator's plan, not from the cache, so the expected number is independent
    // of the code under test. Spectrum ids start at 1 and include spectrumCount().
    int n = 0;
    for (std::uint32_t id = 1; id <= synth().spectrumCount(); ++id) {
      const qdxsynth::SpectrumDescription s = synth().spectrum(id);
      if (s.scanMode == scanMode && s.msLevel == msLevel) ++n;
    }
    return n;
  }
};

// Base options for the FTMS tests. The low mass 100 and data size 1048576 they expect come with
// the generated data, not from anything set here.
qdxsynth::Options ftms() {
  qdxsynth::Options o = Acquisition::small();
  o.instrumentFamily = 512;
  o.spectraKind = qdxsynth::SpectraKind::Line;
  return o;
}

// A printf pattern whose %s takes the new value. The variable is found by its permanent name, so
// the tests do not depend on the number a cache gives it.
const char* const kSetDm =
    "UPDATE PerSpectrumVariables SET Value = %s WHERE Variable = (SELECT Variable FROM SupportedVariables WHERE "
    "PermanentName = 'DM')";

// Removes the variable's values but leaves its entry in SupportedVariables, so the name is still
// known and only the value is missing.
std::string deleteVariable(const char* name) {
  return std::string("DELETE FROM PerSpectrumVariables WHERE Variable = (SELECT Variable FROM SupportedVariables "
                     "WHERE PermanentName = '") +
         name + "')";
}

TEST(AcquisitionQueries, CountsPerScanModeAndMsLevelIncludeSpectraWithoutLines) {
  qdxsynth::Options o = Acquisition::small();
  o.spectraKind = qdxsynth::SpectraKind::Line;
  QueriedAcquisition a(o);
  const int ms = a.planned(0, 0);
  const int msms = a.planned(2, 1);
  ASSERT_GT(ms, 0);
  ASSERT_GT(msms, 0);
  EXPECT_EQ(qarn::io::countSpectraFromSqliteCache(*a.cache(), 0, 0), ms);
  EXPECT_EQ(qarn::io::countSpectraFromSqliteCache(*a.cache(), 2, 1), msms);
  // Both numbers have to match: MS/MS spectra exist here, but at level 1, so scan mode 2 with
  // level 0 finds none.
  EXPECT_EQ(qarn::io::countSpectraFromSqliteCache(*a.cache(), 2, 0), 0);
  // The path form is tried with the acquisition directory and, on the next line, with the main
  // file inside it.
  EXPECT_EQ(qarn::io::countSpectraFromQdxFile(a.directory(), 2, 1), msms);
  EXPECT_EQ(qarn::io::countSpectraFromQdxFile(a.mainFile(), 0, 0), ms);

  // Spectra that lost their line data still count; the polarity only looks at line spectra.
  a.edit("UPDATE Spectra SET LineIndexId = NULL");
  EXPECT_EQ(qarn::io::countSpectraFromSqliteCache(*a.cache(), 0, 0), ms);
  // The inner catch checks the message and throws again, so that EXPECT_THROW can still check the
  // type. With no line spectra left there is no polarity to report, and that is an error, not a
  // default.
  EXPECT_THROW(
      {
        try {
          qarn::io::readPolarityFromSqliteCache(*a.cache());
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "No polarity found for MsLevel = 0");
          throw;
        }
      },
      std::runtime_error);
}

// An acquisition without MS/MS spectra must answer 0 and not throw, while its MS count stays as
// planned.
TEST(AcquisitionQueries, CountWithoutMsmsSpectraIsZero) {
  qdxsynth::Options o = Acquisition::small();
  o.msmsPerCycle = 0;
  QueriedAcquisition a(o);
  EXPECT_EQ(qarn::io::countSpectraFromSqliteCache(*a.cache(), 2, 1), 0);
  EXPECT_EQ(qarn::io::countSpectraFromSqliteCache(*a.cache(), 0, 0), a.planned(0, 0));
}

// Each case generates its own acquisition and asks both the cache form and the path form. Mixed is
// expected when the line MS spectra hold both polarities.
TEST(AcquisitionQueries, PolarityOfTheLineMsSpectra) {
  struct Case {
    qdxsynth::Polarity polarity;
    QARN::IonPolarity expected;
  };
  const Case cases[] = {
      {qdxsynth::Polarity::Positive, QARN::IonPolarityPositive},
      {qdxsynth::Polarity::Negative, QARN::IonPolarityNegative},
      {qdxsynth::Polarity::Mixed, QARN::IonPolarityMixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qdxsynth::toString(c.polarity));
    qdxsynth::Options o = Acquisition::small();
    o.polarity = c.polarity;
    QueriedAcquisition a(o);
    EXPECT_EQ(qarn::io::readPolarityFromSqliteCache(*a.cache()), c.expected);
    EXPECT_EQ(qarn::io::readPolarityFromQdxFile(a.directory()), c.expected);
  }
}

// Starts from a mixed acquisition and takes the line ids away from its negative spectra, stored as
// polarity 1. The answer must turn from mixed to positive although the negative spectra are still
// in the table.
TEST(AcquisitionQueries, NegativeSpectraWithoutLinesLeaveThePositivePolarity) {
  qdxsynth::Options o = Acquisition::small();
  o.polarity = qdxsynth::Polarity::Mixed;
  QueriedAcquisition a(o);
  a.edit("UPDATE Spectra SET LineIndexId = NULL WHERE AcquisitionKey IN (SELECT Id FROM AcquisitionKeys WHERE "
         "Polarity = 1)");
  EXPECT_EQ(qarn::io::readPolarityFromSqliteCache(*a.cache()), QARN::IonPolarityPositive);
}

TEST(AcquisitionQueries, InstrumentFamilyAndRevision) {
  qdxsynth::Options o = Acquisition::small();
  o.instrumentFamily = 7;
  o.instrumentRevision = 1;
  QueriedAcquisition a(o);
  EXPECT_EQ(qarn::io::readInstrumentFamilyFromSqliteCache(*a.cache()), 7);
  EXPECT_EQ(qarn::io::readInstrumentRevisionFromSqliteCache(*a.cache()), 1);
  EXPECT_EQ(qarn::io::readInstrumentFamily(a.directory()), 7);
  EXPECT_EQ(qarn::io::readInstrumentRevision(a.directory()), 1);

  // A revision whose value is NULL reads as 0, whereas a family whose row is gone must throw: a
  // reader can do without the one but not the other.
  a.edit("UPDATE Properties SET Value = NULL WHERE Key = 'InstrumentRevision'");
  EXPECT_EQ(qarn::io::readInstrumentRevisionFromSqliteCache(*a.cache()), 0);
  a.edit("DELETE FROM Properties WHERE Key = 'InstrumentFamily'");
  EXPECT_THROW(qarn::io::readInstrumentFamilyFromSqliteCache(*a.cache()), CppSQLite3Exception);
}

// The temporary directory exists but nothing named none.d is in it, so the error must come from
// opening the path and reach the caller with its type intact.
TEST(AcquisitionQueries, PathFormsPassOnTheOpeningErrors) {
  qarn::test_support::TempDir dir("qdx2sql-queries");
  const std::string missing = dir.path().string() + "/none.d";
  EXPECT_THROW(qarn::io::readInstrumentFamily(missing), qarn::io::Qdx2SqlFileNotFoundError);
  EXPECT_THROW(qarn::io::readFtmsVariables(missing), qarn::io::Qdx2SqlFileNotFoundError);
}

TEST(AcquisitionQueries, BroadbandFtmsVariablesAreReadWithTheirInfoLine) {
  QueriedAcquisition a(ftms(), {"MW_low", "TD", "DM"});
  qarn::io::FtmsAcquisitionVariables v;
  // The lambda fills v by reference while the log is captured, so one call yields both the values
  // and the text to compare.
  const std::string log = capturedLog([&] { v = qarn::io::readFtmsVariablesFromSqliteCache(*a.cache()); });
  EXPECT_EQ(v.detectionMethod, 1);
  EXPECT_DOUBLE_EQ(v.lowMass, 100.0);
  // The level passed to linesOf is five characters wide, hence the trailing blank in "INFO " and
  // "WARN ". The line is compared exactly, including 100 without decimals and the final newline.
  EXPECT_EQ(v.dataSize, 1048576);
  EXPECT_EQ(linesOf(log, "INFO ", kFtmsLogger),
            "Broadband FTMS data (DM = 1) with lower mass (MW_low) = 100 and data acquisition size (TD) = 1048576\n");
}

// Runs through the fallbacks: a missing DM is taken as broadband (1), and a missing low mass or
// data size stays 0 while the other one is still delivered. With DM 0 or 5 the number is passed on
// and both stay 0, even though MW_low and TD are still in the cache.
TEST(AcquisitionQueries, FtmsVariablesReportWhatIsMissingOrUnknown) {
  struct Case {
    const char* name;
    std::vector<std::string> edits;
    int detectionMethod;
    double lowMass;
    int dataSize;
    const char* level;
    const char* line;
  };
  char narrow[256];
  char unknown[256];
  // The formatted statements are copied into the strings of the case table, so the buffers are
  // needed only until it is built.
  std::snprintf(narrow, sizeof narrow, kSetDm, "0");
  std::snprintf(unknown, sizeof unknown, kSetDm, "5");
  const Case cases[] = {
      {"no DM", {deleteVariable("DM")}, 1, 100.0, 1048576, "DEBUG",
       "Could not read detection method (DM) for FTMS dataset, assuming broadband detection.\n"},
      {"no DM, no TD", {deleteVariable("DM"), deleteVariable("TD")}, 1, 100.0, 0, "ERROR",
       "Could not read broadband low mass or acquisition data size of FMTS data.\n"},
      {"no DM, MW_low, TD", {deleteVariable("DM"), deleteVariable("MW_low"), deleteVariable("TD")}, 1, 0.0, 0, "ERROR",
       "Could not read broadband low mass or acquisition data size of FMTS data.\n"},
      {"narrowband", {narrow}, 0, 0.0, 0, "WARN ", "MW_low and TD not available for narrowband detection.\n"},
      {"unknown", {unknown}, 5, 0.0, 0, "WARN ", "Unknown FTMS detection method (DM = 5.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new acquisition for every case keeps the edits of one from reaching the next.
    QueriedAcquisition a(ftms(), {"MW_low", "TD", "DM"});
    for (const std::string& sql : c.edits) a.edit(sql);
    qarn::io::FtmsAcquisitionVariables v;
    const std::string log = capturedLog([&] { v = qarn::io::readFtmsVariablesFromSqliteCache(*a.cache()); });
    EXPECT_EQ(v.detectionMethod, c.detectionMethod);
    EXPECT_DOUBLE_EQ(v.lowMass, c.lowMass);
    EXPECT_EQ(v.dataSize, c.dataSize);
    EXPECT_EQ(linesOf(log, c.level, kFtmsLogger), c.line);
    if (std::string(c.level) != "DEBUG") {  // the broadband line comes only after a read in full
      EXPECT_EQ(linesOf(log, "INFO ", kFtmsLogger), "");
    }
  }
}

TEST(AcquisitionQueries, FtmsPathFormRebuildsACacheWithoutTheVariables) {
  // The documented variables only: DM, MW_low and TD are not in this cache.
  QueriedAcquisition a(ftms());
  // Checks the starting point: unless TD is absent now, the values read below would not prove that
  // the cache was rebuilt.
  EXPECT_EQ(cache_test::integer(a.cacheFile(), "SELECT COUNT(*) FROM SupportedVariables WHERE PermanentName = 'TD'"),
            0);
  const qarn::io::FtmsAcquisitionVariables v = qarn::io::readFtmsVariables(a.directory());
  EXPECT_EQ(v.detectionMethod, 1);
  EXPECT_DOUBLE_EQ(v.lowMass, 100.0);
  EXPECT_EQ(v.dataSize, 1048576);
  // The rebuilt cache records the three variables the path form asked for, DM, MW_low and TD.
  EXPECT_EQ(cache_test::integer(a.cacheFile(), "SELECT COUNT(*) FROM RequestedVariables"), 3);
}

}  // namespace
