// The calibration provider: which source it chooses (with its log lines), what it tells the
// selector about the store, and the transformations it hands out from each source.
#include "calibration_fixtures.hpp"
#include "log_capture.hpp"

#include <tims-data-reader/calibration_provider.hpp>
#include <tims-data-reader/calibration_state_error.hpp>

#include <calibration-core/transformation/temperature_compensation.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace tims_test {
namespace {

using qarn::calibration::getTemperatureCompensationInfoRequired;
using qarn::calibration::TemperatureCompensationInfo;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::tims::CalibrationProvider;
using qarn::io::tims::CalibrationStateError;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const char* const kLogger = "qarn.io.tims.CalibrationProvider";
const std::string kFallback = ". Fallback to instrument calibration from tdf.";
const std::vector<double> kIndices = {500.5, 15000.0, 33333.25, 59000.0};
// This text ends with the fallback sentence itself, so a row that uses it expects the sentence
// even where the lookup by key then fails, as in UuidWithoutFile.
const char* const kMissing = " does not exist. Fallback to instrument calibration from tdf.";
// Rows that name this constant also get the check on the fallback sentence. The test compares the
// pointer and not the characters, so a row with its own literal, such as LastWithNewerSchema,
// skips that check.
const char* const kUnusable = " cannot be used: ";
// %KEY% is filled in while the test runs, because the keys come from the generated store and are
// not known when the table is built.
const char* const kNotFound = "Requested uuid %KEY% not found in calibration.sqlite";

/// A generated store with calibration.sqlite (five states; keys from the truth).
struct StoreWithStates : Generated {
  StoreWithStates() : Generated(withDatabase(calibrationOptions())) {}
  explicit StoreWithStates(tdfsynth::Options o) : Generated(withDatabase(std::move(o))) {}
  // Static because it runs while the argument of the base constructor is built, before the object
  // exists. It works on its own copy, so the options of a caller stay unchanged.
  static tdfsynth::Options withDatabase(tdfsynth::Options o) {
    o.calibrationDatabase = true;
    return o;
  }
  /// The key of state `id` (1 to 5).
  std::string key(int id) const { return result.truth.calibrationStates.at(static_cast<std::size_t>(id - 1)).key; }
  std::string calibrationFile() const { return (d() / "calibration.sqlite").string(); }
  std::string quotedFile() const { return "\"" + calibrationFile() + "\""; }
};

// ---------------------------------------------------------------------------------------------
// Choosing the source

enum class CalibrationFile { Generated, Missing, Garbage, NewerSchema, Directory };

// One row of the table: the selector and the condition of the calibration file go in, the state in
// use and the expected texts come out. The test dereferences warn and error to see whether they
// are empty, so both must point to a string and not be null.
struct SourceCase {
  const char* name;
  // A function rather than a value, since a selector by key needs the store that the test
  // generates for its row.
  std::function<std::optional<CalibrationStateSelector>(const StoreWithStates&)> selector;
  CalibrationFile file;
  int state;                 ///< the state in use, 0 for the store's own calibration
  const char* warn;          ///< the WARN line's text after the quoted file name; empty: none
  const char* error;         ///< CalibrationStateError's text with %KEY% for the asked key; empty: none
};

// Replaces the first occurrence and returns the text unchanged when there is none.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
  const auto at = text.find(what);
  return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

class ChoosingTheSource : public ::testing::TestWithParam<SourceCase> {};

// Brings the calibration file into the row's condition, builds the provider under log capture and
// compares the log, the exception and the provider's answers with the row. The file has to be
// changed before the provider is built, because the source is chosen during that call.
TEST_P(ChoosingTheSource, AsTheSelectorAndTheCalibrationFileAllow) {
  const SourceCase& c = GetParam();
  const StoreWithStates store;
  switch (c.file) {
    case CalibrationFile::Generated:
      break;
    case CalibrationFile::Missing:
      fs::remove(store.calibrationFile());
      break;
    case CalibrationFile::Garbage:
      qarn::test_support::writeFile(store.calibrationFile(), std::string(4096, 'x'));
      break;
    case CalibrationFile::NewerSchema:
      // The database stays readable and just its major version changes, so the refusal comes from
      // the version check and not from SQLite.
      execSql(store.calibrationFile(), {"UPDATE GlobalMetadata SET Value = '2' WHERE Key = 'SchemaVersionMajor'"});
      break;
    case CalibrationFile::Directory:
      fs::remove(store.calibrationFile());
      fs::create_directory(store.calibrationFile());
      break;
  }
  // The key comes from the recorded truth and not from calibration.sqlite, so the rows with a key
  // also work when the file is missing or overwritten.
  const std::optional<CalibrationStateSelector> selector = c.selector(store);
  const OpenedStore opened(store.d());
  std::shared_ptr<CalibrationProvider> provider;
  const std::string log = capturedLog([&] {
    if (*c.error != '\0') {
      // An error row needs a selector, since it is dereferenced here. For UuidWithoutMatch the key
      // is "nope", so the expected text becomes "Requested uuid nope not found in
      // calibration.sqlite".
      const std::string key = selector->stateKey().value_or("");
      expectThrow<CalibrationStateError>([&] { opened.provider(store.d(), selector); },
                                         replaced(c.error, "%KEY%", key));
    } else {
      provider = opened.provider(store.d(), selector);
    }
  });

  const std::string warn = linesOf(log, "WARN ", kLogger);
  if (*c.warn == '\0') {
    EXPECT_EQ(warn, "");
  } else {
    EXPECT_THAT(warn, StartsWith("Requested recalibration file " + store.quotedFile() + c.warn));
    EXPECT_EQ(std::count(warn.begin(), warn.end(), '\n'), 1) << warn;
    // The fallback from an unusable file is announced only where it happens.
    if (c.warn == kUnusable) {
      // LastWithGarbage has no error and must announce the fallback; UuidWithGarbage ends in an
      // exception and must not.
      EXPECT_EQ(warn.find(kFallback) != std::string::npos, *c.error == '\0') << warn;
    }
  }
  // After an expected exception the provider is still null, so the checks below would dereference
  // a null pointer.
  if (*c.error != '\0') return;

  const std::string debug = linesOf(log, "DEBUG", kLogger);
  if (c.state == 0) {
    EXPECT_EQ(debug, "Reading data using instrument calibration\n");
    EXPECT_FALSE(provider->usingStateFromCalibrationFile());
    EXPECT_EQ(provider->getCalibrationStateId(), std::nullopt);
    EXPECT_EQ(provider->getCalibrationInfoString(false, "CalibrationSoftware"), "tdf-synth");
  } else {
    EXPECT_EQ(debug, "Reading data using calibration state " + store.key(c.state) + "\n");
    EXPECT_TRUE(provider->usingStateFromCalibrationFile());
    EXPECT_EQ(provider->getCalibrationStateId(), store.key(c.state));
    EXPECT_EQ(provider->getCalibrationInfoString(false, "CalibrationSoftware"),
              store.result.truth.calibrationStates[c.state - 1].source);
  }
}

std::optional<CalibrationStateSelector> none(const StoreWithStates&) { return std::nullopt; }
std::optional<CalibrationStateSelector> last(const StoreWithStates&) { return CalibrationStateSelector::useLast(); }
std::optional<CalibrationStateSelector> first(const StoreWithStates&) { return CalibrationStateSelector::useFirst(); }
// Restricts the choice to "mavo-mz". On the unchanged store this finds no complete state, since
// state 4 has no mobility rows, and the provider uses the instrument calibration without a
// warning.
std::optional<CalibrationStateSelector> lastMzOnly(const StoreWithStates&) {
  return CalibrationStateSelector::useLast("mavo-mz");
}
std::optional<CalibrationStateSelector> uuidOf3(const StoreWithStates& s) { return CalibrationStateSelector::useByUUID(s.key(3)); }
std::optional<CalibrationStateSelector> uuidNope(const StoreWithStates&) { return CalibrationStateSelector::useByUUID("nope"); }


// A selector by position may fall back to the store's own calibration, while a selector by key
// must find its state or throw. States 3, 4 and 5 are incomplete for the unchanged store (the last
// frame, the mobility rows or the "+" reference is missing), so the last match is 2 and the first
// is 1. A key picks state 3 all the same.
const SourceCase kSourceCases[] = {
    // The calibration file is not even looked at without a selector.
    {"NoSelector", none, CalibrationFile::Garbage, 0, "", ""},
    {"LastWithoutFile", last, CalibrationFile::Missing, 0, kMissing, ""},
    {"FirstWithoutFile", first, CalibrationFile::Missing, 0, kMissing, ""},
    {"UuidWithoutFile", uuidOf3, CalibrationFile::Missing, 0, kMissing, kNotFound},
    {"LastMatching", last, CalibrationFile::Generated, 2, "", ""},
    {"FirstMatching", first, CalibrationFile::Generated, 1, "", ""},
    {"UuidMatchingAnIncompleteState", uuidOf3, CalibrationFile::Generated, 3, "", ""},
    {"LastWithoutMatch", lastMzOnly, CalibrationFile::Generated, 0, "", ""},
    {"UuidWithoutMatch", uuidNope, CalibrationFile::Generated, 0, "", kNotFound},
    {"LastWithGarbage", last, CalibrationFile::Garbage, 0, kUnusable, ""},
    {"FirstWithADirectory", first, CalibrationFile::Directory, 0, kUnusable, ""},
    {"LastWithNewerSchema", last, CalibrationFile::NewerSchema, 0, " cannot be used: calibration schema version 2.0 not supported.", ""},
    {"UuidWithGarbage", uuidOf3, CalibrationFile::Garbage, 0, kUnusable, kNotFound},
};
// GoogleTest builds the test names from the row names, so these must be unique and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ChoosingTheSource, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalibrationProvider, AnUnusableFileIsReportedWithItsReason) {
  const StoreWithStates store;
  qarn::test_support::writeFile(store.calibrationFile(), std::string(4096, 'x'));
  const OpenedStore opened(store.d());
  const std::string log = capturedLog([&] { opened.provider(store.d(), CalibrationStateSelector::useLast()); });
  const std::string warn = linesOf(log, "WARN ", kLogger);
  // Start and end are checked separately, which leaves the middle of the message open. The 26 is
  // SQLite's result code SQLITE_NOTADB.
  EXPECT_THAT(warn, StartsWith("Requested recalibration file " + store.quotedFile() + " cannot be used: "));
  EXPECT_THAT(warn, ::testing::EndsWith("[26]: file is not a database" + kFallback + "\n"));
}

