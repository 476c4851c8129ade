// The MS/MS spectrum source of the 3D workflow on generated older-format acquisitions whose
// caches the tests edit: disabled body, spectra in order with nothing after the last, reset and
// reopening, the usability checks and their events, and a crafted fragmentation-mode id.

#include <zvx3d/msms_data_source.hpp>

#include <qdx2sql/qdx2sql.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>

#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using qarn::algorithm::PrecursorInfo;
using qarn::mavo::ProcessingEvent;
using qarn::zvx::MSMSDataSource;
using qarn::zvx::Peaklist;
using testing::HasSubstr;

class Callback : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return cancel; }
  void reportProgress(double fraction) const override { progress.push_back(fraction); }
  void reportEvent(ProcessingEvent const&) const override {}
  bool cancel = false;
  mutable std::vector<double> progress;
};

/// A generated acquisition with MS/MS line spectra and its cache, built as the source opens it.
struct Acquisition {
  qarn::test_support::TempDir dir{"msms-source"};
  qdxsynth::GenerationResult result;

  Acquisition() {
    qdxsynth::Options o;
    o.spectra = 36;
    o.bins = 20000;
    o.threads = 1;
    result = qdxsynth::generate(o, std::filesystem::path(dir.path().string()) / "run.d");
  }
  std::string mainFile() const { return (result.dDirectory / qdxsynth::kMainFileName).string(); }
  std::string cacheFile() const {
    qarn::io::Qdx2Sql::VariablesPrefs variables;
    variables.selection = 1;
    variables.requestedVariables = {"MSMS_FragmentationMode_Act"};
    qarn::io::Qdx2Sql const facade(mainFile(), {}, variables);
    return facade.getSQLiteDBFileName().string();
  }
  /// Runs `sql` on the cache, with `value` bound to its one parameter when given.
  void edit(std::string const& sql, std::optional<double> value = std::nullopt) const {
    std::string const cache = cacheFile();
    CppSQLite3DB db;
    db.open(cache.c_str());
    CppSQLite3Statement s = db.compileStatement(sql.c_str());
    if (value) s.bind(1, *value);
    s.execDML();
  }
  /// Runs the statements on the cache over one connection, so that no facade sees them half done.
  void editTogether(std::vector<std::string> const& statements) const {
    std::string const cache = cacheFile();
    CppSQLite3DB db;
    db.open(cache.c_str());
    for (std::string const& sql : statements) db.execDML(sql.c_str());
  }
  /// The MS/MS line spectra the source reads: scan mode 2 with a parent spectrum.
  long long msmsCount() const {
    std::string const cache = cacheFile();
    CppSQLite3DB db;
    db.open(cache.c_str());
    return db.execScalar(
        "SELECT COUNT(*) FROM Spectra JOIN AcquisitionKeys ON Spectra.AcquisitionKey = AcquisitionKeys.Id WHERE MsLevel = 1 "
        "AND ScanMode = 2 AND LineIndexId NOT NULL AND Parent NOT NULL");
  }
};

/// A configured source body with its callback.
struct Source {
  Callback callback;
  MSMSDataSource body;

  explicit Source(std::string const& file, bool enable = true) {
    qarn::mavo::ParameterSet parameters("MsmsSource");
    MSMSDataSource::getParameterDefinition(parameters);
    parameters.setParameterValue("filename", file);
    parameters.setParameterValue("enable", enable);
    body.setParameters(parameters);
    body.callback = &callback;
  }
  /// One call; true when it delivered a spectrum.
  bool call(PrecursorInfo& precursor, Peaklist& peaks) {
    body.process(std::nullopt, precursor, peaks);
    return body.deliveredChunk();
  }
  /// Calls until the body has nothing more; the spectrum numbers delivered.
  std::vector<std::uint64_t> drain() {
    std::vector<std::uint64_t> numbers;
    while (body.hasMore()) {
      PrecursorInfo precursor;
      Peaklist peaks;
      if (call(precursor, peaks)) {
        EXPECT_GT(peaks.size(), 0u);
        numbers.push_back(precursor.number);
      } else {
        EXPECT_EQ(peaks.size(), 0u);
      }
    }
    return numbers;
  }
  /// The event of the next call (its name and information); fails when there is none.
  std::pair<std::string, std::string> eventOfNextCall() {
    PrecursorInfo precursor;
    Peaklist peaks;
    try {
      body.process(std::nullopt, precursor, peaks);
    } catch (ProcessingEvent const& event) {
      EXPECT_FALSE(body.deliveredChunk());
      return {event.getName(), event.getInfo()};
    }
    ADD_FAILURE() << "no event";
    return {};
  }
};

TEST(MSMSDataSource, ADisabledBodyDeliversNothingAndNeverOpensTheFile) {
  qarn::test_support::TempDir dir{"msms-source"};
  std::string const file = dir.path().string() + "/none.d/analysis.qdx";
  Source source(file, false);
  PrecursorInfo precursor;
  Peaklist peaks;
  EXPECT_FALSE(source.call(precursor, peaks));
  EXPECT_FALSE(source.body.hasMore());
  EXPECT_EQ(peaks.size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.path().string() + "/none.d"));
}

TEST(MSMSDataSource, HandsOutEverySpectrumOnceInRetentionTimeOrderAndStartsOverAfterReset) {
  Acquisition const a;
  long long const expected = a.msmsCount();
  ASSERT_GT(expected, 3);
  Source source(a.mainFile());
  std::vector<std::uint64_t> const first = source.drain();
  EXPECT_EQ(static_cast<long long>(first.size()), expected) << "no empty spectrum after the last one";
  EXPECT_EQ(source.callback.progress.back(), 1.0);

  source.body.reset();
  EXPECT_TRUE(source.body.hasMore());
  EXPECT_EQ(source.drain(), first) << "reopened from the first spectrum";

  // A cancellation ends the stream like exhaustion.
  source.body.reset();
  source.callback.cancel = true;
  EXPECT_TRUE(source.drain().empty());
}

