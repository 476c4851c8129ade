// The MGF writer node body in a temporary acquisition directory: file naming, records per
// compound, completion (commit and discard), failures, and a strict reading of what it wrote.
#include <zorvex/algos/mgf_sink.hpp>

#include "comma_locale.hpp"
#include "compound_fixture.hpp"
#include "sink_test_support.hpp"

#include <featurescore/mgf_reader.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace zorvex_sink_test;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using qarn::test_support::readFile;
using qarn::test_support::TempDir;
using qarn::test_support::writeFile;
using qarn::zvx::FeatureFinder3d;
using qarn::zvx::FeatureFinder4d;
using qarn::zvx::MGFOutput;
using qarn::zvx::ZorvexCompound;
namespace fs = boost::filesystem;

// Captured log lines are filtered by this logger name, so messages of other loggers do not affect
// the checks.
char const* const kLogger = "qarn.zvx.MGFOutput";
// The peak lines of makeCompound in deisotoped form. The two peaks of the doubly charged compound
// become one singly charged line: neutral mass 800 plus a proton is 801.007276, and 1000 + 500 is
// 1500. The unassigned peaks follow without a charge.
std::string const kPeakLines = "801.007276 1500 1+\n250.000000 300\n260.000000 20\n";

/// An acquisition folder "run7.d" inside a temporary folder.
struct Acquisition {
  // The order of the members matters: they are initialised from top to bottom, and each of the
  // others is built from `dir` or `folder`.
  TempDir dir{"zorvex-mgf"};
  fs::path folder = dir.path() / "run7.d";
  qarn::io::mavo::MsInputInfo info = acquisition(dir.path().string(), "run7.d");
  std::string mgf = (folder / "run7.mgf").string();

  // The folder has to exist before the first record, because the writer does not create it and
  // fails when it is missing.
  Acquisition() { fs::create_directories(folder); }
};

/// Precursor `number` (charge 2, isolation m/z 500) with one doubly charged compound of neutral
/// mass 800 and two unassigned peaks; `rows` LC-MS feature rows.
ZorvexCompound makeCompound(unsigned long number, std::vector<MiniFeature3d> rows = {}) {
  ZorvexCompound c;
  // At charge 2 the m/z 400 + a stands for the neutral mass 2 * 400 = 800, and the second peak
  // lies 0.5 higher, one mass unit divided by the charge.
  double const a = kProtonAdduct;
  c.compoundList = makeList({{400.0 + a, 1000.0f}, {400.5 + a, 500.0f}, {250.0, 300.0f}, {260.0, 20.0f}},
                            {{ComponentDef{2, {0, 1}, 0}}});
  // The time depends on the number, so a title can be checked by hand: precursor 9 is at 609 s,
  // which is 10.150000 min.
  c.precursorInfo = makePrecursor(number, 600.0 + number, 500.0, 2);
  c.assignedFeatures3d = std::move(rows);
  return c;
}

// Reuses the peaks and the precursor of makeCompound and leaves its LC-MS rows empty, so only the
// ion mobility rows are there to be written.
ZorvexCompound makeCompound4d(unsigned long number, std::vector<MiniFeature4d> rows) {
  ZorvexCompound c = makeCompound(number);
  c.assignedFeatures4d = std::move(rows);
  return c;
}

// `values` lists only the settings a test wants to change; with an empty list the body runs on its
// defaults, which the tests below show to be Lyvora titles and deisotoped peaks.
template <class FF = FeatureFinder3d>
void configureMgf(MGFOutput<FF>& body, std::vector<std::pair<std::string, boost::any>> const& values = {}) {
  configure(body, values);
}

// Collects the values of a key in file order, so a missing header gives an empty vector and a
// repeated one gives several entries. Comparing with a vector of one element checks both.
std::vector<std::string> headerValues(featurescore::MgfRecord const& record, std::string const& key) {
  std::vector<std::string> values;
  for (auto const& [k, v] : record.headers)
    if (k == key) values.push_back(v);
  return values;
}