// ---------------------------------------------------------------------------------------------
// What the selector is told about the store

std::optional<std::string> stateInUse(const Generated& store, const CalibrationStateSelector& selector, bool isTdf = true) {
  // Opens the store anew on each call, so changes made with execSql between two calls are seen. A
  // nullopt result means that no state matched and the instrument calibration is in use.
  return OpenedStore(store.d()).provider(store.d(), selector, isTdf)->getCalibrationStateId();
}

TEST(CalibrationProvider, TheSelectorCountsEveryFrame) {
  // State 3 maps all frames but the last: complete only for a store of one frame less.
  const StoreWithStates store;
  EXPECT_EQ(stateInUse(store, CalibrationStateSelector::useLast("mavo")), store.key(2));
  // With the last frame gone, state 3 covers all that remain, and as the later one it now goes
  // before state 2.
  execSql(store.database(), {"DELETE FROM Frames WHERE Id = 9"});
  EXPECT_EQ(stateInUse(store, CalibrationStateSelector::useLast("mavo")), store.key(3));
}

TEST(CalibrationProvider, TheSelectorKnowsWhetherTheStoreHasMobilityData) {
  // State 4 has no mobility rows: complete only for data without mobility.
  const StoreWithStates store;
  // The files are the same for both calls and just the isTdf argument differs: it decides whether
  // the lack of mobility rows makes state 4 incomplete.
  EXPECT_EQ(stateInUse(store, CalibrationStateSelector::useLast("mavo-mz"), true), std::nullopt);
  EXPECT_EQ(stateInUse(store, CalibrationStateSelector::useLast("mavo-mz"), false), store.key(4));
}

