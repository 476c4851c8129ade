// The precursor list source over generated older-format acquisitions: the records against the
// generator's plan (also at equal retention times), acquisitions without MS/MS spectra and
// acquisitions that cannot be opened.

#include <zvx3d/precursor_info_source.hpp>

#include <mavo/nodes/internal/body_traits.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <qdxsynth/synthesizer.hpp>
#include <qdx2sql/qdx2sql.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem.hpp>

#include <fstream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using qarn::algorithm::PrecursorInfo;
using qarn::test_support::capturedLog;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;
using qarn::zvx::PrecursorInfoSource;

// Used to pick the source's own lines out of a captured log that may hold lines of other loggers.
constexpr char const* kLogger = "qarn.zvx.PrecursorInfoSource";

static_assert(qarn::mavo::detail::HasCallbackSetter<PrecursorInfoSource>, "the node hands its callback to the body");

// Keeps the name and information of each reported event in order of arrival. It never asks for
// cancellation and drops progress.
class RecordingCallback : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return false; }
  void reportProgress(double) const override {}
  void reportEvent(qarn::mavo::ProcessingEvent const& event) const override {
    events.emplace_back(event.getName(), event.getInfo());
  }
  // Mutable because the interface declares reportEvent const, while recording has to append.
  mutable std::vector<std::pair<std::string, std::string>> events;
};

// Base settings for the generated runs; tests that need another shape copy them and change single
// fields before building the acquisition.
qdxsynth::Options smallRun() {
  qdxsynth::Options o;
  o.spectra = 36;
  o.bins = 20000;
  o.threads = 1;
  return o;
}

/// A generated acquisition "run.d" with its plan and the description the source is given.
struct Acquisition {
  // Declared first, so the directory exists before the constructor body writes into it and is
  // removed after the other members are gone.
  qarn::test_support::TempDir dir{"zvx3d-precursors"};
  qdxsynth::Options options;
  qdxsynth::Synthesizer synth;
  qarn::io::mavo::MsInputInfo info;

  // File and plan come from the same options, which is what makes the plan a valid expectation for
  // the file. The MS/MS count in the description is the planned one; tests overwrite it afterwards
  // to make the description disagree with the data.
  explicit Acquisition(qdxsynth::Options const& o = smallRun()) : options(o), synth(o) {
    qdxsynth::generate(options, std::filesystem::path(folder().string()));
    info.fileName = (folder() / "analysis.qdx").string();
    info.analysisName = "run.d";
    info.numberMsmsSpectra = msmsSpectra().size();
  }
  fs::path folder() const { return dir.path() / "run.d"; }

  /// The planned MS/MS spectra in the cache's order: retention time, then id.
  std::vector<qdxsynth::SpectrumDescription> msmsSpectra() const { return synth.msmsLineSpectra(); }

  /// The planned precursor that spectrum `id` fragments.
  synthcommon::PrecursorTruth const& precursorOf(std::uint32_t id) const {
    // Searches the planned precursors for the first one whose frame list contains the id.
    for (auto const& p : synth.plannedTruth().precursors) {
      if (std::find(p.frames.begin(), p.frames.end(), id) != p.frames.end()) return p;
    }
    // A spectrum without a planned precursor is an error of the test's setup, so it throws and
    // does not return some arbitrary record.
    throw std::out_of_range("no planned precursor for spectrum " + std::to_string(id));
  }
};