TEST(MSMSDataSource, WithoutScanModeTwoSpectraItWarnsAndDeliversNothing) {
  Acquisition const a;
  a.edit("UPDATE AcquisitionKeys SET ScanMode = 3 WHERE MsLevel = 1");
  Source source(a.mainFile());
  std::vector<std::uint64_t> numbers;
  std::string const log = qarn::test_support::capturedLog([&] { numbers = source.drain(); });
  EXPECT_TRUE(numbers.empty());
  EXPECT_THAT(qarn::test_support::linesOf(log, "WARN ", "qarn.zvx.MsmsSource"),
              HasSubstr("QDX does not contain MS^2 line spectra with ScanMode = 2. No precursor assignments will be calculated."));
}

TEST(MSMSDataSource, AnAcquisitionRangeThatVariesByMoreThanTheLimitIsUnsuitable) {
  struct Case {
    char const* name;
    double spread;
    bool otherScanMode;  // the MS/MS spectra are of scan mode 3
    bool unsuitable;
  };
  Case const cases[] = {
      {"exactly the limit", 0.01, false, false},
      {"above the limit", 0.0101, false, true},
      {"above the limit, no scan-mode-2 spectra", 0.0101, true, true},
      {"far above the limit", 2.0, false, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Acquisition const a;
    // One MS/MS spectrum's upper bound moved away from the others'.
    a.edit("UPDATE Spectra SET MzAcqRangeUpper = MzAcqRangeUpper + ? WHERE Id = (SELECT MIN(Spectra.Id) FROM Spectra JOIN "
           "AcquisitionKeys ON Spectra.AcquisitionKey = AcquisitionKeys.Id WHERE MsLevel = 1 AND LineIndexId NOT NULL)",
           c.spread);
    if (c.otherScanMode) a.edit("UPDATE AcquisitionKeys SET ScanMode = 3 WHERE MsLevel = 1");
    Source source(a.mainFile());
    if (c.unsuitable) {
      EXPECT_EQ(source.eventOfNextCall(), (std::pair<std::string, std::string>{"UnsuitableData", ""}));
    } else {
      EXPECT_EQ(static_cast<long long>(source.drain().size()), a.msmsCount());
    }
  }
}

TEST(MSMSDataSource, TwoAcquisitionModesAmongTheMsmsSpectraAreUnsuitable) {
  Acquisition const a;
  // A second key like the MS/MS one but of another acquisition mode, for one MS/MS spectrum.
  a.edit("INSERT INTO AcquisitionKeys (Polarity, ScanMode, AcquisitionMode, MsLevel) SELECT Polarity, ScanMode, "
         "AcquisitionMode + 1, MsLevel FROM AcquisitionKeys WHERE MsLevel = 1 AND ScanMode = 2 LIMIT 1");
  a.edit("UPDATE Spectra SET AcquisitionKey = (SELECT MAX(Id) FROM AcquisitionKeys) WHERE Id = (SELECT MAX(Spectra.Id) FROM "
         "Spectra JOIN AcquisitionKeys ON Spectra.AcquisitionKey = AcquisitionKeys.Id WHERE MsLevel = 1 AND ScanMode = 2)");
  Source source(a.mainFile());
  std::pair<std::string, std::string> event;
  std::string const log = qarn::test_support::capturedLog([&] { event = source.eventOfNextCall(); });
  EXPECT_EQ(event, (std::pair<std::string, std::string>{"UnsuitableData", ""}));
  EXPECT_THAT(qarn::test_support::linesOf(log, "ERROR", "qarn.zvx.MsmsSource"), HasSubstr("Non-constant AcquisitionMode."));
}

TEST(MSMSDataSource, AcquisitionsThatCannotBeReadGiveAnEventNamingTheFile) {
  {
    qarn::test_support::TempDir dir{"msms-source"};
    std::string const file = dir.path().string() + "/none.d/analysis.qdx";
    Source source(file);
    EXPECT_EQ(source.eventOfNextCall(), (std::pair<std::string, std::string>{"FileDoesntExist", file}));
  }
}

TEST(MSMSDataSource, ACacheWithAVariableIdMadeToLookLikeSqlIsBuiltAgainAndTheTextNeverRuns) {
  {
    // A fragmentation-mode variable id made to look like SQL: the remade table is no table of the
    // cache schema, so the cache is built again from the raw files and the text is never run.
    Acquisition const a;
    // The id column is an integer key in a valid cache; the table is remade with a column of no
    // type so that it can hold text.
    a.editTogether({"CREATE TABLE Crafted AS SELECT * FROM SupportedVariables",
                    "UPDATE Crafted SET Variable = '1 then 0 end) FragmentationMode FROM Spectra; --' WHERE PermanentName = "
                    "'MSMS_FragmentationMode_Act'",
                    "PRAGMA legacy_alter_table = ON", "DROP TABLE SupportedVariables",
                    "ALTER TABLE Crafted RENAME TO SupportedVariables"});
    Source source(a.mainFile());
    std::string const log = qarn::test_support::capturedLog([&] {
      EXPECT_EQ(static_cast<long long>(source.drain().size()), a.msmsCount());
    });
    EXPECT_THAT(qarn::test_support::linesOf(log, "WARN ", "qarn.io.qdx2sql"),
                HasSubstr("defines 'SupportedVariables' as a table other than the table of the cache schema."));
  }
}

}  // namespace
