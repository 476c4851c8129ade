#include <mavo/nodes/core_event.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/processing_event.hpp>

#include <qarn/diag/throw.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

using namespace qarn::mavo;

namespace {

template <class T>
std::string text(T const& value) {
  std::ostringstream os;
  os << value;
  return os.str();
}

/// Sets the time zone of the C library's local-time conversion for one scope.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(char const* zone) {
    if (char const* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

private:
  std::optional<std::string> previous_;
};

}  // namespace

TEST(EventPolicy, PrintsItsNameAndRejectsOtherValues) {
  EXPECT_EQ(text(EventPolicy::Continue), "Continue");
  EXPECT_EQ(text(EventPolicy::AbortWorkflow), "AbortWorkflow");
  EXPECT_EQ(text(EventPolicy::SuppressOutput), "SuppressOutput");
  for (int value : {0, 4, -1}) {
    try {
      text(static_cast<EventPolicy>(value));
      FAIL() << value;
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "Unknown policy.");
    }
  }
}

TEST(CoreEvent, DefaultEventPrintsEpochAndPlaceholderPath) {
  CoreEvent event;
  EXPECT_EQ(event.getTimeStamp(), 0);
  EXPECT_FALSE(event.getAbortFlag());
  // the time stamp is printed in local time ("%c" of the C locale, which is in effect unless the
  // program changes it)
  ScopedTimeZone const utc("UTC");
  EXPECT_EQ(text(event), "[@Thu Jan  1 00:00:00 1970] <Uninitialized CoreEvent>");
  ScopedTimeZone const tokyo("JST-9");  // a POSIX zone text: needs no time-zone database
  EXPECT_EQ(text(event), "[@Thu Jan  1 09:00:00 1970] <Uninitialized CoreEvent>");
}

TEST(CoreEvent, InfoInParenthesesOnlyWhenPresent) {
  auto afterStamp = [](std::string const& printed) { return printed.substr(printed.find(']')); };
  EXPECT_EQ(afterStamp(text(CoreEvent("NoPeaks", ""))), "] NoPeaks");
  EXPECT_EQ(afterStamp(text(CoreEvent("NoPeaks", "frame 3"))), "] NoPeaks (frame 3)");
}

TEST(CoreEvent, PathGrowsBySenderAndMappingKeepsTheRest) {
  CoreEvent event("E", "info");
  event.setAbortFlag(true);
  auto const stamp = event.getTimeStamp();
  EXPECT_GT(stamp, 0);
  event.pushFrontSender("N");
  event.pushFrontSender("B");
  EXPECT_EQ(event.getPathName(), "B.N.E");
  event.applyMapping("Failure");
  EXPECT_EQ(event.getPathName(), "Failure");
  EXPECT_EQ(event.getTimeStamp(), stamp);
  EXPECT_EQ(event.getInfo(), "info");
  EXPECT_TRUE(event.getAbortFlag());

  CoreEvent empty("", "");
  empty.pushFrontSender("Sender");
  EXPECT_EQ(empty.getPathName(), "Sender");
}

TEST(ProcessingEvent, MessageNamesEventAndInfo) {
  struct Case {
    std::string name, info, message;
  } const cases[] = {
      {"DataCorrupt", "", "A MAVO-compatible algorithm produced an unhandled event 'DataCorrupt'."},
      {"FileDoesntExist", "no file", "A MAVO-compatible algorithm produced an unhandled event 'FileDoesntExist'(no file)."},
      {"", "", "A MAVO-compatible algorithm produced an unhandled event ''."},
  };
  for (auto const& c : cases) {
    ProcessingEvent event(c.name, c.info);
    EXPECT_EQ(event.what(), c.message);
    EXPECT_EQ(event.getName(), c.name);
    EXPECT_EQ(event.getInfo(), c.info);
  }
}

TEST(ProcessingEvent, ThrownThroughTheThrowRoutineIsCaughtByItsType) {
  try {
    QARN_THROW(ProcessingEvent("DataCorrupt", "x"));
  } catch (ProcessingEvent const& event) {
    EXPECT_EQ(event.getName(), "DataCorrupt");
    EXPECT_EQ(event.getInfo(), "x");
  }
}
