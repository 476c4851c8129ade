#include "input_fixtures.hpp"

#include <mavo/nodes/internal/body_traits.hpp>
#include <parameters/constraint.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ioutils_test;
using qarn::io::calibration::CalibrationStateMode;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;

constexpr char const* kLogger = "qarn.io.mavo.InputInfoSource";

static_assert(qarn::mavo::detail::HasCallbackSetter<InputInfoSource>, "the source node hands its callback to the body");

/// Records the declarations in the order they are made.
class RecordingParameterSet : public qarn::mavo::IParameterSet {
public:
  struct Declaration {
    std::string key;
    std::string description;
    boost::any value;
    bool required;
    std::shared_ptr<qarn::mavo::IConstraint const> constraint;
  };
  using IParameterSet::addParameter;
  void addParameter(std::string const& name, std::string const& description, boost::any defaultValue, bool required,
                    std::shared_ptr<qarn::mavo::IConstraint const> constraint) override {
    declarations.push_back({name, description, std::move(defaultValue), required, std::move(constraint)});
  }
  boost::any const& getParameterValueAny(std::string const&) override { return none; }
  boost::any const& getParameterValueAny(std::string const&) const override { return none; }
  std::string toString() const override { return {}; }

  std::vector<Declaration> declarations;
  boost::any none;
};

TEST(InputInfoSourceDefinition, ParametersInOrderWithTextsDefaultsAndFlags) {
  RecordingParameterSet p;
  InputInfoSource::getParameterDefinition(p);
  struct Expected {
    char const* key;
    char const* description;
    char const* value;
    bool required;
    bool constrained;
  };
  std::vector<Expected> const expected = {
      {"filename", "LCMS analysis file name (.qdx or .tdf).", "", true, false},
      {"dataFormat", "data format of input file (qdx or tdf)", "", true, false},
      {"calibrationState", "if set, use transformators from calibration.sqlite file", "off", false, true},
      {"calibrationStateParameter",
       "optional parameter to choose the recalibration state, required if recalib mode uuid, optional if recalib mode "
       "first or last",
       "", false, false},
  };
  ASSERT_EQ(p.declarations.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].key);
    auto const& d = p.declarations[i];
    EXPECT_EQ(d.key, expected[i].key);
    EXPECT_EQ(d.description, expected[i].description);
    EXPECT_EQ(boost::any_cast<std::string>(d.value), expected[i].value);
    EXPECT_EQ(d.required, expected[i].required);
    EXPECT_EQ(d.constraint != nullptr, expected[i].constrained);
  }
  // The state is one of four words; "lastIncomplete" is not among them.
  auto const& constraint = *p.declarations[2].constraint;
  for (std::string const ok : {"off", "first", "last", "uuid"}) EXPECT_TRUE(constraint.check(boost::any(ok))) << ok;
  for (std::string const bad : {"lastIncomplete", "Last", ""}) EXPECT_FALSE(constraint.check(boost::any(bad))) << bad;
}

TEST(InputInfoSourceDefinition, NineEvents) {
  std::set<std::string> events;
  InputInfoSource::getEventList(events);
  EXPECT_EQ(events, (std::set<std::string>{"FileDoesntExist", "FileCannotOpen", "FileCannotWriteCache", "DataCorrupt",
                                           "ReferenceTransformatorMissing", "UnsuitableData:Polarity",
                                           "UnsuitableData:Instrument", "UnknownDataFormat", "InvalidParameters"}));
}

TEST(InputInfoSourceParameters, CalibrationSelectorsFromStateAndParameter) {
  EXPECT_FALSE(InputInfoSource::makeCalibrationStateSelector("off", ""));
  EXPECT_FALSE(InputInfoSource::makeCalibrationStateSelector("off", "whatever"));

  auto first = InputInfoSource::makeCalibrationStateSelector("first", "");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->getRequestedCalibrationStateInformation().mode, CalibrationStateMode::first);
  EXPECT_FALSE(first->getRequestedCalibrationStateInformation().source);

  auto last = InputInfoSource::makeCalibrationStateSelector("last", "mavo");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->getRequestedCalibrationStateInformation().mode, CalibrationStateMode::last);
  EXPECT_EQ(last->getRequestedCalibrationStateInformation().source, "mavo");

  auto byKey = InputInfoSource::makeCalibrationStateSelector("uuid", "k-1");
  ASSERT_TRUE(byKey);
  EXPECT_EQ(byKey->getRequestedCalibrationStateInformation().mode, CalibrationStateMode::uuid);
  EXPECT_EQ(byKey->getRequestedCalibrationStateInformation().uuid, "k-1");

  auto incomplete = InputInfoSource::makeCalibrationStateSelector("lastIncomplete", "mavo");
  ASSERT_TRUE(incomplete);
  EXPECT_EQ(incomplete->getRequestedCalibrationStateInformation().mode, CalibrationStateMode::lastIncomplete);

  struct Bad {
    char const* state;
    char const* parameter;
    char const* info;
  };
  for (Bad const& c : std::vector<Bad>{
           {"uuid", "", "Invalid parameter for recalib mode uuid, recalibParam must not be empty"},
           {"lastIncomplete", "", "Invalid parameter for recalib mode lastIncomplete, recalibParam must not be empty"},
           {"bogus", "", "Invalid calibration mode bogus"},
       }) {
    SCOPED_TRACE(c.state);
    auto const event = thrownEvent([&] { InputInfoSource::makeCalibrationStateSelector(c.state, c.parameter); });
    EXPECT_EQ(event.first, "InvalidParameters");
    EXPECT_EQ(event.second, c.info);
  }
}