TEST(CalibrationProvider, TheSelectorKnowsThePolaritiesPresent) {
  // State 1 has a "+" reference, state 5 a "-" reference only: which is complete depends on the
  // polarities the store holds; a NULL polarity counts as negative.
  struct Case {
    const char* update;
    std::optional<int> state;
  };
  // With one frame of the other polarity the store needs both references. Neither state has both,
  // so the last two rows expect no state.
  const Case cases[] = {
      {"", 1},
      {"UPDATE Frames SET Polarity = '-'", 5},
      {"UPDATE Frames SET Polarity = NULL", 5},
      {"UPDATE Frames SET Polarity = '-' WHERE Id = 4", std::nullopt},
      {"UPDATE Frames SET Polarity = NULL WHERE Id = 4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    // A new store for each row, since an update changes the database and would carry over into the
    // next row.
    const StoreWithStates store;
    if (*c.update != '\0') execSql(store.database(), {c.update});
    const auto expected = c.state ? std::optional<std::string>(store.key(*c.state)) : std::nullopt;
    EXPECT_EQ(stateInUse(store, CalibrationStateSelector::useLast("acquisition")), expected);
  }
}

TEST(CalibrationProvider, AnEmptyFrameTableCannotBeDescribedToTheSelector) {
  const StoreWithStates store;
  execSql(store.database(), {"DELETE FROM Frames"});
  const OpenedStore opened(store.d());
  EXPECT_EQ(expectThrow<std::runtime_error>([&] { opened.provider(store.d(), CalibrationStateSelector::useLast()); },
                                            "Unexpectly missing frame polarity information!"),
            store.database());
  // A key needs no description of the store.
  EXPECT_TRUE(opened.provider(store.d(), CalibrationStateSelector::useByUUID(store.key(1)))->usingStateFromCalibrationFile());
}

TEST(CalibrationProvider, RefusesAnEmptyFrameLookup) {
  const Generated store(calibrationOptions());
  const OpenedStore opened(store.d());
  try {
    // Built directly, to pass a lookup that holds no function. No selector is given either, so the
    // refusal does not depend on a state being used.
    CalibrationProvider(store.d(), opened.holder->getDb(), std::nullopt, true, CalibrationProvider::GetFrameInfo());
    ADD_FAILURE() << "built";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "need non-null getFrameInfo");
  }
}