// The directory comes from fileName, up to the last slash or backslash, and the file name from
// analysisName without a final ".d" in either case. A "/" is put between them even after a path
// with backslashes.
TEST(MgfFileName, NamedAfterTheAcquisitionDirectory) {
  struct Case {
    std::string fileName;
    std::string shortName;
    std::string expected;
  };
  // "sampled.d" shows that exactly one suffix goes and not each trailing "d" or dot. The name ".d"
  // is kept whole, as cutting it would leave nothing, and a fileName without a directory gives an
  // empty result.
  std::vector<Case> const cases = {
      {"/data/run7.d/analysis.tdf", "run7.d", "/data/run7.d/run7.mgf"},
      {"/data/sampled.d/analysis.tdf", "sampled.d", "/data/sampled.d/sampled.mgf"},
      {"/data/RUN7.D/analysis.tdf", "RUN7.D", "/data/RUN7.D/RUN7.mgf"},
      // A folder whose name does not end in ".d" keeps its whole name.
      {"/data/run7/analysis.tdf", "run7", "/data/run7/run7.mgf"},
      {"/data/dx/analysis.tdf", "dx", "/data/dx/dx.mgf"},
      {"/data/run.7/analysis.tdf", "run.7", "/data/run.7/run.7.mgf"},
      {"/data/myrun.dd/analysis.tdf", "myrun.dd", "/data/myrun.dd/myrun.dd.mgf"},
      {"/data/.d/analysis.tdf", ".d", "/data/.d/.d.mgf"},
      {"C:\\data\\run7.d\\analysis.tdf", "run7.d", "C:\\data\\run7.d/run7.mgf"},
      {"analysis.tdf", "run7.d", ""},
  };
  for (Case const& c : cases) {
    qarn::io::mavo::MsInputInfo info;
    info.fileName = c.fileName;
    info.analysisName = c.shortName;
    EXPECT_EQ(MGFOutput<FeatureFinder3d>::mgfFileNameFor(info), c.expected) << c.fileName << " " << c.shortName;
  }
}

// Records go to a temporary file in the acquisition folder, and commit() moves it to the MGF name.
// A reader of that folder therefore sees no half-written MGF.
TEST(MgfWriter, FileAppearsOnlyWhenTheRunIsCommitted) {
  Acquisition acq;
  MGFOutput<FeatureFinder3d> body;
  configureMgf(body);
  std::string const log = capturedLog([&] {
    body.consume(acq.info, makeCompound(1), noMeta());
    body.consume(acq.info, makeCompound(2, {feature3d(5, 500.2, 2, 100.0f)}), noMeta());
  });
  EXPECT_EQ(body.fileName(), acq.mgf);
  EXPECT_NE(linesOf(log, "INFO ", kLogger).find("Created MGF file '" + acq.mgf + "'"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(acq.mgf)) << "nothing under the MGF name before the completion step";
  auto const before = filesIn(acq.folder);
  // The file has already been created by the first record, under a name that starts with
  // "run7.mgf." and goes on with a further part.
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before.begin()->rfind("run7.mgf.", 0), 0u) << "the temporary file lies beside the MGF name";

  body.commit();
  EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"run7.mgf"});
  auto const records = featurescore::readMgf(acq.mgf);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(readFile(acq.mgf).substr(0, 11), "BEGIN IONS\n");
  // The two SCANS forms show which header was used: the compound without rows gets the unassigned
  // one, the compound with a row gets the feature header.
  EXPECT_EQ(headerValues(records[0], "SCANS"), std::vector<std::string>{"1"});
  EXPECT_EQ(headerValues(records[1], "SCANS"), std::vector<std::string>{"MS: Y  MSMS: 2 candidate 1"});
  // Committing again, and a body without records, change nothing.
  body.commit();
  // The file is opened by the first record, so a body that never saw an acquisition has nothing to
  // commit and leaves the finished MGF alone.
  MGFOutput<FeatureFinder3d> idle;
  configureMgf(idle);
  idle.commit();
  EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"run7.mgf"});
}

