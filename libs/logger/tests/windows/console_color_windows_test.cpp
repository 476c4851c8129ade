/*
 * Checks how colour rules for Windows consoles become attribute values for each level, and how
 * lines are written to targets that are no console. Rules travel from XML text through the rule
 * reader to a table of one pair per level, and the tests compare that table bit by bit. A last
 * test covers the reference counting of module handles.
 */
#include "console_color_formatter.hpp"
#include "module_lifetime.hpp"

#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace qarn::logging::impl;
using Pair = std::pair<unsigned short, unsigned short>;

// The child is returned by value, so it outlives the local tree it is copied from.
log_conf layoutOf(std::string const& rules) {
  std::istringstream xml("<layout class=\"qarn.logging.MultiColorLayout\">" + rules + "</layout>");
  log_conf tree;
  boost::property_tree::read_xml(xml, tree);
  return tree.get_child("layout");
}

ConsoleColorFormatter::level_to_opcode_t opcodesOf(std::string const& rules) {
  return create_level_opcodes(read_color_rules(layoutOf(rules)));
}

TEST(WindowsConsoleColors, DefaultPairsOfEveryLevel) {
  // In a pair, the first number holds the attribute bits to set and the second has ones where the
  // console's own bits stay. For INFO, a console at 0x1F keeps 0x18 under 0xFFF8, and adding 0x03
  // gives 0x1B.
  auto const pairs = opcodesOf("");
  // Foreground only; the console's intensity bit is kept unless the default is intense (FATAL).
  Pair const expected[6] = {{0x02, 0xFFF8}, {0x05, 0xFFF8}, {0x03, 0xFFF8},
                            {0x06, 0xFFF8}, {0x04, 0xFFF8}, {0x0C, 0xFFF0}};
  for (int level = 0; level < 6; ++level) EXPECT_EQ(pairs[level], expected[level]) << level;
}

TEST(WindowsConsoleColors, RulesChangeTheirLevelOnly) {
  // Yellow on bright red is 0x06 + 0x40 + 0x80 = 0xC6, and the mask 0xFF08 clears the three
  // foreground colour bits and the four background bits. "none" leaves its bits to the console,
  // whereas black clears them: both set 0x00, but the masks are 0xFFFF and 0xFFF8.
  struct Case {
    std::string rule;
    int level;
    Pair pair;
  };
  Case const cases[] = {
      {R"(<rule level="WARN" fg-color="white" fg-style="bright"/>)", 3, {0x0F, 0xFFF0}},
      {R"(<rule level="FATAL" fg-style="none"/>)", 5, {0x04, 0xFFF8}},
      {R"(<rule level="INFO" fg-style="bright"/>)", 2, {0x0B, 0xFFF0}},
      {R"(<rule level="ERROR" fg-color="none" bg-color="none"/>)", 4, {0x00, 0xFFFF}},
      {R"(<rule level="DEBUG" fg-color="none" bg-color="blue"/>)", 1, {0x10, 0xFF8F}},
      {R"(<rule level="DEBUG" fg-color="yellow" bg-color="red" bg-style="bright"/>)", 1, {0xC6, 0xFF08}},
      {R"(<rule level="TRACE" bg-style="bright"/>)", 0, {0x02, 0xFFF8}},  // default background stays "none"
      {R"(<rule level="TRACE" fg-color="default" text-style="underline"/>)", 0, {0x8002, 0x7FF8}},
      {R"(<rule level="INFO" fg-color="black" text-style="none"/>)", 2, {0x00, 0xFFF8}},
  };
  auto const defaults = opcodesOf("");
  for (auto const& c : cases) {
    auto const pairs = opcodesOf(c.rule);
    for (int level = 0; level < 6; ++level) {
      EXPECT_EQ(pairs[level], level == c.level ? c.pair : defaults[level]) << c.rule << " level " << level;
    }
  }
}

TEST(WindowsConsoleColors, InvalidRulesThrowTheirTexts) {
  // Names are matched by case, and each attribute has its own set of words: "underline" is valid
  // for text-style but not for bg-style, "bright" the other way round.
  struct Case {
    std::string rules;
    std::string text;
  };
  Case const cases[] = {
      {R"(<rule fg-color="red"/>)", "<rule> element with missing attribute 'level'"},
      {R"(<rule level="warn"/>)", "<rule> element with invalid level attribute: 'warn'"},
      {R"(<rule level="WARN"/><rule level="WARN" fg-color="red"/>)", "<rule> element with duplicate level 'WARN' found"},
      {R"(<rule level="INFO" fg-color="pink"/>)", "<rule> element with invalid fg-color attribute: 'pink'"},
      {R"(<rule level="INFO" fg-style="dim"/>)", "<rule> element with invalid fg-style attribute: 'dim'"},
      {R"(<rule level="INFO" bg-color="Red"/>)", "<rule> element with invalid bg-color attribute: 'Red'"},
      {R"(<rule level="INFO" bg-style="underline"/>)", "<rule> element with invalid bg-style attribute: 'underline'"},
      {R"(<rule level="INFO" text-style="bright"/>)", "<rule> element with invalid text-style attribute: 'bright'"},
  };
  for (auto const& c : cases) {
    try {
      // The constructor already reads the rules, so a bad one is reported before any line is
      // formatted.
      ConsoleColorFormatter formatter(layoutOf(c.rules));
      ADD_FAILURE() << "accepted " << c.rules;
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

TEST(WindowsConsoleColors, TargetsThatAreNoConsoleGetThePlainLine) {
  ConsoleColorFormatter const formatter(layoutOf(R"(<rule level="INFO" fg-color="white" bg-color="blue"/>)"));
  Event const event{"plain line 100%s\n", qarn::logging::Level::INFO};
  std::ostringstream stream;
  formatter.format(event, stream);
  EXPECT_EQ(stream.str(), event.text);

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  formatter.format(event, file);
  // A stream needs a repositioning call between writing and reading; this one also goes back to
  // the start.
  std::rewind(file);
  char read[64] = {};
  ASSERT_NE(std::fgets(read, sizeof read, file), nullptr);
  EXPECT_EQ(std::string(read), event.text) << "written with \"%s\", never as a format";
  std::fclose(file);
}

TEST(WindowsModuleLifetime, LoggerInTheExecutableHoldsNoHandle) {
  EXPECT_EQ(aquire_handle(), nullptr);
  module_lifetime const lifetime;
  EXPECT_EQ(lifetime.handle(), nullptr);
  // Releasing a null handle must be accepted, since that is what the calls above return here.
  release_handle(nullptr);

  // A handle taken on a library is given back.
  HMODULE library = ::LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  ASSERT_NE(library, nullptr);
  // The load above holds one reference, and GetModuleHandleExW with flags 0 adds a second.
  HMODULE again = nullptr;
  ASSERT_TRUE(::GetModuleHandleExW(0, L"dbghelp.dll", &again));
  release_handle(again);
  // GetModuleHandleW adds no reference, so looking the library up does not disturb the count.
  EXPECT_EQ(::GetModuleHandleW(L"dbghelp.dll"), library) << "one reference left";
  release_handle(library);
  // The last release unloads the library. This holds only while nothing else in the process has it
  // loaded.
  EXPECT_EQ(::GetModuleHandleW(L"dbghelp.dll"), nullptr);
}

}  // namespace