// ---------------------------------------------------------------------------------------------
// Transformations of each source

TEST(CalibrationProvider, TheInstrumentCalibrationCompensatesWhateverTheFlag) {
  const StoreWithStates store;
  const tdfsynth::Synthesizer synth(store.options);
  // The OpenedStore is a temporary destroyed at the end of this statement, so the provider must
  // work without it from here on.
  const auto provider = OpenedStore(store.d()).provider(store.d(), std::nullopt);
  for (std::uint32_t frame : {2u, 8u}) {
    const auto plain = provider->getUnapproximatedMzTrafo(frame, false);
    const auto withInfo = provider->getUnapproximatedMzTrafo(frame, true);
    const auto raw = provider->getRawMzTrafo(frame, false);
    for (double index : kIndices) {
      // The synthesizer is a separate calculation, so rounding may differ and a relative tolerance
      // applies. The two comparisons after it are exact, since all three transformations must give
      // identical values here.
      EXPECT_LT(relativeDifference(plain->DIndexToMass(index), synth.storedIndexToMz(frame, index)), 1e-10);
      EXPECT_EQ(withInfo->DIndexToMass(index), plain->DIndexToMass(index));
      EXPECT_EQ(raw->DIndexToMass(index), plain->DIndexToMass(index));
    }
  }
  EXPECT_NEAR(provider->getMobTrafo(3)->scanNumberToOneOverK0(20.0),
              synth.storedMobilityCalibration().scanToOneOverK0(20.0), 1e-12);
  EXPECT_LT(relativeDifference(provider->getReferenceMzTrafo(false)->DIndexToMass(15000.0),
                               synth.storedMzCalibration().indexToMass(15000.0, 1.0)),
            1e-10);
  EXPECT_EQ(provider->getCalibrationInfoBlob(true, "CalibrationUser"), std::nullopt);
}