// The message about overwriting belongs to commit(), which is why only that call is captured. Up
// to then the older file can still be read in full.
TEST(MgfWriter, CommitReplacesAnOlderFileWithTheOverwriteLine) {
  Acquisition acq;
  writeFile(acq.mgf, "old\n");
  MGFOutput<FeatureFinder3d> body;
  configureMgf(body);
  body.consume(acq.info, makeCompound(1), noMeta());
  EXPECT_EQ(readFile(acq.mgf), "old\n") << "the older file stays until the run completed";
  std::string const log = capturedLog([&] { body.commit(); });
  EXPECT_NE(linesOf(log, "INFO ", kLogger).find("Overwriting existing mgf file '" + acq.mgf + "'"), std::string::npos)
      << log;
  EXPECT_EQ(featurescore::readMgf(acq.mgf).size(), 1u);
  EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"run7.mgf"});
}

// The inner blocks end the life of each body before the folder is checked, so the destructor has
// run as well. Both ways out must remove the temporary file and keep the older MGF.
TEST(MgfWriter, FailedOrAbortedRunLeavesNoNewFile) {
  Acquisition acq;
  writeFile(acq.mgf, "old\n");
  {
    MGFOutput<FeatureFinder3d> discarded;
    configureMgf(discarded);
    discarded.consume(acq.info, makeCompound(1), noMeta());
    discarded.discard();
    // discard() ends the run just as commit() does. A later record would otherwise open a new file
    // that nobody completes.
    EXPECT_THROW(discarded.consume(acq.info, makeCompound(2), noMeta()), std::logic_error)
        << "a completed body takes no further records";
  }
  {
    // No commit() means no MGF: when an exception unwinds past the body, its destructor has to act
    // like discard().
    MGFOutput<FeatureFinder4d> abandoned;  // destroyed without completion step
    configureMgf(abandoned);
    abandoned.consume(acq.info, makeCompound4d(1, {}), noMeta());
  }
  EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"run7.mgf"});
  EXPECT_EQ(readFile(acq.mgf), "old\n");
}

// With `enable` off the body still accepts records and a commit, so callers need no special case,
// but it neither logs nor touches the older file.
TEST(MgfWriter, DisabledWritesNothing) {
  Acquisition acq;
  writeFile(acq.mgf, "old\n");
  MGFOutput<FeatureFinder3d> body;
  configureMgf(body, {{"enable", false}});
  std::string const log = capturedLog([&] {
    body.consume(acq.info, makeCompound(1), noMeta());
    body.commit();
  });
  EXPECT_EQ(linesOf(log, "INFO ", kLogger), "");
  EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"run7.mgf"});
  EXPECT_EQ(readFile(acq.mgf), "old\n");
}

// One compound gives one record per feature row, numbered from 1 in row order. Title, PEPMASS and
// CHARGE change from record to record, while the peak lines are the same in each.
TEST(MgfWriter, RecordsPerFeatureRowWithCandidateNumbersAndSharedPeakLines) {
  Acquisition acq;
  MGFOutput<FeatureFinder3d> body;
  configureMgf(body);
  std::vector<MiniFeature3d> const rows = {feature3d(11, 500.2, 2, 100.0f), feature3d(12, 500.4, 3, 200.0f),
                                           feature3d(13, 700.0, 1, 300.0f)};
  body.consume(acq.info, makeCompound(9, rows), noMeta());
  body.commit();
  std::string const text = readFile(acq.mgf);
  auto const records = featurescore::readMgf(acq.mgf);
  ASSERT_EQ(records.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(headerValues(records[k], "SCANS"),
              std::vector<std::string>{"MS: Y  MSMS: 9 candidate " + std::to_string(k + 1)});
    // Four peaks went in and three come out, since the two peaks of the charged compound are
    // merged into one line.
    EXPECT_EQ(records[k].peaks.size(), 3u);
  }
  EXPECT_EQ(headerValues(records[2], "TITLE"),
            std::vector<std::string>{"Cmpd 13, +MS2(500.000000), 25.000000eV, 10.150000 min #9"});
  // The whole second record, so that the order of the lines and the join between header, peaks and
  // end line are checked too. Charge 3 and m/z 500.4 come from row 12, the isolation m/z 500 from
  // the precursor.
  std::string const record2 = "BEGIN IONS\nTITLE=Cmpd 12, +MS2(500.000000), 25.000000eV, 10.150000 min #9\n"
                              "RTINSECONDS=609.000000\nSCANS=MS: Y  MSMS: 9 candidate 2\nPEPMASS=500.400000 200\n"
                              "CHARGE=3+\n" +
                              kPeakLines + "END IONS\n";
  EXPECT_NE(text.find(record2), std::string::npos) << text;
}

