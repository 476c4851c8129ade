/*
 * Checks within the test process how a logger filters, formats and delivers statements. Most tests
 * wrap a Logger around an Impl filled by hand, so no configuration document decides its level or
 * sinks. Statements enter through log, doLog or a LoggerStream, which collects the inserted text
 * and delivers it when it is destroyed. A RecordingSink keeps what arrives for the checks, and can
 * be told to throw so that the handling of sink failures can be followed.
 */
#include "recording_sink.hpp"
#include "scoped_env.hpp"

#include <qarn/logging/level_translator.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <regex>

namespace qarn::logging {
namespace {

using test::RecordingSink;

// The level here is the sink's own threshold. A statement has to pass the logger's level first and
// then this one.
struct SinkEntry {
  boost::shared_ptr<RecordingSink> sink;
  Level::type level;
};

// The sinks keep the order of the list, and tests rely on it, because a failing sink cuts off
// those behind it.
Logger makeLogger(std::string const& name, Level::type level, std::vector<SinkEntry> const& sinks) {
  auto impl = boost::make_shared<Logger::Impl>();
  impl->name = name;
  impl->level = level;
  for (auto const& s : sinks) impl->sinks.push_back(impl::SinkInfo{s.sink, s.level});
  return Logger(Logger::Init{impl});
}

TEST(LevelTranslator, AcceptsOnlyExactUpperCaseWords) {
  impl::LevelTranslator tr;
  struct Case {
    char const* text;
    boost::optional<Level::type> expected;
  } const cases[] = {
      {"TRACE", Level::TRACE}, {"DEBUG", Level::DEBUG}, {"INFO", Level::INFO}, {"WARN", Level::WARN},
      {"ERROR", Level::ERROR}, {"FATAL", Level::FATAL}, {"info", boost::none}, {"INFO ", boost::none},
      {" INFO", boost::none},  {"WARNING", boost::none}, {"", boost::none},
  };
  for (auto const& c : cases) EXPECT_EQ(tr.get_value(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(tr.put_value(Level::WARN), std::string("WARN"));
  // The value 6 belongs to none of the six levels, so the translation gives an empty result.
  EXPECT_FALSE(tr.put_value(static_cast<Level::type>(6)));
}

TEST(Logger, InvalidLevelsThrowWithTheirValue) {
  auto sink = boost::make_shared<RecordingSink>();
  Logger logger = makeLogger("a", Level::TRACE, {{sink, Level::TRACE}});
  for (int bad : {6, -1}) {
    auto level = static_cast<Level::type>(bad);
    std::string expected = "Invalid logging level (ordinal value: " + std::to_string(bad) + ")";
    try {
      logger.isEnabled(level);
      // Without this line a call that returns normally would skip the handler and the test would
      // pass unnoticed.
      ADD_FAILURE() << "no exception for " << bad;
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(e.what(), expected);
    }
    EXPECT_THROW(logger.log(level, "x"), std::runtime_error);
    EXPECT_THROW(Logger::Impl::formatLogString("a", level, "x"), std::runtime_error);
    bool inserted = false;
    auto mark = [&] {
      inserted = true;
      return "x";
    };
    // The left operand of << is evaluated before the right one. The flag therefore stays false
    // only if constructing the LoggerStream already throws, before the message expression runs.
    EXPECT_THROW(LoggerStream(logger, level) << mark(), std::runtime_error);
    EXPECT_FALSE(inserted);
  }
  EXPECT_TRUE(sink->events().empty());
}

TEST(Logger, LineLayout) {
  std::string line = Logger::Impl::formatLogString("alpha.beta", Level::INFO, "Reading 12 frames");
  std::regex layout(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} \[tid=0x([0-9a-f]+)\] \[INFO \] alpha\.beta: Reading 12 frames\n$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, layout)) << line;
  char tid[32];
  // The line shows the low 32 bits of the thread handle in lower-case hex without leading zeros:
  // 0x7f12abcd1740 would appear as abcd1740. The formatting call ran on this same thread, so both
  // values must agree.
  std::snprintf(tid, sizeof tid, "%x", static_cast<unsigned>(static_cast<std::uint64_t>(pthread_self()) & 0xffffffffu));
  EXPECT_EQ(m[1].str(), tid);

  struct Case {
    Level::type level;
    char const* field;
  } const padded[] = {{Level::TRACE, "[TRACE]"}, {Level::DEBUG, "[DEBUG]"}, {Level::INFO, "[INFO ]"},
                      {Level::WARN, "[WARN ]"},  {Level::ERROR, "[ERROR]"}, {Level::FATAL, "[FATAL]"}};
  // Names of four letters are padded to five, which keeps the columns after the level aligned.
  for (auto const& c : padded)
    EXPECT_NE(Logger::Impl::formatLogString("n", c.level, "m").find(std::string(c.field) + " n: m\n"), std::string::npos);
}

// The stamp is the wall time of the process's zone: 14 hours ahead of UTC here, so a stamp
// taken in UTC (or in any other zone) cannot fall between the two readings.
TEST(Logger, TimeStampIsTheLocalWallTime) {
  auto localStamp = [] {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    std::tm local{};
    ::localtime_r(&tv.tv_sec, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text);
  };
  std::string before, stamp, after;
  {
    // The sign in a POSIX TZ string is reversed, so "-14" means ahead of UTC. The C library has to
    // be told of the change by tzset, and again after the block, once the variable is no longer
    // overridden.
    test::ScopedEnv zone("TZ", "QRN-14");
    ::tzset();
    before = localStamp();
    // The first 19 characters are the date and the time to the second; the fraction is dropped to
    // match localStamp.
    stamp = Logger::Impl::formatLogString("z", Level::INFO, "m").substr(0, 19);
    after = localStamp();
  }
  ::tzset();
  // Comparing text is enough here, because the fields have fixed width and run from year down to
  // second.
  EXPECT_LE(before, stamp);
  EXPECT_LE(stamp, after);
}

TEST(Logger, SinkThresholdsAndOrder) {
  auto low = boost::make_shared<RecordingSink>();
  auto high = boost::make_shared<RecordingSink>();
  // TRACE fails at the logger although the first sink would take it. DEBUG passes the logger and
  // the first sink but not the second, and ERROR reaches both, which gives two events and one.
  Logger logger = makeLogger("a.b", Level::DEBUG, {{low, Level::TRACE}, {high, Level::WARN}});
  EXPECT_FALSE(logger.isEnabled(Level::TRACE));
  LoggerStream(logger, Level::TRACE) << "dropped";
  LoggerStream(logger, Level::DEBUG) << "debug " << 1;
  logger.log(Level::ERROR, "error");
  ASSERT_EQ(low->events().size(), 2u);
  ASSERT_EQ(high->events().size(), 1u);
  EXPECT_NE(low->texts()[0].find("[DEBUG] a.b: debug 1\n"), std::string::npos);
  EXPECT_EQ(low->events()[1].level, Level::ERROR);
  EXPECT_EQ(high->texts()[0], low->texts()[1]);  // formatted once, same line for every sink
}

TEST(Logger, WithoutSinksOnlyFatalIsEnabledAndNothingIsWritten) {
  Logger logger = makeLogger("quiet", Level::FATAL, {});
  EXPECT_FALSE(logger.isEnabled(Level::ERROR));
  EXPECT_TRUE(logger.isEnabled(Level::FATAL));
  EXPECT_NO_THROW(logger.log(Level::FATAL, "nothing"));
  EXPECT_NO_THROW(LoggerStream(logger, Level::FATAL) << "nothing");
}

TEST(Logger, EmptyStatementAndMessagesCutAtNul) {
  auto sink = boost::make_shared<RecordingSink>();
  Logger logger = makeLogger("x.y", Level::TRACE, {{sink, Level::TRACE}});
  { LoggerStream s(logger, Level::INFO); }
  // The explicit length of 12 is needed: built from the literal alone, the string would end at the
  // NUL and the cut would not be tested. The line still gets its newline after the cut.
  LoggerStream(logger, Level::INFO) << std::string("before\0after", 12);
  logger.doLog(Level::INFO, std::string("left\0right", 10));
  auto texts = sink->texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_TRUE(texts[0].ends_with("x.y: \n")) << texts[0];
  EXPECT_TRUE(texts[1].ends_with("x.y: before\n")) << texts[1];
  EXPECT_TRUE(texts[2].ends_with("x.y: left\n")) << texts[2];
}

TEST(LoggerStream, SinkFailureIsLoggedNotThrown) {
  auto first = boost::make_shared<RecordingSink>();
  auto failing = boost::make_shared<RecordingSink>();
  auto last = boost::make_shared<RecordingSink>();
  // Calls are counted from one, so the first write fails and the ERROR report that follows gets
  // through. The position between the other two sinks shows that delivery stops at the failure.
  failing->throwOnCall(1);
  Logger logger = makeLogger("s", Level::TRACE, {{first, Level::TRACE}, {failing, Level::TRACE}, {last, Level::TRACE}});
  EXPECT_NO_THROW(LoggerStream(logger, Level::INFO) << "payload");
  // The statement reached the first sink only; then the ERROR line with the diagnostic text
  // reached every sink.
  auto texts = first->texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("s: payload"), std::string::npos);
  EXPECT_NE(texts[1].find("[ERROR] s: "), std::string::npos);
  EXPECT_NE(texts[1].find("recording sink failure"), std::string::npos);
  ASSERT_EQ(last->texts().size(), 1u);
  EXPECT_EQ(last->texts()[0], texts[1]);
}

// It does not derive from std::exception, so it carries no message and the logger has to report a
// fixed text.
struct NotAnException {};

TEST(LoggerStream, UnknownExceptionsAndDisabledErrorLevel) {
  struct Thrower : impl::ISink {
    void write(impl::Event const& e) override {
      // Only INFO fails, so the ERROR report about the failure can be stored by the same sink.
      if (e.level == Level::INFO) throw NotAnException{};
      seen.push_back(e.text);
    }
    std::vector<std::string> seen;
  };
  auto sink = boost::make_shared<Thrower>();
  // The logger is assembled here because makeLogger accepts only RecordingSink.
  auto impl = boost::make_shared<Logger::Impl>();
  impl->name = "u";
  impl->level = Level::TRACE;
  impl->sinks.push_back(impl::SinkInfo{sink, Level::TRACE});
  Logger logger(Logger::Init{impl});
  EXPECT_NO_THROW(LoggerStream(logger, Level::INFO) << "x");
  ASSERT_EQ(sink->seen.size(), 1u);
  EXPECT_TRUE(sink->seen[0].ends_with("u: Unknown exception during logger IO streaming\n"));

  // A logger above ERROR reports nothing at all about the failure.
  auto failing = boost::make_shared<RecordingSink>();
  failing->throwOnCall(1);
  Logger fatalOnly = makeLogger("f", Level::FATAL, {{failing, Level::TRACE}});
  EXPECT_NO_THROW(LoggerStream(fatalOnly, Level::FATAL) << "x");
  EXPECT_TRUE(failing->events().empty());
}

struct Bad {};
struct Throwing {};
std::ostream& operator<<(std::ostream&, Throwing const&) { throw Bad{}; }

TEST(LoggerStream, InsertionExceptionLeavesStatementButTextIsEmitted) {
  auto sink = boost::make_shared<RecordingSink>();
  Logger logger = makeLogger("i", Level::TRACE, {{sink, Level::TRACE}});
  // An exception from inserting a value belongs to the caller and passes through, unlike one from
  // a sink. Unwinding destroys the LoggerStream, which then delivers what it had collected,
  // "partial ", while "never" is not reached.
  EXPECT_THROW(LoggerStream(logger, Level::INFO) << "partial " << Throwing{} << "never", Bad);
  ASSERT_EQ(sink->texts().size(), 1u);
  EXPECT_TRUE(sink->texts()[0].ends_with("i: partial \n"));
}

}  // namespace
}  // namespace qarn::logging
