/*
 * Feeds XML texts to LoggerSettings and checks what comes of them: the exact error text for
 * documents that break the grammar, and the level and sinks that get_params() gives for a logger
 * name. Small helpers build the XML from pieces, so that a case shows just the part it is about.
 * Two tests work with real files in a temporary directory, to see when a sink is created and that
 * an asynchronous sink delivers its events before it ends.
 */
#include "logger_settings.hpp"
#include "logger_settings_impl.hpp"
#include "recording_sink.hpp"
#include "temp_dir.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace qarn::logging::impl {
namespace {

LoggerSettings parse(std::string const& xml) {
  return LoggerSettings(boost::make_shared<ConsoleOutput>(), test::parseXml(xml));
}

std::string doc(std::string const& body) { return "<qarn-logconf>" + body + "</qarn-logconf>"; }

// The extra text lands inside the start tag and has to bring its own leading space, as in "
// level=\"WARN\"".
std::string sink(std::string const& name, std::string const& cls, std::string const& extra = "") {
  return "<sink name=\"" + name + "\" class=\"qarn.logging." + cls + "\"" + extra + "/>";
}

std::string ref(std::string const& name) { return "<sink ref=\"" + name + "\"/>"; }

std::string const kNull = sink("n", "NullSink");
// Refers to the sink that kNull defines, so a valid document needs kNull in front of this root.
std::string const kRootNull = "<root level=\"INFO\">" + ref("n") + "</root>";

TEST(LoggerConfiguration, GrammarErrors) {
  // A document has to list its sinks first, then exactly one root, then the loggers, with no name
  // used twice among sinks or among loggers. Levels are compared exactly, so "info" and "INFO "
  // both fail. A sink may refer to one defined after it: in the cycle of two, "a" names "b" before
  // b is defined, and the error is about the cycle, not about an unknown name.
  struct Case {
    std::string xml;
    std::string message;
  } const cases[] = {
      {doc(""), "No <sink> element found"},
      {doc("<other/>"), "No <sink> element found"},
      {doc(kNull), "No <root> element found"},
      {doc(kNull + kRootNull + sink("m", "NullSink")), "<root> element before <sink> element"},
      {doc(sink("a b", "NullSink") + kRootNull), "Invalid sink name provided: 'a b'"},
      {doc(sink("", "NullSink") + kRootNull), "Invalid sink name provided: ''"},
      {doc(kNull + kNull + kRootNull), "<sink> element with duplicate name 'n' found"},
      {doc("<sink name=\"x\" class=\"qarn.logging.FileSink\"/>" + kRootNull),
       "<sink> element with unknown class attribute 'qarn.logging.FileSink'"},
      {doc(kNull + kRootNull + kRootNull), "Duplicate <root> element found"},
      {doc(kRootNull + kNull), "No <sink> element before <root> element"},
      {doc(kNull + "<root level=\"INFO\"><x/></root>"), "No <sink> reference within <root> element"},
      {doc(kNull + "<logger name=\"a\"/>" + kRootNull), "No <root> element before <logger> element"},
      {doc(kNull + kRootNull + "<logger name=\"a\"/><logger name=\"a\"/>"), "<logger> element with duplicate name 'a' found"},
      {doc(kNull + "<root level=\"INFO\">" + ref("zz") + "</root>"), "Unknown <sink> reference 'zz'"},
      {doc(kNull + "<root level=\"info\">" + ref("n") + "</root>"),
       "conversion of data to type \"N4qarn7logging5Level4typeE\" failed"},
      {doc(sink("n", "NullSink", " level=\"INFO \"") + kRootNull),
       "conversion of data to type \"N4qarn7logging5Level4typeE\" failed"},
      {doc(kNull + "<root>" + ref("n") + "</root>"), "No such node (<xmlattr>.level)"},
      {"<logconf>" + kNull + kRootNull + "</logconf>", "No such node (qarn-logconf)"},
      {doc("<sink class=\"qarn.logging.NullSink\"/>" + kRootNull), "No such node (<xmlattr>.name)"},
      {doc(kNull + "<root level=\"INFO\"><sink/></root>"), "No such node (<xmlattr>.ref)"},
      // Asynchronous sinks: a direct self-reference and a cycle through two sinks.
      {doc("<sink name=\"a\" class=\"qarn.logging.AsyncSink\">" + ref("a") + "</sink><root level=\"INFO\">" + ref("a") +
           "</root>"),
       "Invalid self-reference within <sink> reference of sink 'a'"},
      {doc("<sink name=\"a\" class=\"qarn.logging.AsyncSink\">" + ref("b") + "</sink>" +
           "<sink name=\"b\" class=\"qarn.logging.AsyncSink\">" + ref("a") + "</sink><root level=\"INFO\">" + ref("a") +
           "</root>"),
       "Cyclic <sink> reference 'a'"},
      {doc("<sink name=\"c\" class=\"qarn.logging.ConsoleSink\"><layout/></sink><root level=\"INFO\">" + ref("c") +
           "</root>"),
       "<layout> element with missing attribute 'class'"},
  };
  for (auto const& c : cases) {
    try {
      parse(c.xml);
      ADD_FAILURE() << "accepted " << c.xml;
    } catch (std::exception const& e) {
      // Property tree errors and the configuration's own errors both arrive here, so the text is
      // what tells them apart.
      EXPECT_EQ(e.what(), c.message) << c.xml;
    }
  }
}

// The sinks number counts references that lead to a sink: one listed twice counts as 2, and null
// sinks count as 0.
struct Expect {
  char const* logger;
  Level::type level;
  std::size_t sinks;
};

void expectParams(LoggerSettings const& settings, std::vector<Expect> const& cases, std::string const& context) {
  for (auto const& c : cases) {
    LoggerParams p = settings.get_params(c.logger);
    // The params carry the name that was asked for, not the name of the entry that supplied the
    // settings.
    EXPECT_EQ(p.name, c.logger);
    EXPECT_EQ(p.level, c.level) << context << ": " << c.logger;
    EXPECT_EQ(p.sinks.size(), c.sinks) << context << ": " << c.logger;
  }
}

TEST(LoggerConfiguration, BuiltInDefault) {
  LoggerSettings settings = parse(default_logconf);
  EXPECT_EQ(settings.root_level(), Level::INFO);
  ASSERT_EQ(settings.root_sinks().size(), 1u);
  EXPECT_EQ(settings.root_sinks()[0].level, Level::TRACE);
  expectParams(settings, {{"any.name", Level::INFO, 1}, {"x", Level::INFO, 1}}, "default");
}

TEST(LoggerConfiguration, EffectiveLevelsAndNearestEntry) {
  // A logger's effective level is the higher of its own level and the lowest level among its
  // sinks. For "d" that is DEBUG against the lower of WARN and INFO, which gives INFO. For "e" it
  // is ERROR against a sink without a level of its own, which leaves ERROR. Where only null sinks
  // are referenced, the level becomes FATAL.
  std::string sinks = sink("warn", "StdErrSink", " level=\"WARN\"") + sink("info", "StdErrSink", " level=\"INFO\"") +
                      sink("trace", "StdErrSink") + kNull;
  LoggerSettings settings = parse(doc(sinks + "<root level=\"DEBUG\">" + ref("trace") + "</root>" +
                                      "<logger name=\"d\" level=\"DEBUG\">" + ref("warn") + ref("info") + "</logger>" +
                                      "<logger name=\"e\" level=\"ERROR\">" + ref("trace") + "</logger>" +
                                      "<logger name=\"a\" level=\"WARN\"/>" +
                                      "<logger name=\"a.b.c\" level=\"ERROR\">" + ref("info") + ref("info") + "</logger>" +
                                      "<logger name=\"nul\" level=\"TRACE\">" + ref("n") + ref("n") + "</logger>" +
                                      "<logger name=\"inherit\"/>"));
  expectParams(settings,
               {
                   {"d", Level::INFO, 2},          // raised to its lowest sink level
                   {"e", Level::ERROR, 1},         // never lowered
                   {"a", Level::WARN, 1},          // no references: the root's sinks
                   {"a.b.x", Level::WARN, 1},      // nearest entry "a"
                   {"a.b.c.d", Level::ERROR, 2},   // nearest entry "a.b.c", a sink listed twice
                   {"ab", Level::DEBUG, 1},        // not a prefix at a dot: the root
                   {"A.b", Level::DEBUG, 1},       // names compare with their case
                   {"nul.x", Level::FATAL, 0},     // only null references: no sinks
                   {"inherit", Level::DEBUG, 1},   // level defaults to the root's
               },
               "levels");
  auto twice = settings.get_params("a.b.c").sinks;
  EXPECT_EQ(twice[0].sink, twice[1].sink);  // one object per definition
  // The level here is the one from the sink's definition, not the ERROR of the logger that
  // references it.
  EXPECT_EQ(twice[0].level, Level::INFO);

  // The root's INFO still serves as the default level for "own", while a name that ends up at the
  // root itself gets FATAL, because the root has just a null sink.
  LoggerSettings nullRoot = parse(doc(kNull + sink("c", "StdErrSink") + kRootNull + "<logger name=\"own\">" + ref("c") +
                                      "</logger>"));
  expectParams(nullRoot, {{"x", Level::FATAL, 0}, {"own.y", Level::INFO, 1}}, "null root");
}

TEST(LoggerConfiguration, SinksAreCreatedOnlyWhenReferenced) {
  test::TempDir dir;
  auto file = [&](char const* name) {
    return "<sink name=\"" + std::string(name) + "\" class=\"qarn.logging.RollingFileSink\"><file-path>" +
           dir.file(std::string(name) + ".log") + "</file-path></sink>";
  };
  // Whether a log file exists tells whether its sink was created. The file byLogger.log appears
  // although no params were requested, so referenced sinks are created while the settings are
  // built. The remaining sink also shows that a colon, dot, dash and underscore are accepted in a
  // name, unlike the blank in "a b" above.
  LoggerSettings settings =
      parse(doc(file("unused") + file("byLogger") + sink("a:b.c-d_9", "StdErrSink") + "<root level=\"INFO\">" +
                ref("a:b.c-d_9") + "</root><logger name=\"never.requested\">" + ref("byLogger") + "</logger>"));
  EXPECT_FALSE(boost::filesystem::exists(dir.file("unused.log")));
  EXPECT_TRUE(boost::filesystem::exists(dir.file("byLogger.log")));
}

TEST(LoggerConfiguration, AsyncSinkOverFileSink) {
  test::TempDir dir;
  std::string path = dir.file("async.log");
  {
    LoggerSettings settings = parse(doc("<sink name=\"f\" class=\"qarn.logging.RollingFileSink\"><file-path>" + path +
                                        "</file-path></sink><sink name=\"q\" class=\"qarn.logging.AsyncSink\">" + ref("f") +
                                        "</sink><root level=\"TRACE\">" + ref("q") + "</root>"));
    // The params share the sink with the settings, so both live in this block, which has to end
    // before the file is read.
    LoggerParams p = settings.get_params("x");
    ASSERT_EQ(p.sinks.size(), 1u);
    // The newline is part of the event: the file must hold the event texts one after another with
    // nothing added.
    for (int i = 0; i < 100; ++i) p.sinks[0].sink->write(Event{std::to_string(i) + "\n", Level::INFO});
  }  // releasing the settings and the params stops the asynchronous sink, which drains first
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += std::to_string(i) + "\n";
  EXPECT_EQ(test::readFile(path), expected);
}

}  // namespace
}  // namespace qarn::logging::impl