// Checks that the writer works out the best feature and the ion fractions and hands them to the
// style. MsBrolan is used because its title shows both.
TEST(MgfWriter, BestFeatureAndPifsReachTheTitles) {
  Acquisition acq;
  MGFOutput<FeatureFinder3d> body;
  configureMgf(body, {{"mgfMode", std::string("msbrolan")}});
  using Profile = std::vector<std::pair<float, float>>;
  auto row = [](std::uint64_t id, double mz, float level) {
    // The profile has a single point at 609 s, the time of precursor 9, so `level` is the row's
    // signal at the moment of fragmentation.
    return feature3d(id, mz, 2, 100.0f, std::nullopt, 60.0f, {55.0f, 65.0f, 3.0f},
                     makeMoreInfo(2, Profile{{609.0f, level}}));
  };
  body.consume(acq.info, makeCompound(9, {row(20, 500.2, 1.0f), row(21, 500.4, 3.0f), row(22, 900.0, 5.0f)}), noMeta());
  body.commit();
  auto const records = featurescore::readMgf(acq.mgf);
  ASSERT_EQ(records.size(), 3u);
  // These numbers are ids plus one, so "Silind: 21" names row 20 as the best feature, although row
  // 21 has the larger ion fraction.
  std::vector<std::string> const expected = {" Precursor: 0 _multi_ Charge: 2 FeatureIntensity: 100.000000 Feature#: 21 ",
                                             " Silind: 21 Charge: 2 FeatureIntensity: 100.000000 Feature#: 22 ",
                                             " Silind: 21 Charge: 2 FeatureIntensity: 100.000000 Feature#: 23 "};
  // The fractions are 1 / (1 + 3) = 0.25 and 3 / (1 + 3) = 0.75. The row at m/z 900, far from the
  // isolated 500, gets 0 and is not part of the sum either, or its 5 would lower the other two.
  std::vector<std::string> const pifs = {"FeaturePif: 0.250000 ", "FeaturePif: 0.750000 ", "FeaturePif: 0.000000 "};
  for (std::size_t k = 0; k < 3; ++k) {
    std::string const title = headerValues(records[k], "TITLE").at(0);
    EXPECT_NE(title.find(expected[k]), std::string::npos) << title;
    EXPECT_NE(title.find(pifs[k]), std::string::npos) << title;
    EXPECT_EQ(records[k].pepmass.size(), 1u) << "every MsBrolan feature record has its precursor mass";
  }
}

