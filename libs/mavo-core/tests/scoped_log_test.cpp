#include "node_template_support.hpp"

#include <mavo/nodes/scoped_log.hpp>

#include <gtest/gtest.h>

using namespace node_test;
using qarn::logging::Level;

TEST(ScopedLog, BracketsTheStretchAtItsLevelOnlyWhenEnabledAtTheStart) {
  struct Case {
    char const* label;
    Level::type loggerLevel;
    Level::type level;
    bool leftByException;
    std::vector<std::string> expected;
  } const cases[] = {
      {"enabled", Level::TRACE, Level::TRACE, false, {"TRACE begin: the work", "TRACE   end: the work"}},
      {"left by an exception", Level::INFO, Level::WARN, true, {"WARN begin: the work", "WARN   end: the work"}},
      {"disabled", Level::DEBUG, Level::TRACE, false, {}},
      {"disabled, left by an exception", Level::DEBUG, Level::TRACE, true, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
    impl->name = "test.scoped";
    impl->level = c.loggerLevel;
    auto const sink = boost::make_shared<RecordingLogSink>();
    impl->sinks.push_back(qarn::logging::impl::SinkInfo{sink, Level::TRACE});
    qarn::logging::Logger const logger(qarn::logging::Logger::Init{impl});
    try {
      ScopedLog scope(logger, c.level, "the work");
      if (c.leftByException) throw std::runtime_error("stretch failed");
    } catch (std::runtime_error const&) {
    }
    EXPECT_EQ(sink->messages(), c.expected);
  }
}
