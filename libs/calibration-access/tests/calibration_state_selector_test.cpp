// Choosing a calibration state: text forms, the selector factories and the resolution of a
// selector against tables of states (hand-made, written by the writer, and the generator's).
#include "writer_test_support.hpp"

#include "calibration-writer/calibration_schema.hpp"

#include <calibration-reader/calibration_state_selector.hpp>

#include <tdfsynth/generator.hpp>

#include <limits>
#include <optional>

namespace calibration_reader_test {
namespace {

using namespace qarn::io::calibration;
using calibration_writer_test::failure;
using Mode = CalibrationStateMode;

// ---------------------------------------------------------------------------------------------
// Text forms and reports

TEST(CalibrationStateSelector, ModesHaveTheirTextFormsBothWays) {
  std::vector<std::pair<Mode, std::string>> const forms = {
      {Mode::off, "off"}, {Mode::first, "first"}, {Mode::last, "last"}, {Mode::lastIncomplete, "lastIncomplete"}, {Mode::uuid, "uuid"}};
  for (auto const& [mode, text] : forms) {
    EXPECT_EQ(to_string(mode), text);
    EXPECT_EQ(from_string(text), mode);
  }
  // Pins the number behind the mode as well, so that a mode inserted before it would be noticed.
  EXPECT_EQ(static_cast<int>(from_string("lastIncomplete")), 3);
  for (char const* bad : {"Last", "LAST", " last", "last ", "", "lastincomplete"}) {
    EXPECT_EQ(failure([&] { from_string(bad); }), std::string("runtime: Invalid calibration mode ") + bad);
  }
  EXPECT_EQ(failure([] { to_string(static_cast<Mode>(5)); }), "runtime: Unexpected calibration mode");
  EXPECT_EQ(failure([] { to_string(static_cast<Mode>(-1)); }), "runtime: Unexpected calibration mode");
}

TEST(CalibrationStateSelector, NamedSelectorsTextRequestAndNeedForAnalysisInfo) {
  struct Case {
    CalibrationStateSelector selector;
    std::string text;
    // What was asked for, as mode, key and source. When a key is given the source is left empty,
    // even if the constructor received one.
    RequestedCalibrationStateInformation requested;
    // True when a complete state is searched, since completeness depends on the frame count,
    // polarities and mobility of the acquisition. A search by key or for an incomplete state does
    // without them.
    bool analysisInfoRequired;
  };
  // In the last case the request says less than the text: no mode stands for first incomplete, so
  // Mode::first is reported. The text and analysisInfoRequired are what tell it from
  // useFirst("s").
  std::vector<Case> const cases = {
      {CalibrationStateSelector::useByUUID("k-1"), "Using calibration state with uuid [k-1].", {Mode::uuid, "k-1", std::nullopt}, false},
      {CalibrationStateSelector::useLast(), "Using last calibration state from any source.", {Mode::last, std::nullopt, std::nullopt}, true},
      {CalibrationStateSelector::useLast("qc"), "Using last calibration state from source [qc].", {Mode::last, std::nullopt, "qc"}, true},
      {CalibrationStateSelector::useLastIncomplete("recal"), "Using last incomplete calibration state from source [recal].",
       {Mode::lastIncomplete, std::nullopt, "recal"}, false},
      {CalibrationStateSelector::useFirst(), "Using first calibration state from any source.", {Mode::first, std::nullopt, std::nullopt}, true},
      {CalibrationStateSelector::useFirst("s"), "Using first calibration state from source [s].", {Mode::first, std::nullopt, "s"}, true},
      // The general constructor: a key alone decides; first and incomplete reads "first incomplete".
      {CalibrationStateSelector("k", false, "ignored", false), "Using calibration state with uuid [k].", {Mode::uuid, "k", std::nullopt}, false},
      {CalibrationStateSelector(std::nullopt, false, "s", true), "Using first incomplete calibration state from source [s].",
       {Mode::first, std::nullopt, "s"}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.selector.to_string(), c.text);
    EXPECT_EQ(c.selector.getRequestedCalibrationStateInformation(), c.requested);
    EXPECT_EQ(c.selector.analysisInfoRequired(), c.analysisInfoRequired);
    CalibrationStateSelector copy = c.selector;
    copy.setAnalysisInfo(10, true, false, true);
    // Filling in the acquisition changes neither the need for it nor what is asked for.
    EXPECT_EQ(copy.analysisInfoRequired(), c.analysisInfoRequired);
    EXPECT_EQ(copy.to_string(), c.text);
    EXPECT_EQ(copy.frameCount(), 10);
    // -1 stands for a count that has not been set. The original still has it, so the copy shares
    // no state with it.
    EXPECT_EQ(c.selector.frameCount(), -1);
  }
}

// ---------------------------------------------------------------------------------------------
// Factories

TEST(CalibrationStateSelector, FactoryOfOneModeAndParameter) {
  struct Case {
    Mode mode;
    // For first and last this is a source and may be empty; for lastIncomplete it is a source that
    // must be given, for uuid the key. The mode off ignores it.
    std::string parameter;
    std::string expected;  // the selector's text, "none", or the error
  };
  std::vector<Case> const cases = {
      {Mode::off, "", "none"},
      {Mode::off, "anything", "none"},
      {Mode::first, "", "Using first calibration state from any source."},
      {Mode::first, "s", "Using first calibration state from source [s]."},
      {Mode::last, "", "Using last calibration state from any source."},
      {Mode::last, "qc", "Using last calibration state from source [qc]."},
      {Mode::lastIncomplete, "recal", "Using last incomplete calibration state from source [recal]."},
      {Mode::lastIncomplete, "", "runtime: Invalid parameter for recalib mode lastIncomplete, recalibParam must not be empty"},
      {Mode::uuid, "k", "Using calibration state with uuid [k]."},
      {Mode::uuid, "", "runtime: Invalid parameter for recalib mode uuid, recalibParam must not be empty"},
      {static_cast<Mode>(7), "x", "runtime: Unexpected calibration mode"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.parameter);
    std::string got;
    std::string const error = failure([&] {
      auto const selector = createCalibrationStateSelector(c.mode, c.parameter);
      got = selector ? selector->to_string() : "none";
    });
    EXPECT_EQ(error == "<none>" ? got : error, c.expected);
  }
}

TEST(CalibrationStateSelector, FactoryOfABatch) {
  auto texts = [](Mode mode, std::size_t count, std::vector<std::string> const& parameters) {
    std::vector<std::string> result;
    std::string const error = failure([&] {
      for (auto const& selector : createCalibrationStateSelectors(mode, count, parameters)) {
        result.push_back(selector ? selector->to_string() : "none");
      }
    });
    if (error != "<none>") result = {error};
    return result;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(texts(Mode::off, 2, {"a", "b", "c"}), (V{"none", "none"}));
  EXPECT_EQ(texts(Mode::first, 2, {}), (V{"Using first calibration state from any source.", "Using first calibration state from any source."}));
  EXPECT_EQ(texts(Mode::last, 3, {"s"}), (V(3, "Using last calibration state from source [s].")));
  EXPECT_EQ(texts(Mode::last, 2, {"a", "b"}),
            (V{"Using last calibration state from source [a].", "Using last calibration state from source [b]."}));
  // Two sources for three entries cannot be assigned. The message lists the counts that can: none,
  // one for the whole batch, or one for each entry.
  EXPECT_EQ(texts(Mode::first, 3, {"a", "b"}),
            (V{"runtime: Invalid number of parameters for recalib mode first, expected [0], [1], or [3] entries, got [2]"}));
  EXPECT_EQ(texts(Mode::lastIncomplete, 2, {"r"}), (V(2, "Using last incomplete calibration state from source [r].")));
  EXPECT_EQ(texts(Mode::lastIncomplete, 2, {"r", "q"}),
            (V{"Using last incomplete calibration state from source [r].", "Using last incomplete calibration state from source [q]."}));
  EXPECT_EQ(texts(Mode::lastIncomplete, 2, {}),
            (V{"runtime: Invalid number of parameters for recalib mode lastIncomplete, expected [1], or [2] entries, got [0]"}));
  EXPECT_EQ(texts(Mode::lastIncomplete, 3, {"a", "b"}),
            (V{"runtime: Invalid number of parameters for recalib mode lastIncomplete, expected [1], or [3] entries, got [2]"}));
  // An empty key in a batch gives a null selector for that entry, whereas the factory for a single
  // selector throws for the same input.
  EXPECT_EQ(texts(Mode::uuid, 2, {"k", ""}), (V{"Using calibration state with uuid [k].", "none"}));
  // One key is not spread over the batch the way one source is; there has to be a key for each
  // entry.
  EXPECT_EQ(texts(Mode::uuid, 2, {"k"}), (V{"runtime: Invalid number of uuid for recalib mode, expected [2] entries, got [1]"}));
  EXPECT_EQ(texts(static_cast<Mode>(9), 1, {}), (V{"runtime: Unexpected calibration mode"}));
  // Nothing is checked for an empty batch.
  for (Mode mode : {Mode::off, Mode::first, Mode::last, Mode::lastIncomplete, Mode::uuid, static_cast<Mode>(9)}) {
    EXPECT_EQ(texts(mode, 0, {"a", "b", "c"}), V{});
  }
}

// ---------------------------------------------------------------------------------------------
// Resolution against hand-made tables of states

/// A calibration database made with the format's creation script and filled row by row.
class StateTable : public ::testing::Test {
protected:
  // Runs before each test on a new file, so the Ids start at 1 and follow the order of the state()
  // calls. The expectations about first and last rest on that order.
  void SetUp() override {
    db.open((dir.path() / "calibration.sqlite").string(), CppSQLite3DB::OpenMode::ReadWriteCreate);
    // Spares the wait for the disk on hundreds of single inserts. Losing the file in a crash does
    // not matter, as it serves one test.
    db.execDML("PRAGMA synchronous=OFF");
    db.execDML(schema::creationScript);
  }

  /// A state; `positive`/`negative` give it a reference of that polarity.
  void state(std::string const& key, std::string const& source, bool frames, bool positive, bool negative) {
    // All states get the same time, so first and last cannot be decided by DateTime, only by Id.
    // Key and source are bound, so that names such as o'brien go in unchanged.
    CppSQLite3Statement insert = db.compileStatement(
        "INSERT INTO CalibrationState (Key, DateTime, Source, PositiveReferenceCalibratorId, "
        "NegativeReferenceCalibratorId, HasFrameCalibrators) VALUES (?, '2024-01-01T00:00:00.000+00:00', ?, ?, ?, ?)");
    insert.bind(1, key.c_str());
    insert.bind(2, source.c_str());
    // Fills just the columns of the state; no row with Id -1 or -2 is added to the reference
    // table. A null column means that there is no reference of that polarity.
    positive ? insert.bind(3, -1) : insert.bindNull(3);
    negative ? insert.bind(4, -2) : insert.bindNull(4);
    insert.bind(5, frames ? 1 : 0);
    insert.execDML();
  }
  /// Mapping rows of the last state for frames first..last.
  void map(char const* table, int first, int last) {
    std::string const column = std::string(table) == "TimsCalibrationMapping" ? "TimsCalibrationId" : "FrameMzCalibrationId";
    CppSQLite3Statement insert =
        db.compileStatement(std::string("INSERT INTO ") + table + " (CalibrationState, FrameId, " + column + ") VALUES (?, ?, 1)");
    for (int frame = first; frame <= last; ++frame) {
      // The state's Id is taken from the last inserted row and asked for again before each mapping
      // row. So map() has to follow its state() call, with no other state in between, and the
      // inserts into the mapping tables must not move SQLite's last row id, as is the case for
      // tables WITHOUT ROWID.
      insert.bind(1, db.lastRowId());
      insert.bind(2, frame);
      insert.execDML();
    }
  }
  void frames(int first, int last) { map("FrameMzCalibrationMapping", first, last); }
  void mobility(int first, int last) { map("TimsCalibrationMapping", first, last); }

  // Returns either the key or the error text, so that a table of cases can expect both in one
  // field. The selector is taken by value, which keeps the analysis information out of the
  // caller's object.
  std::string resolve(CalibrationStateSelector selector, long long n, bool positive, bool negative, bool mobility) {
    selector.setAnalysisInfo(static_cast<std::uint64_t>(n), positive, negative, mobility);
    std::string key;
    std::string const error = failure([&] { key = selector.getUUID(db); });
    return error == "<none>" ? key : error;
  }

  // Declared before db so that db is destroyed first: the database is closed before the object for
  // its directory goes.
  qarn::test_support::TempDir dir{"qarn-selector"};
  CppSQLite3DB db;
};

// The states are made so that a rule has one state that breaks it and another that keeps it. Their
// order matters: first and last pick by Id, so a state added here can change the expected keys.
TEST_F(StateTable, CompleteStatesByFramesReferencesMobilityAndSource) {
  // Id: key source (frame mappings / references, mobility mappings)
  state("a", "acquisition", false, true, false);  // 1: positive reference only
  state("b", "mavo", true, false, false);         // 2: frames 1..99 (incomplete for 100), mobility
  frames(1, 99);
  mobility(1, 100);
  state("c", "mavo", true, false, false);  // 3: frames and mobility 1..100
  frames(1, 100);
  mobility(1, 100);
  state("d", "mavo", true, false, false);  // 4: frames 1..100, no mobility
  frames(1, 100);
  state("e", "acquisition", false, true, true);  // 5: both references
  state("f", "mavo-mz", false, false, true);     // 6: negative reference only
  // Has 100 frame mappings, the right number for 100 frames, but frame 1 is missing and 101 is too
  // many. A check that merely counted rows would accept it, and useLast("mavo") would then give g
  // instead of d.
  state("g", "mavo", true, false, false);        // 7: 100 frames, but 2..101
  frames(2, 101);
  mobility(1, 100);
  state("h", "o'brien", true, false, false);  // 8: frames and mobility 1..100, source with an apostrophe
  frames(1, 100);
  mobility(1, 100);

  struct Case {
    CalibrationStateSelector selector;
    bool positive, negative, mobility;
    std::string expected;
  };
  using S = CalibrationStateSelector;
  // Traced for useLast("mavo") with 100 frames: g is passed over because it maps 2 to 101, and d
  // is taken. With mobility d drops out for want of mobility mappings, and c is the next one down.
  std::vector<Case> const cases = {
      // Frame calibrations count whatever the polarities; mobility mappings must cover 1..N too.
      {S::useLast(), true, false, false, "h"},
      {S::useLast(), true, false, true, "h"},
      {S::useFirst(), true, false, true, "c"},
      // Without frame calibrations a reference is needed for every polarity present.
      {S::useFirst(), true, false, false, "a"},
      {S::useFirst(), false, true, false, "c"},
      {S::useFirst(), true, true, false, "c"},
      {S::useFirst("acquisition"), true, true, false, "e"},
      {S::useFirst("acquisition"), false, true, false, "e"},
      {S::useLast("acquisition"), true, false, false, "e"},
      {S::useLast("acquisition"), true, false, true, "runtime: Found no complete latest calibration state with source 'acquisition'"},
      {S::useLast("mavo-mz"), false, true, false, "f"},
      {S::useLast("mavo-mz"), true, false, false, "runtime: Found no complete latest calibration state with source 'mavo-mz'"},
      {S::useLast("mavo"), true, false, false, "d"},
      {S::useLast("mavo"), true, false, true, "c"},
      {S::useFirst("o'brien"), true, true, true, "h"},
      {S::useFirst("o'"), true, false, false, "runtime: Found no complete first calibration state with source 'o''"},
      {S::useFirst("x' OR '1'='1"), true, false, false,
       "runtime: Found no complete first calibration state with source 'x' OR '1'='1'"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.selector.to_string() + " +" + std::to_string(c.positive) + " -" + std::to_string(c.negative) +
                 " mobility " + std::to_string(c.mobility));
    EXPECT_EQ(resolve(c.selector, 100, c.positive, c.negative, c.mobility), c.expected);
  }
  // Another frame count makes other states complete.
  EXPECT_EQ(resolve(S::useLast("mavo"), 99, true, false, false), "b");
  // For 99 frames c and d are out because they map 100: the mappings must be 1 to N exactly, not
  // at least that. State b has frames 1 to 99, but its mobility mappings go on to 100, so it fails
  // once mobility is asked for.
  EXPECT_EQ(resolve(S::useLast("mavo"), 99, true, false, true), "runtime: Found no complete latest calibration state with source 'mavo'");
  // No state maps frames 1 to 101, so the references decide. Of the later states f has the
  // negative one only and g and h have none, which leaves e for positive polarity.
  EXPECT_EQ(resolve(S::useLast(), 101, true, false, false), "e");
  EXPECT_EQ(resolve(S::useLast(), 0, false, true, false), "f");
}

TEST_F(StateTable, FirstAndLastByIdAmongQualifyingStates) {
  for (int i = 1; i <= 8; ++i) {
    // Ids 3 and 7 qualify (positive reference); the others have the negative one only.
    state("s" + std::to_string(i), "mavo", false, i == 3 || i == 7, true);
  }
  // The newest state, s8, has no positive reference. Taking the highest Id first and testing it
  // afterwards would find nothing, so the test for completeness has to come before the choice. The
  // same holds for s1 on the next line.
  EXPECT_EQ(resolve(CalibrationStateSelector::useLast(), 5, true, false, false), "s7");
  EXPECT_EQ(resolve(CalibrationStateSelector::useFirst(), 5, true, false, false), "s3");
  EXPECT_EQ(resolve(CalibrationStateSelector::useFirst("other"), 5, true, false, false),
            "runtime: Found no complete first calibration state with source 'other'");
}

TEST_F(StateTable, TheAnalysisInfoMustBeSetForCompleteStates) {
  state("a", "mavo", false, true, true);
  CalibrationStateSelector selector = CalibrationStateSelector::useLast();
  EXPECT_EQ(failure([&] { selector.getUUID(db); }),
            "runtime: Failed to set Analysis Info frame count before calling getUUID");
  selector.setAnalysisInfo(10, false, false, false);
  // The frame count is checked before the polarity, so this message needs a valid count. Neither
  // polarity being present is treated as information that was not set.
  EXPECT_EQ(failure([&] { selector.getUUID(db); }), "runtime: Failed to set Analysis Info polarity before calling getUUID");
  // A count beyond the signed range is no count.
  selector.setAnalysisInfo(std::numeric_limits<std::uint64_t>::max(), true, false, false);
  EXPECT_EQ(failure([&] { selector.getUUID(db); }),
            "runtime: Failed to set Analysis Info frame count before calling getUUID");
  selector.setAnalysisInfo(0, true, false, false);
  EXPECT_EQ(selector.getUUID(db), "a");
}

TEST_F(StateTable, IncompleteStatesOfASourceAndStatesByKey) {
  state("k1", "mavo", true, false, false);  // no mappings at all
  state("k'2", "o'brien", false, false, false);
  state("k3", "mavo", false, false, false);
  state("k4", "acquisition", false, true, true);

  // Without the analysis information.
  EXPECT_EQ(CalibrationStateSelector::useLastIncomplete("mavo").getUUID(db), "k3");
  // No key, not the last, source mavo, incomplete allowed. k1 is taken for its lowest Id, although
  // it claims frame calibrations and has no mappings.
  EXPECT_EQ(CalibrationStateSelector(std::nullopt, false, "mavo", true).getUUID(db), "k1");
  EXPECT_EQ(CalibrationStateSelector::useLastIncomplete("o'brien").getUUID(db), "k'2");
  EXPECT_EQ(failure([&] { CalibrationStateSelector::useLastIncomplete("none").getUUID(db); }),
            "runtime: Found no latest calibration state with source 'none'");
  EXPECT_EQ(failure([&] { CalibrationStateSelector(std::nullopt, false, "none", true).getUUID(db); }),
            "runtime: Found no first calibration state with source 'none'");
  // Made by the general constructor without a source: nothing matches.
  EXPECT_EQ(failure([&] { CalibrationStateSelector(std::nullopt, true, std::nullopt, true).getUUID(db); }),
            "runtime: Found no latest calibration state");

  // A key is compared character for character; the state need not be complete.
  for (char const* key : {"k1", "k'2", "k4"}) EXPECT_EQ(CalibrationStateSelector::useByUUID(key).getUUID(db), key);
  // Another case, two beginnings of real keys, a key with quotes and SQL words, and the empty key:
  // none of them equals a stored key as a whole.
  for (char const* key : {"K1", "k", "k'", "k1' OR '1'='1", ""}) {
    EXPECT_EQ(failure([&] { CalibrationStateSelector::useByUUID(key).getUUID(db); }),
              std::string("runtime: Calibration state [") + key + "] does not exist");
  }
}

TEST_F(StateTable, AFailingQueryIsTheNoStateError) {
  state("a", "mavo", false, true, false);
  // State a has a positive reference and would be the answer, but the search for complete states
  // needs the mapping table even so. Without it the query fails and the caller gets the message
  // for no state.
  db.execDML("DROP TABLE FrameMzCalibrationMapping");
  EXPECT_EQ(resolve(CalibrationStateSelector::useLast(), 3, true, false, false),
            "runtime: Found no complete latest calibration state");
  db.execDML("DROP TABLE CalibrationState");
  // With the table of states gone the incomplete search also ends in its message for no state, so
  // this text does not tell a failed query from an empty result.
  EXPECT_EQ(failure([&] { CalibrationStateSelector::useLastIncomplete("mavo").getUUID(db); }),
            "runtime: Found no latest calibration state with source 'mavo'");
  // The key case passes the database error on.
  EXPECT_EQ(failure([&] { CalibrationStateSelector::useByUUID("a").getUUID(db); }).rfind("sqlite: ", 0), 0U);
}

// ---------------------------------------------------------------------------------------------
// Resolution against states of the writer and of the acquisition generator

class WrittenStates : public calibration_writer_test::WriterTest {};

TEST_F(WrittenStates, CompleteAndIncompleteStatesOfTheWriter) {
  using calibration_writer_test::mobility;
  using calibration_writer_test::tof1;
  std::vector<std::string> keys;
  // Writes one state with a writer of its own and notes its key after the commit. The keys are
  // collected in writing order, which the indices below rely on.
  auto write = [&](auto fill) {
    auto writer = make();
    fill(*writer);
    writer->commitTransaction();
    keys.push_back(writer->getCalibrationStateId());
  };
  // 1: a positive reference only; 2: frames 1..3 with mobility; 3: frames 1..2 with mobility.
  write([](CalibrationWriterSqlite& w) { w.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0)); });
  write([](CalibrationWriterSqlite& w) {
    w.addFrameTransformators(1, *tof1(100.0, 31000.0, 0.0), *mobility(), true);
    // Frame 2 is not written; it takes over the calibrations of frame 1, so that the state covers
    // frames 1 to 3.
    w.addFrameTransformators(3, *tof1(101.0, 31000.0, 0.0), *mobility(0.3), true);
  });
  // Only frame 2 is written, with no earlier frame that could supply frame 1. The checks below
  // expect no complete state for two frames, yet find this one as the last incomplete state.
  write([](CalibrationWriterSqlite& w) { w.addFrameTransformators(2, *tof1(100.0, 31000.0, 0.0), *mobility(), false); });