// With multi-peptide entries each compound with rows gives one record, and a single row is no
// exception: it is titled "1 Cmpds". A compound without rows keeps the unassigned header.
TEST(MgfWriter, UnassignedAndMultiPeptideRecords) {
  Acquisition acq;
  MGFOutput<FeatureFinder3d> body;
  configureMgf(body, {{"enableMultiPeptideEntries", true}});
  ZorvexCompound empty = makeCompound(3);
  // Without peaks the record is still written, with a header and no peak lines, and a debug
  // message reports it. The number of records thus still matches the number of precursors.
  empty.compoundList = makeList({}, {});
  std::string const log = capturedLog([&] {
    body.consume(acq.info, empty, noMeta());
    body.consume(acq.info, makeCompound(4, {feature3d(30, 500.2, 2, 10.0f)}), noMeta());
    body.consume(acq.info, makeCompound(5, {feature3d(31, 500.2, 2, 10.0f), feature3d(32, 500.3, 2, 10.0f)}), noMeta());
  });
  EXPECT_NE(linesOf(log, "DEBUG", kLogger).find("precursor #3 does not contain fragment peaks."), std::string::npos);
  body.commit();
  std::string const text = readFile(acq.mgf);
  // The search starts at 1 to pass the first "BEGIN IONS" and stop at the second, which cuts out
  // exactly the first record.
  EXPECT_EQ(text.substr(0, text.find("BEGIN IONS", 1)),
            "BEGIN IONS\nTITLE=Cmpd X, +MS2(500.000000, 2+), 25.000000eV, 10.050000 min #3\nRTINSECONDS=603.000000\n"
            "PEPMASS=500.000000\nSCANS=3\nCHARGE=2+\nEND IONS\n");
  auto const records = featurescore::readMgf(acq.mgf);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(headerValues(records[1], "TITLE"),
            std::vector<std::string>{"1 Cmpds, +MS2(500.000000), 25.000000eV, 10.066667 min #4"});
  EXPECT_EQ(headerValues(records[2], "TITLE"),
            std::vector<std::string>{"2 Cmpds, +MS2(500.000000), 25.000000eV, 10.083333 min #5"});
  // The extra "Cmpd 32 " line has no key, and the reader still has to accept the record and find
  // its three peaks after it.
  EXPECT_NE(text.find("#5\nCmpd 32 \nRTINSECONDS="), std::string::npos) << text;
  EXPECT_EQ(records[2].peaks.size(), 3u);
}

// The limit of a record is charge * (m/z - proton mass), and a converted line with a larger
// neutral mass is left out. A record of a feature row takes charge and m/z from that row, not from
// the precursor.
TEST(MgfWriter, NeutralMassLimitOfCutTooHighMasses) {
  Acquisition acq;
  // The compound's single converted line has the neutral mass 800.
  struct Case {
    char const* name;
    std::vector<std::pair<std::string, boost::any>> settings;
    std::vector<MiniFeature3d> rows;
    bool keepsTheLine;
  };
  // The numbers in the names are rounded: 2 * (500 - 1.007276) = 997.99 keeps the mass 800, and 1
  // * (500.2 - 1.007276) = 499.19 drops it. A multi-peptide record takes the largest limit of its
  // rows, so a line stays if it is possible for at least one of them.
  std::vector<Case> const cases = {
      {"unassigned: limit from PEPMASS 500 and charge 2 (998)", {}, {}, true},
      {"row of charge 1 at 500.2 (499)", {}, {feature3d(1, 500.2, 1, 1.0f)}, false},
      {"raw peak list: no limit", {{"deisotopedPeaklist", false}}, {feature3d(1, 500.2, 1, 1.0f)}, true},
      {"multi-peptide: the larger of 499 and 1398",
       {{"enableMultiPeptideEntries", true}},
       {feature3d(1, 500.2, 1, 1.0f), feature3d(2, 700.0, 2, 1.0f)},
       true},
      {"multi-peptide: the larger of 499 and 599",
       {{"enableMultiPeptideEntries", true}},
       {feature3d(1, 500.2, 1, 1.0f), feature3d(2, 600.0, 1, 1.0f)},
       false},
  };
  for (Case const& c : cases) {
    // Every case writes to the same acquisition, and its commit replaces the file of the case
    // before, so the text read below belongs to this case alone.
    MGFOutput<FeatureFinder3d> body;
    auto settings = c.settings;
    settings.emplace_back("cutTooHighMasses", true);
    configureMgf(body, settings);
    body.consume(acq.info, makeCompound(1, c.rows), noMeta());
    body.commit();
    std::string const text = readFile(acq.mgf);
    // The compound appears in one of two forms, depending on the peak list setting: the converted
    // line, or the raw peak at 401.007276 with its own intensity 1000. Either one counts as kept.
    bool const deisotoped = text.find("801.007276 1500 1+\n") != std::string::npos;
    bool const raw = text.find("401.007276 1000\n") != std::string::npos;
    EXPECT_EQ(deisotoped || raw, c.keepsTheLine) << c.name << "\n" << text;
    EXPECT_NO_THROW(featurescore::readMgf(acq.mgf)) << c.name;
  }
}