// Two scales are told apart: the state's transformation must match the synthesizer's true
// calibration, the raw one its stored calibration.
TEST(CalibrationProvider, AStateWithFrameCalibrationsReadsTheTruthAndKeepsTheStoresOwnAsRaw) {
  const StoreWithStates store;
  const tdfsynth::Synthesizer synth(store.options);
  const auto provider = OpenedStore(store.d()).provider(store.d(), CalibrationStateSelector::useByUUID(store.key(2)));
  for (std::uint32_t frame : {2u, 8u}) {
    SCOPED_TRACE(frame);
    const auto& truth = store.result.truth.frames[frame - 1];
    const auto state = provider->getUnapproximatedMzTrafo(frame, false);
    for (const auto& feature : store.result.truth.features) {
      // The true calibration turns the known mass into an index at the frame's temperature factor,
      // and the provider must turn that index back into the mass. An error in the coefficients or
      // in the compensation shows up as a difference.
      const double index = synth.trueMzCalibration().massToIndex(feature.monoisotopicMz, truth.temperatureFactor);
      EXPECT_LT(relativeDifference(state->DIndexToMass(index), feature.monoisotopicMz), 1e-10);
    }
    // With temperature information: the same scale, carrying the frame's temperatures.
    const auto withInfo = provider->getUnapproximatedMzTrafo(frame, true);
    EXPECT_EQ(withInfo->DIndexToMass(15000.0), state->DIndexToMass(15000.0));
    EXPECT_EQ(getTemperatureCompensationInfoRequired(*withInfo), (TemperatureCompensationInfo{{truth.t1, truth.t2}, {}, 3}));
    // The acquisition's own calibration, compensated, for both values of the flag.
    for (bool flag : {false, true}) {
      const auto raw = provider->getRawMzTrafo(frame, flag);
      for (double index : kIndices) {
        EXPECT_LT(relativeDifference(raw->DIndexToMass(index), synth.storedIndexToMz(frame, index)), 1e-10);
      }
    }
  }
  EXPECT_NEAR(provider->getMobTrafo(3)->scanNumberToOneOverK0(20.0), synth.trueMobilityCalibration().scanToOneOverK0(20.0),
              1e-12);
}

TEST(CalibrationProvider, AReferenceStateIsCompensatedToEachFrame) {
  // State 1 holds the store's own calibration as its reference: compensated to each frame's
  // temperatures and polarity (looked up through the frame table cache), it reads as the store.
  const StoreWithStates store;
  const tdfsynth::Synthesizer synth(store.options);
  const auto provider = OpenedStore(store.d()).provider(store.d(), CalibrationStateSelector::useByUUID(store.key(1)));
  for (std::uint32_t frame : {2u, 8u}) {
    for (bool flag : {false, true}) {
      // Both frames must read as stored, so a single scale for all frames would fail as soon as
      // their temperatures differ.
      const auto t = provider->getUnapproximatedMzTrafo(frame, flag);
      for (double index : kIndices) {
        EXPECT_LT(relativeDifference(t->DIndexToMass(index), synth.storedIndexToMz(frame, index)), 1e-10) << frame;
      }
    }
  }
  EXPECT_LT(relativeDifference(provider->getReferenceMzTrafo(false)->DIndexToMass(15000.0),
                               synth.storedMzCalibration().indexToMass(15000.0, 1.0)),
            1e-10);
}

}  // namespace
}  // namespace tims_test