// Names of the direct entries only, without descending. Comparing two such sets shows whether a
// call left a new file in the folder.
std::set<std::string> entriesOf(fs::path const& dir) {
  std::set<std::string> names;
  for (auto const& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

/// Every record against the plan: number and retention time of its spectrum, in the cache's
/// order, and the precursor values that spectrum was planned with.
void expectRecordsOfPlan(Acquisition const& acq, std::vector<PrecursorInfo> const& records) {
  auto const spectra = acq.msmsSpectra();
  // A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from indexing
  // past the shorter list.
  ASSERT_EQ(records.size(), spectra.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    PrecursorInfo const& r = records[i];
    auto const& s = spectra[i];
    SCOPED_TRACE("record " + std::to_string(i) + " of spectrum " + std::to_string(s.id));
    EXPECT_EQ(r.number, s.id);
    EXPECT_NEAR(r.rt, s.rt, 1e-9);
    auto const& planned = acq.precursorOf(s.id);
    // The plan holds the charge without the polarity's sign: for polarity 1 a planned charge of 2
    // must be read as -2, otherwise as 2.
    EXPECT_EQ(r.charge, s.polarity == 1 ? -planned.charge : planned.charge);
    // The record carries the magnitude of the energy, so a planned -20 is expected as 20.
    EXPECT_NEAR(r.collisionEnergy, std::abs(planned.collisionEnergy), 1e-9);
    // The tolerance is relative, one part per million: at m/z 500 a difference of 0.0005 is
    // accepted.
    EXPECT_NEAR(r.isolationMz, planned.storedIsolationMz, 1e-6 * planned.storedIsolationMz);
    EXPECT_EQ(r.monoisotopicMz, r.isolationMz);
    // The planned width is split evenly around the centre: m/z 500 with width 3 gives 498.5 to
    // 501.5. The centre is taken from the record itself, so the looser tolerance allowed above
    // does not enter this tight comparison.
    EXPECT_NEAR(r.isolationWindowLower, r.isolationMz - planned.isolationWidth / 2, 1e-9);
    EXPECT_NEAR(r.isolationWindowUpper, r.isolationMz + planned.isolationWidth / 2, 1e-9);
    EXPECT_FALSE(r.quelfInfo.has_value());
  }
}

TEST(PrecursorInfoSource, ListsThePrecursorOfEveryMsmsSpectrum) {
  Acquisition acq;
  // Guards against an almost empty plan, with which the comparison of the records would prove
  // little.
  ASSERT_GT(acq.info.numberMsmsSpectra, 3u);
  PrecursorInfoSource body;
  RecordingCallback callback;
  body.setAlgorithmCallbackInfo(&callback);
  std::vector<PrecursorInfo> records;
  std::string const log = capturedLog([&] { body.process(acq.info, records); });
  expectRecordsOfPlan(acq, records);
  EXPECT_TRUE(callback.events.empty());
  // The level is padded to five characters, hence the blank after INFO.
  std::string const lines = linesOf(log, "INFO ", kLogger);
  EXPECT_NE(lines.find("Trying to open " + acq.info.fileName + " to read Msms info."), std::string::npos) << log;
  EXPECT_NE(lines.find("Calibration state selector is empty, using instrument calibration from tdf."), std::string::npos);
  EXPECT_NE(linesOf(log, "DEBUG", kLogger).find("Extracted " + std::to_string(records.size()) + " triggers (PrecursorInfos)."),
            std::string::npos)
      << log;
}

TEST(PrecursorInfoSource, EachRecordKeepsItsSpectrumAtEqualRetentionTimes) {
  // Thirty MS/MS slots in a cycle of ten time ticks: many MS/MS spectra share a retention time.
  qdxsynth::Options o = smallRun();
  // Thirty slots share ten time ticks, so on average three MS/MS spectra fall on one tick and
  // their retention times coincide.
  o.cycleSeconds = 0.001;
  o.msmsPerCycle = 30;
  o.spectra = 93;
  o.rtSigmaMin = 0.0005;
  o.rtSigmaMax = 0.001;
  // Both polarities are run because the expected sign of the charge depends on it.
  for (auto const polarity : {qdxsynth::Polarity::Positive, qdxsynth::Polarity::Negative}) {
    o.polarity = polarity;
    Acquisition acq(o);
    auto const spectra = acq.msmsSpectra();
    std::size_t ties = 0;
    // Compares neighbours only, which suffices because the plan is sorted by retention time. Three
    // spectra at one time count as two ties.
    for (std::size_t i = 1; i < spectra.size(); ++i) ties += spectra[i].rt == spectra[i - 1].rt ? 1 : 0;
    ASSERT_GT(ties, 2u) << "the plan must hold MS/MS spectra of equal retention time";
    PrecursorInfoSource body;
    std::vector<PrecursorInfo> records;
    body.process(acq.info, records);
    expectRecordsOfPlan(acq, records);
  }
}

TEST(PrecursorInfoSource, NoMsmsSpectraGiveAnEmptyList) {
  // Described without MS/MS spectra: the file is not even opened (no cache appears).
  {
    Acquisition acq;
    // The file does hold MS/MS spectra; only the description denies them. An empty result
    // therefore shows that the source goes by the description.
    acq.info.numberMsmsSpectra = 0;
    // Taken before the call, because opening the acquisition would add the cache file to this
    // folder.
    auto const before = entriesOf(acq.folder());
    PrecursorInfoSource body;
    std::vector<PrecursorInfo> records;
    std::string const log = capturedLog([&] { body.process(acq.info, records); });
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(entriesOf(acq.folder()), before);
    // Not a single line from the source, so not even the message that it tries to open the file.
    EXPECT_EQ(countOf(log, kLogger), 0u) << log;
  }
  // Described with MS/MS spectra that the cache does not hold: opened, nothing read.
  {
    qdxsynth::Options o = smallRun();
    o.msmsPerCycle = 0;
    Acquisition acq(o);
    // Set after construction, where the planned count of zero had been filled in, so that the
    // source does open the file.
    acq.info.numberMsmsSpectra = 4;
    PrecursorInfoSource body;
    RecordingCallback callback;
    body.setAlgorithmCallbackInfo(&callback);
    std::vector<PrecursorInfo> records;
    std::string const log = capturedLog([&] { body.process(acq.info, records); });
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(callback.events.empty());
    EXPECT_NE(linesOf(log, "DEBUG", kLogger).find("Extracted 0 triggers (PrecursorInfos)."), std::string::npos) << log;
    // The message that announces reading must be absent when there are no rows.
    EXPECT_EQ(countOf(log, "Will read "), 0u) << log;
  }
}

TEST(PrecursorInfoSource, AnAcquisitionThatCannotBeOpenedGivesOneEventAndNoRecords) {
  qarn::test_support::TempDir dir("zvx3d-precursors");
  qarn::io::mavo::MsInputInfo info;
  // The temporary directory exists, but "gone.d" is never created in it.
  info.fileName = (dir.path() / "gone.d" / "analysis.qdx").string();
  info.numberMsmsSpectra = 12;
  // The second round leaves the callback unset: the source must then manage without reporting the
  // event and still log the error.
  for (bool const withCallback : {true, false}) {
    PrecursorInfoSource body;
    RecordingCallback callback;
    if (withCallback) body.setAlgorithmCallbackInfo(&callback);
    std::vector<PrecursorInfo> records;
    std::string log;
    // A file that cannot be opened is reported through the callback and the log, not by an
    // exception to the caller.
    ASSERT_NO_THROW(log = capturedLog([&] { body.process(info, records); })) << withCallback;
    EXPECT_TRUE(records.empty());
    std::string const errors = linesOf(log, "ERROR", kLogger);
    // Exactly one error line with this text, so the failure is not logged again on its way out.
    EXPECT_EQ(countOf(errors, "Could not open analysis '" + info.fileName + "' in SequentialPeaklistReaderQDX: "), 1u)
        << log;
    if (withCallback) {
      // Comparing the whole list also proves that no second event was reported.
      EXPECT_EQ(callback.events, (std::vector<std::pair<std::string, std::string>>{{"FileCannotOpen", info.fileName}}));
    }
  }
}

TEST(PrecursorInfoSource, ACacheDamagedAmidTheRowsIsBuiltAgainAndGivesEveryRecordNotAShortList) {
  // Enough spectra for the calibration table of the cache to fill several pages.
  qdxsynth::Options o = smallRun();
  o.spectra = 600;
  Acquisition acq(o);
  // The cache beside the data, as the source opens it; then the last page of its calibration
  // table is overwritten, which only the per-spectrum reads of the later rows would reach: the
  // opening's integrity check finds it first.
  std::string cache;
  {
    // Opening the facade creates the cache. The inner scope ends its life before the file is
    // altered; only the path is carried out.
    qarn::io::Qdx2Sql::VariablesPrefs variables;
    variables.selection = 1;
    qarn::io::Qdx2Sql facade(acq.info.fileName, {}, variables);
    cache = facade.getSQLiteDBFileName().string();
  }
  auto const spectra = acq.msmsSpectra();
  int page = 0;
  int pageSize = 0;
  {
    CppSQLite3DB db;
    db.open(cache);
    pageSize = db.execScalar("PRAGMA page_size");
    // The dbstat table of SQLite has one row per page of the database. Sorting the leaf pages by
    // path in descending order puts the last leaf of the table first.
    page = db.execScalar("SELECT pageno FROM dbstat WHERE name = 'Transformators' AND pagetype = 'leaf' "
                         "ORDER BY path DESC LIMIT 1");
    int const lastLeafRows = db.execScalar("SELECT ncell FROM dbstat WHERE name = 'Transformators' AND "
                                           "pagetype = 'leaf' ORDER BY path DESC LIMIT 1");
    // Steps back from the highest ID by the rows of the last leaf less one. With IDs 1 to 100 and
    // 20 rows on that leaf, the offset 19 yields 81, the first ID stored there.
    int const firstOfLastLeaf = db.execScalar("SELECT ID FROM Transformators ORDER BY ID DESC LIMIT 1 OFFSET " +
                                              std::to_string(lastLeafRows - 1));
    auto const transformatorOf = [&db](std::uint32_t spectrum) {
      return db.execScalar("SELECT TransformatorId FROM Spectra WHERE Id = " + std::to_string(spectrum));
    };
    // Together these two checks place the damage between the first and the last row. Without them
    // the overwritten page might be needed by no row, or already by the first.
    ASSERT_LT(transformatorOf(spectra.front().id), firstOfLastLeaf) << "the first rows are read before the damage";
    ASSERT_GE(transformatorOf(spectra.back().id), firstOfLastLeaf) << "the last row needs the damaged page";
    // The connection is closed before the raw write, so SQLite no longer holds the file or any of
    // its pages in memory.
    db.close();
  }
  {
    std::fstream file(cache, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite counts pages from 1: page 3 of 4096 bytes starts at byte 8192. The cast comes before
    // the multiplication, so the offset is not computed in int.
    file.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    // Exactly one page long, so neighbouring pages and the file size stay as they were.
    std::string const garbage(static_cast<std::size_t>(pageSize), '\xff');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }

  PrecursorInfoSource body;
  RecordingCallback callback;
  body.setAlgorithmCallbackInfo(&callback);
  std::vector<PrecursorInfo> records;
  std::string name;
  std::string information;
  std::string const log = capturedLog([&] {
    // Caught inside the captured function, so that the capture ends normally and the log is at
    // hand for the messages below.
    try {
      body.process(acq.info, records);
    } catch (qarn::mavo::ProcessingEvent const& e) {
      name = e.getName();
      information = e.getInfo();
    }
  });
  // An empty name means that no event was thrown; otherwise the event's information and the log
  // are printed.
  EXPECT_EQ(name, "") << information << "\n" << log;
  EXPECT_TRUE(callback.events.empty()) << "the file was opened";
  // This warning comes from the logger of the cache code, not from the source's own, and shows
  // that the damage was found on opening.
  EXPECT_NE(linesOf(log, "WARN ", "qarn.io.qdx2sql").find("The SQLite cache '" + cache + "' fails its integrity check"),
            std::string::npos)
      << log;
  // The full count is what matters: stopping at the damaged page would have given a shorter list
  // that looks valid.
  EXPECT_EQ(records.size(), acq.info.numberMsmsSpectra);
}

}  // namespace