TEST(MgfWriter, EveryStyleAndFinderWritesStrictlyReadableRecordsUnderACommaLocale) {
  // Stays in force while the files are written, so a number formatted by the locale would break
  // the strict reading below.
  ScopedCommaLocale comma;
  using Profile = std::vector<std::pair<float, float>>;
  for (std::string mode : {"lyvora", "msbrolan", "kestrix"}) {
    for (bool multi : {false, true}) {
      // The writer refuses this pair of settings when it is configured, as a later test shows.
      if (mode == "msbrolan" && multi) continue;
      for (bool deisotoped : {true, false}) {
        // A new folder for each combination keeps the files apart, and on a failure the text
        // printed is that of the combination named in `what`.
        Acquisition acq;
        MGFOutput<FeatureFinder4d> body;
        configureMgf(body, {{"mgfMode", mode}, {"enableMultiPeptideEntries", multi}, {"deisotopedPeaklist", deisotoped},
                            {"fillStrategy", std::string("threshold")}, {"fillNonDeconvolutedValue", 0.01}});
        alg::QuelfInfo quelf;
        quelf.parentFrameId = 3;
        quelf.peakMobility = 1.0;
        quelf.msmsFrameIds = {4, 5};
        // The rows have the charges 2, 0 and -1, and one has an area while the others do not, so
        // the different forms of charge and intensity pass through the reader.
        ZorvexCompound withQuelf = makeCompound4d(
            2, {feature4d(7, 500.2, 2, 1234.5f, 1.0f, 98765.4f, 60.0f, {55.0f, 65.0f, 3.0f}, {0.9f, 1.1f},
                          makeMoreInfo(3, Profile{{602.0f, 5.0f}})),
                feature4d(8, 500.3, 0, 10.0f, 1.1f, std::nullopt, 60.0f, {55.0f, 65.0f, 3.0f}, {0.9f, 1.1f},
                          makeMoreInfo(3, Profile{{602.0f, 5.0f}})),
                feature4d(9, 500.4, -1, 10.0f, 1.2f)});
        withQuelf.precursorInfo.quelfInfo = quelf;
        body.consume(acq.info, makeCompound4d(1, {}), noMeta());
        body.consume(acq.info, withQuelf, noMeta());
        ZorvexCompound unknownCharge = makeCompound4d(3, {});
        // An unassigned precursor of unknown charge gives no CHARGE line, which the reader has to
        // accept as well.
        unknownCharge.precursorInfo.charge = 0;
        body.consume(acq.info, unknownCharge, noMeta());
        body.commit();
        std::string const what = mode + (multi ? " multi" : "") + (deisotoped ? "" : " raw");
        std::vector<featurescore::MgfRecord> records;
        ASSERT_NO_THROW(records = featurescore::readMgf(acq.mgf)) << what << "\n" << readFile(acq.mgf);
        // Separate records: 1 for the first compound, 3 for the rows of the second and 1 for the
        // third make 5. With multi-peptide entries the three rows share one record, which leaves
        // 3.
        EXPECT_EQ(records.size(), multi ? 3u : 5u) << what;
        for (auto const& record : records) {
          EXPECT_EQ(headerValues(record, "TITLE").size(), 1u) << what;
          // The Lyvora multi-peptide header has no PEPMASS line, as stored files have it.
          if (!(mode == "lyvora" && multi)) {
            EXPECT_GE(record.pepmass.size(), 1u) << what;
          }
          EXPECT_EQ(headerValues(record, "RTINSECONDS").size(), 1u) << what;
          EXPECT_FALSE(record.peaks.empty()) << what;
        }
      }
    }
  }
}

