#include "input_fixtures.hpp"

#include <ioutils/translate_calibration_state_selector.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

using namespace ioutils_test;
using qarn::io::calibration::CalibrationStateMode;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::mavo::translateCalibrationStateSelector;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;

constexpr char const* kLogger = "qarn.io.mavo.InputInfoSource";
constexpr char const* kUnknownUuid =
    "first/last calibration state selected, unknown uuid. 'last' state may change when opening the reader again!";

/// A reader that opened the given state, or none.
struct FakeReader {
  std::optional<std::string> key;
  mutable int asked = 0;
  std::optional<std::string> getCalibrationStateId() const {
    ++asked;
    return key;
  }
};

TEST(TranslateCalibrationStateSelector, FirstAndLastBecomeTheOpenedState) {
  qarn::logging::Logger logger = qarn::logging::Logger::getLogger(kLogger);
  for (auto const& selector : {CalibrationStateSelector::useFirst(), CalibrationStateSelector::useLast("mavo")}) {
    FakeReader const opened{std::string("state-key-2")};
    std::optional<CalibrationStateSelector> result;
    std::string const log =
        capturedLog([&] { result = translateCalibrationStateSelector(std::optional(selector), opened, logger); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getRequestedCalibrationStateInformation().mode, CalibrationStateMode::uuid);
    EXPECT_EQ(result->getRequestedCalibrationStateInformation().uuid, "state-key-2");
    EXPECT_EQ(linesOf(log, "INFO ", kLogger), "first/last calibration state selected, uuid = state-key-2\n");

    FakeReader const none;
    std::string const warn =
        capturedLog([&] { result = translateCalibrationStateSelector(std::optional(selector), none, logger); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getRequestedCalibrationStateInformation(), selector.getRequestedCalibrationStateInformation());
    EXPECT_EQ(linesOf(warn, "WARN ", kLogger), std::string(kUnknownUuid) + "\n");
  }
}

TEST(TranslateCalibrationStateSelector, OtherRequestsStayAndTheReaderIsNotAsked) {
  qarn::logging::Logger logger = qarn::logging::Logger::getLogger(kLogger);
  FakeReader const opened{std::string("other")};
  EXPECT_FALSE(translateCalibrationStateSelector(std::nullopt, opened, logger));
  for (auto const& selector :
       {CalibrationStateSelector::useByUUID("k"), CalibrationStateSelector::useLastIncomplete("mavo")}) {
    auto const result = translateCalibrationStateSelector(std::optional(selector), opened, logger);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getRequestedCalibrationStateInformation(), selector.getRequestedCalibrationStateInformation());
  }
  EXPECT_EQ(opened.asked, 0);
}

/// The key of the truth's state with this id.
std::string keyOf(Store const& store, std::int64_t id) {
  auto const& states = store.result.truth.calibrationStates;
  auto it = std::find_if(states.begin(), states.end(), [&](auto const& s) { return s.id == id; });
  EXPECT_NE(it, states.end());
  return it == states.end() ? std::string() : it->key;
}

tdfsynth::Options withCalibrationDatabase() {
  tdfsynth::Options o = smallOptions();
  o.calibrationDatabase = true;
  return o;
}

TEST(InputInfoSourceCalibration, FirstAndLastAreFixedToTheStateTheStoreOpened) {
  Store store(withCalibrationDatabase());
  // States 1 and 2 are the complete ones for a frame store with mobility data.
  struct Case {
    char const* state;
    char const* parameter;
    std::int64_t expectedState;
  };
  for (Case const& c : std::vector<Case>{{"first", "", 1}, {"last", "", 2}, {"last", "acquisition", 1}}) {
    SCOPED_TRACE(std::string(c.state) + " " + c.parameter);
    Source source(store.file(), "tdf", c.state, c.parameter);
    MsInputInfo info;
    std::string const log = capturedLog([&] { EXPECT_TRUE(source.produce(info)); });
    ASSERT_TRUE(info.calibrationStateSelector);
    auto const requested = info.calibrationStateSelector->getRequestedCalibrationStateInformation();
    EXPECT_EQ(requested.mode, CalibrationStateMode::uuid);
    EXPECT_EQ(requested.uuid, keyOf(store, c.expectedState));
    EXPECT_EQ(qarn::test_support::countOf(linesOf(log, "INFO ", kLogger),
                                          "first/last calibration state selected, uuid = " + keyOf(store, c.expectedState)),
              1u);
  }
}

TEST(InputInfoSourceCalibration, WithoutACalibrationDatabaseTheRequestStays) {
  Store store;
  Source source(store.file(), "tdf", "last", "");
  MsInputInfo info;
  std::string const log = capturedLog([&] { EXPECT_TRUE(source.produce(info)); });
  ASSERT_TRUE(info.calibrationStateSelector);
  EXPECT_EQ(info.calibrationStateSelector->getRequestedCalibrationStateInformation().mode, CalibrationStateMode::last);
  EXPECT_EQ(linesOf(log, "WARN ", kLogger), std::string(kUnknownUuid) + "\n");
}

TEST(InputInfoSourceCalibration, UuidRequestsStayOrCannotBeOpened) {
  Store store(withCalibrationDatabase());
  std::string const key = keyOf(store, 3);
  {
    Source source(store.file(), "tdf", "uuid", key);
    MsInputInfo info;
    EXPECT_TRUE(source.produce(info));
    ASSERT_TRUE(info.calibrationStateSelector);
    EXPECT_EQ(info.calibrationStateSelector->getRequestedCalibrationStateInformation().uuid, key);
  }
  Source missing(store.file(), "tdf", "uuid", "no-such-state");
  MsInputInfo info;
  EXPECT_EQ(thrownEvent([&] { missing.produce(info); }), std::make_pair(std::string("FileCannotOpen"), store.file()));
}

TEST(InputInfoSourceCalibration, OffGivesNoSelectorWhateverTheParameter) {
  Store store(withCalibrationDatabase());
  Source source(store.file(), "tdf", "off", keyOf(store, 2));
  MsInputInfo info;
  EXPECT_TRUE(source.produce(info));
  EXPECT_FALSE(info.calibrationStateSelector);
}

}  // namespace