  CppSQLite3DB db;
  db.open(file, CppSQLite3DB::OpenMode::ReadOnly);
  auto resolve = [&](CalibrationStateSelector selector, std::uint64_t n, bool positive, bool negative, bool mobile) {
    selector.setAnalysisInfo(n, positive, negative, mobile);
    std::string key;
    std::string const error = failure([&] { key = selector.getUUID(db); });
    return error == "<none>" ? key : error;
  };
  using S = CalibrationStateSelector;
  EXPECT_EQ(resolve(S::useLast(), 3, true, false, true), keys[1]);
  // The first state has no frame calibrations and answers by its positive reference. For negative
  // polarity, on the next line, it drops out and the second state takes over, as frame
  // calibrations count for either polarity.
  EXPECT_EQ(resolve(S::useFirst(), 3, true, false, false), keys[0]);
  EXPECT_EQ(resolve(S::useFirst(), 3, false, true, false), keys[1]);
  EXPECT_EQ(resolve(S::useLast("mavo"), 2, true, false, true), "runtime: Found no complete latest calibration state with source 'mavo'");
  EXPECT_EQ(resolve(S::useLastIncomplete("mavo"), 0, false, false, false), keys[2]);
  for (std::string const& key : keys) EXPECT_EQ(resolve(S::useByUUID(key), 0, false, false, false), key);
}

// Compares the selectors with the generator's own record of which states are complete. For each
// polarity this makes 16 selections: with and without mobility, four choices of source, first and
// last.
TEST(GeneratedStates, SelectorsPickTheStatesTheGeneratorMarksComplete) {
  qarn::test_support::TempDir dir{"qarn-selector-synth"};
  for (std::string const polarity : {"+", "-"}) {
    SCOPED_TRACE(polarity);
    tdfsynth::Options options;
    options.calibrationDatabase = true;
    options.frames = 6;
    options.features = 2;
    options.threads = 1;
    options.polarity = polarity;
    std::string const acquisition = (dir.path() / ("run" + std::string(polarity == "+" ? "p" : "n") + ".d")).string();
    synthcommon::Truth const truth = tdfsynth::generate(options, acquisition).truth;
    CppSQLite3DB db;
    db.open(getCalibrationFile(acquisition), CppSQLite3DB::OpenMode::ReadOnly);

    for (bool const mobilityData : {false, true}) {
      for (std::optional<std::string> const& source :
           {std::optional<std::string>(), std::optional<std::string>("acquisition"), std::optional<std::string>("mavo"),
            std::optional<std::string>("mavo-mz")}) {
        for (bool const last : {false, true}) {
          std::string expected = "none";
          for (auto const& s : truth.calibrationStates) {
            bool const complete = mobilityData ? s.completeWithMobility : s.completeWithoutMobility;
            // Walks the states in the order of the record, which has to be the order of their Ids.
            // For last, each match replaces the one before, so the final match stays; for first, a
            // match counts only while expected is still "none".
            if (complete && (!source || s.source == *source) && (last || expected == "none")) expected = s.key;
          }
          CalibrationStateSelector selector(std::nullopt, last, source, false);
          selector.setAnalysisInfo(options.frames, polarity == "+", polarity == "-", mobilityData);
          std::string got = "none";
          // The returned error text is not used. When no state qualifies getUUID throws, got stays
          // "none", and that is what expected holds in the same situation.
          failure([&] { got = selector.getUUID(db); });
          EXPECT_EQ(got, expected) << selector.to_string() << " mobility " << mobilityData;
        }
      }
    }
    for (auto const& s : truth.calibrationStates) {
      EXPECT_EQ(CalibrationStateSelector::useByUUID(s.key).getUUID(db), s.key);
    }
    // Ties the test to the generator's layout: its third state has to be the last one with source
    // mavo, whether complete or not.
    EXPECT_EQ(CalibrationStateSelector::useLastIncomplete("mavo").getUUID(db), truth.calibrationStates[2].key);
  }
}

}  // namespace
}  // namespace calibration_reader_test