// The error comes from the configuration, before any record and any file, so a long run does not
// fail only at its first spectrum. Both keys are named because either one can be changed to
// resolve it.
TEST(MgfWriter, MsBrolanWithMultiPeptideEntriesIsRefusedNamingBothKeys) {
  MGFOutput<FeatureFinder3d> body;
  std::string const error = errorOf(
      [&] { configureMgf(body, {{"mgfMode", std::string("msbrolan")}, {"enableMultiPeptideEntries", true}}); });
  EXPECT_NE(error.find("mgfMode 'msbrolan'"), std::string::npos) << error;
  EXPECT_NE(error.find("enableMultiPeptideEntries"), std::string::npos) << error;
}

TEST(MgfWriter, ModesOutsideTheListKeepTheStyleAndOmbrineIsKestrix) {
  // Copies all declared parameters with their defaults and replaces only mgfMode, so the body
  // finds each key it asks for and a value outside the list still gets to it.
  auto definition = [](std::string const& mode) {
    // A parameter source that checks no constraint.
    qarn::mavo::ParameterSet set("MGFOutput");
    MGFOutput<FeatureFinder3d>::getParameterDefinition(set);
    qarn::mavo::ParameterSet loose("MGFOutput");
    for (std::string const& key : set.getKeys()) {
      boost::any value = set.getParameterValueAny(key);
      if (key == "mgfMode") value = mode;
      loose.addParameter(key, "", value, false);
    }
    return loose;
  };
  Acquisition acq;
  struct Case {
    std::string mode;
    std::string title;
    std::string info;
  };
  // "wild" leaves the default in place, seen by the Lyvora title "Cmpd X". "ombrine" selects the
  // Kestrix title "No Feature" and is announced by a log line.
  for (Case const& c : {Case{"wild", "TITLE=Cmpd X", ""}, Case{"ombrine", "TITLE=No Feature", "Talvek Kestrix MGF formatting."}}) {
    MGFOutput<FeatureFinder3d> body;
    std::string const log = capturedLog([&] {
      body.setParameters(definition(c.mode));
      body.consume(acq.info, makeCompound(1), noMeta());
    });
    body.commit();
    EXPECT_EQ(readFile(acq.mgf).find("BEGIN IONS\n" + c.title), 0u) << c.mode;
    std::string const info = linesOf(log, "INFO ", kLogger);
    // The log also has the line about the created file, so the check looks for the word
    // "formatting" and not for an empty log.
    if (c.info.empty())
      EXPECT_EQ(info.find("formatting"), std::string::npos) << log;
    else
      EXPECT_NE(info.find(c.info), std::string::npos) << log;
  }
}

// A record that fails while it is being built must leave the file as it was and the body usable:
// the compound after it is written as usual. This differs from a failed write, which ends the
// output for good.
TEST(MgfWriter, AFailedRecordNeverReachesTheFile) {
  Acquisition acq;
  MGFOutput<FeatureFinder3d> body;
  configureMgf(body);
  ZorvexCompound broken = makeCompound(2, {feature3d(1, 500.2, 2, 1.0f), feature3d(2, 500.3, 2, 1.0f)});
  alg::MsDeconvolutionCompound noComponents;
  // A compound without components cannot be turned into peak lines. It is appended after a valid
  // one and the precursor has two rows, so a writer that put out text step by step would leave a
  // visible part behind.
  broken.compoundList.appendCompound(noComponents);
  body.consume(acq.info, makeCompound(1), noMeta());
  EXPECT_THROW(body.consume(acq.info, broken, noMeta()), std::runtime_error);
  body.consume(acq.info, makeCompound(3), noMeta());
  body.commit();
  auto const records = featurescore::readMgf(acq.mgf);
  ASSERT_EQ(records.size(), 2u) << "no record, and no part of one, of the failed compound";
  EXPECT_EQ(headerValues(records[1], "SCANS"), std::vector<std::string>{"3"});
}