TEST(InputInfoSourceParameters, UuidWithoutKeyFailsInSetParameters) {
  InputInfoSource body;
  auto const event = thrownEvent([&] { body.setParameters(parametersFor("/x/analysis.tdf", "tdf", "uuid", "")); });
  EXPECT_EQ(event.first, "InvalidParameters");
}

TEST(InputInfoSourceParameters, DataFormatTextIsExact) {
  InputInfoSource body;
  try {
    body.setParameters(parametersFor("/x/analysis.tdf", "TDF"));
    FAIL() << "TDF accepted";
  } catch (std::runtime_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Unsupported data format string: TDF");
  }
}

TEST(InputInfoSourceProduce, FormatsOtherThanTheFrameStoreAndTheOlderFormatEndWithUnknownDataFormat) {
  Store store;
  for (std::string const format : {"tsf", "qqq", "yep", "imaging", "mcf"}) {
    SCOPED_TRACE(format);
    Source source(store.file(), format);
    MsInputInfo info;
    std::pair<std::string, std::string> event;
    std::string const log = capturedLog([&] { event = thrownEvent([&] { source.produce(info); }); });
    EXPECT_EQ(event, std::make_pair(std::string("UnknownDataFormat"), store.file()));
    EXPECT_EQ(linesOf(log, "ERROR", kLogger),
              "Data format '" + format + "' cannot be read by this program: '" + store.file() + "'.\n");
    // Not produced: the body tries again (and fails again) on the next call.
    EXPECT_EQ(thrownEvent([&] { source.produce(info); }).first, "UnknownDataFormat");
  }
}

TEST(InputInfoSourceProduce, AnalysisNameIsTheFolderNameAndMissingFilesAreReported) {
  struct Case {
    std::string fileName;
    std::string analysisName;
  };
  // None of these names exists, so each ends with "FileDoesntExist" after the names were set.
  for (Case const& c : std::vector<Case>{
           {"/nonexistent-ioutils/run7.d/analysis.tdf", "run7.d"},
           {"nonexistent-ioutils-run7.d/analysis.tdf", "nonexistent-ioutils-run7.d/analysis.tdf"},
           {"nonexistent-ioutils-analysis.tdf", "nonexistent-ioutils-analysis.tdf"},
           {"C:\\data\\run7.d\\analysis.tdf", "run7.d"},
           {"/nonexistent-ioutils\\data\\run8.d\\analysis.tdf", "run8.d"},
           {"", ""},
       }) {
    SCOPED_TRACE(c.fileName);
    Source source(c.fileName);
    MsInputInfo info;
    std::pair<std::string, std::string> event;
    std::string const log = capturedLog([&] { event = thrownEvent([&] { source.produce(info); }); });
    EXPECT_EQ(event, std::make_pair(std::string("FileDoesntExist"), c.fileName));
    EXPECT_EQ(info.analysisName, c.analysisName);
    EXPECT_EQ(info.fileName, c.fileName);
    EXPECT_EQ(linesOf(log, "INFO ", kLogger), "Opening " + c.fileName + " to read io::MsInputInfo.\n");
    EXPECT_EQ(linesOf(log, "ERROR", kLogger), "File does not exist: '" + c.fileName + "'.\n");
  }
}

TEST(InputInfoSourceProduce, APathThroughAFileIsNotFound) {
  qarn::test_support::TempDir dir("ioutils");
  fs::path const plain = dir.path() / "plain";
  { std::ofstream(plain.string()) << "x"; }
  Source source((plain / "analysis.tdf").string());
  MsInputInfo info;
  EXPECT_EQ(thrownEvent([&] { source.produce(info); }).first, "FileDoesntExist");
}

TEST(InputInfoSourceProduce, StatusFailuresOtherThanNotFoundPropagate) {
  // A name longer than the system allows is neither found nor missing: the query itself fails.
  std::string const fileName = "/tmp/" + std::string(300, 'a') + "/analysis.tdf";
  Source source(fileName);
  MsInputInfo info;
  EXPECT_THROW(source.produce(info), fs::filesystem_error);
}

TEST(InputInfoSourceProduce, AFolderThatMayNotBeSearchedIsAFileSystemError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  qarn::test_support::TempDir dir("ioutils");
  fs::path const locked = dir.path() / "locked";
  fs::create_directories(locked / "run.d");
  fs::permissions(locked, fs::perms::no_perms);
  Source source((locked / "run.d" / "analysis.tdf").string());
  MsInputInfo info;
  EXPECT_THROW(source.produce(info), fs::filesystem_error);
  fs::permissions(locked, fs::perms::owner_all);
}

// The event names the file that is missing: here the binary file, which is looked for first.
TEST(InputInfoSourceProduce, AFolderThatHoldsNoFrameStoreCannotBeOpened) {
  qarn::test_support::TempDir dir("ioutils");
  fs::path const d = dir.path() / "run.d";
  fs::create_directories(d);
  { std::ofstream((d / "analysis.tdf").string()) << "not a database"; }
  Source source((d / "analysis.tdf").string());
  MsInputInfo info;
  std::pair<std::string, std::string> event;
  std::string const log = capturedLog([&] { event = thrownEvent([&] { source.produce(info); }); });
  EXPECT_EQ(event, std::make_pair(std::string("FileCannotOpen"), (d / "analysis.tdf_bin").string()));
  std::string const error = linesOf(log, "ERROR", kLogger);
  EXPECT_EQ(error.rfind("Could not open analysis '" + d.string() + "' in TdfReader: ", 0), 0u) << error;
}

}  // namespace