// The folder "gone.d" was never created, so opening the file fails at the first record. The
// message has the full path, followed by a colon and the reason.
TEST(MgfWriter, UnwritableAcquisitionFailsNamingTheFile) {
  Acquisition acq;
  qarn::io::mavo::MsInputInfo missing = acquisition(acq.dir.path().string(), "gone.d");
  MGFOutput<FeatureFinder3d> body;
  configureMgf(body);
  std::string const error = errorOf([&] { body.consume(missing, makeCompound(1), noMeta()); });
  EXPECT_EQ(error.rfind("Couldn't open output file " + (acq.dir.path() / "gone.d" / "gone.mgf").string() + ": ", 0), 0u)
      << error;

  // Without a directory in fileName the MGF name is empty. The body has to report this as a file
  // it cannot open and not write into the current directory.
  qarn::io::mavo::MsInputInfo bare;
  bare.fileName = "analysis.tdf";
  bare.analysisName = "run7.d";
  MGFOutput<FeatureFinder3d> other;
  configureMgf(other);
  EXPECT_EQ(errorOf([&] { other.consume(bare, makeCompound(1), noMeta()); }).rfind("Couldn't open output file ", 0), 0u);
}

TEST(MgfWriter, WriteErrorFailsTheRunNamingTheFile) {
  Acquisition acq;
  writeFile(acq.mgf, "old\n");
  MGFOutput<FeatureFinder3d> body;
  configureMgf(body);
  // This record is written before the limit is set, so the temporary file exists and the failure
  // below hits a write, not the opening.
  body.consume(acq.info, makeCompound(1), noMeta());
  // A file-size limit makes the next write fail with EFBIG (its signal ignored).
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The default action of SIGXFSZ ends the process, so it has to be ignored before the limit is
  // lowered; the write then returns an error instead.
  auto const previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // The first record alone is longer than 64 bytes, so the file cannot grow any further. Only the
  // soft limit is lowered, which lets the process raise it again afterwards.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string const error = errorOf([&] { body.consume(acq.info, makeCompound(2), noMeta()); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler are put back before the checks, so that these run under normal conditions
  // and a failed check cannot leave the limit to other tests.
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_NE(error.find("'" + acq.mgf + "'"), std::string::npos) << error;
  // The limit is lifted by now and a write could succeed again, but the body remembers the
  // failure. Going on would give an MGF with a gap in it.
  EXPECT_THROW(body.consume(acq.info, makeCompound(3), noMeta()), std::runtime_error) << "no record after the failure";
  EXPECT_THROW(body.commit(), std::runtime_error) << "the run cannot complete its MGF";
  // The temporary file is gone although `body` still exists, so the cleanup does not wait for the
  // destructor.
  EXPECT_EQ(filesIn(acq.folder), std::set<std::string>{"run7.mgf"});
  EXPECT_EQ(readFile(acq.mgf), "old\n");
}

// Commit puts the new file in the place of the link itself. Opening the MGF name for writing would
// go through the link and overwrite its target.
TEST(MgfWriter, CommitReplacesAPlantedLinkWithoutFollowingIt) {
  Acquisition acq;
  std::string const target = acq.dir.file("elsewhere.txt");
  writeFile(target, "keep\n");
  fs::create_symlink(target, acq.mgf);
  MGFOutput<FeatureFinder3d> body;
  configureMgf(body);
  body.consume(acq.info, makeCompound(1), noMeta());
  body.commit();
  // is_symlink looks at the entry itself and does not follow it, so this shows that a regular file
  // has taken the place of the link.
  EXPECT_FALSE(fs::is_symlink(acq.mgf));
  EXPECT_EQ(featurescore::readMgf(acq.mgf).size(), 1u);
  EXPECT_EQ(readFile(target), "keep\n");
}

}  // namespace
