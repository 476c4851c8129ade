/*
 * Tests the shared option behaviour, single and counting switches, and exception texts. The
 * switches are mostly driven directly, without a parser, by passing words and an index to
 * processArg and then checking the return value, the stored state and the changed word. Small
 * recording helpers stand in for the printer and the visitor. Tests that depend on the shared
 * ignore-rest flag hold a guard that clears it.
 */
#include <cmdline/arg_exception.hpp>
#include <cmdline/arg_printer.hpp>
#include <cmdline/multi_switch_arg.hpp>
#include <cmdline/switch_arg.hpp>
#include <cmdline/visitor.hpp>

#include "capture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace TCLAPS;

// The marker as a string, so that expected words can be built by concatenation.
const std::string kMarker(1, Arg::blankChar());

// Records what options print.
class RecordingPrinter : public ArgPrinter {
public:
  // Joins name and value with '|', so an empty value is visible as a trailing bar. The list is
  // mutable because print is const.
  void print(const std::string& name, const std::string& value) const override { lines.push_back(name + "|" + value); }
  mutable std::vector<std::string> lines;
};

// Shows how often an option triggered its visitor, which tells an accepted word from a refused
// one.
class CountingVisitor : public Visitor {
public:
  void visit() override { ++count; }
  int count = 0;
};

// The flag is static state shared by all options. Clearing it on entry and exit keeps one test
// from affecting the next, even when a test leaves early.
struct IgnoreRestOff {
  IgnoreRestOff() { Arg::ignoreRestRef() = false; }
  ~IgnoreRestOff() { Arg::ignoreRestRef() = false; }
};

TEST(Arg, ConstructionChecks) {
  struct Case {
    std::string flag, name, message, id;
  };
  // The expected identity is the flag with one dash and the name with two, put in front of
  // whatever was given, so the name "-x" appears as "---x".
  const Case cases[] = {
      {"ab", "name", "Argument flag can only be one character long", "-ab (--name)"},
      {"-", "name", "Argument flag cannot be either '-' or '--' or a space.", "-- (--name)"},
      {" ", "name", "Argument flag cannot be either '-' or '--' or a space.", "-  (--name)"},
      {"", "-x", "Argument name begin with either '-' or '--' or space.", "(---x)"},
      {"", "--x", "Argument name begin with either '-' or '--' or space.", "(----x)"},
      {"", "my name", "Argument name begin with either '-' or '--' or space.", "(--my name)"},
  };
  for (const auto& c : cases) {
    try {
      SwitchArg s(c.flag, c.name, "d");
      // Reached when the constructor accepts a bad definition; each case must throw before this
      // line.
      ADD_FAILURE() << "accepted " << c.flag << "/" << c.name;
    } catch (const SpecificationException& e) {
      EXPECT_EQ(e.error(), c.message);
      EXPECT_EQ(e.argId(), c.id);
      EXPECT_EQ(e.typeDescription(), "Exception found when an Arg object is improperly defined by the developer.");
    }
  }
  // The flag "-" is refused for ordinary names but allowed together with the name "ignore_rest".
  EXPECT_NO_THROW(SwitchArg("-", "ignore_rest", "d"));
  EXPECT_NO_THROW(SwitchArg("", "", "d"));
}

TEST(Arg, IdentityTexts) {
  SwitchArg help("h", "help", "d");
  SwitchArg version("", "version", "d");
  SwitchArg ignore("-", "ignore_rest", "d");
  EXPECT_EQ(help.toString(), "-h (--help)");
  EXPECT_EQ(version.toString(), "(--version)");
  EXPECT_EQ(help.longID(), "-h,  --help");
  EXPECT_EQ(version.longID(), "--version");
  EXPECT_EQ(ignore.longID(), "--,  --ignore_rest");
  EXPECT_EQ(help.shortID(), "[-h]");
  EXPECT_EQ(version.shortID(), "[--version]");
  EXPECT_EQ(ignore.shortID(), "[--]");
  // The flag "-" with its leading dash gives "--", so that word selects the option while "---"
  // does not.
  EXPECT_TRUE(ignore.argMatches("--"));
  EXPECT_FALSE(ignore.argMatches("---"));
  MultiSwitchArg verbose("v", "verbose", "d");
  EXPECT_EQ(verbose.longID("val"), "-v,  --verbose  (accepted multiple times)");
  EXPECT_EQ(verbose.shortID("val"), "[-v] ... ");
}

TEST(Arg, Equality) {
  // Two empty flags must not make options equal: a1 and b differ although neither has a flag. The
  // x pair shows that a shared flag is enough even when the names differ.
  SwitchArg a1("", "a", "d"), a2("", "a", "d"), b("", "b", "d");
  SwitchArg x1("x", "one", "d"), x2("x", "two", "d"), y("y", "three", "d");
  EXPECT_TRUE(a1.isEqual(a2));
  EXPECT_FALSE(a1.isEqual(b));
  EXPECT_TRUE(x1.isEqual(x2));
  EXPECT_FALSE(x1.isEqual(y));
}

TEST(Arg, TrimFlag) {
  SwitchArg s("", "name", "d");
  s.setDelimiter('=');
  struct Case {
    std::string word, flag, value;
  };
  // The split is made at the first delimiter, so "a=b" survives as a value. A delimiter at
  // position 0 or 1 leaves the word whole, as "-=x" and "=x" show.
  const Case cases[] = {
      {"--name=5", "--name", "5"}, {"--n=a=b", "--n", "a=b"}, {"-=x", "-=x", ""}, {"=x", "=x", ""}, {"--name", "--name", ""},
  };
  for (const auto& c : cases) {
    std::string flag = c.word, value;
    s.trimFlag(flag, value);
    EXPECT_EQ(flag, c.flag) << c.word;
    EXPECT_EQ(value, c.value) << c.word;
  }
}

TEST(Arg, AddToListNeedsSharedOwnership) {
  std::list<std::shared_ptr<Arg>> list;
  auto shared = std::make_shared<SwitchArg>("", "a", "d");
  shared->addToList(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front(), shared);
  SwitchArg local("", "b", "d");
  // An object on the stack has no owning shared_ptr, so asking for one throws instead of creating
  // a second owner.
  EXPECT_THROW(local.addToList(list), std::bad_weak_ptr);
}

TEST(SwitchArg, CombinedSwitches) {
  IgnoreRestOff off;
  auto a = std::make_shared<SwitchArg>("a", "alpha", "d");
  auto b = std::make_shared<SwitchArg>("b", "beta", "d");
  std::vector<std::string> args{"-ab"};
  int i = 0;
  EXPECT_FALSE(a->processArg(&i, args));  // "b" still unused
  EXPECT_TRUE(b->processArg(&i, args));
  EXPECT_TRUE(a->getValue());
  EXPECT_TRUE(b->getValue());
  // Both letters are now markers while the dash stays, which is why the second switch could report
  // the word as finished.
  EXPECT_EQ(args[0], "-" + kMarker + kMarker);
  // A switch takes no further word, so the index must not move.
  EXPECT_EQ(i, 0);

  auto c = std::make_shared<SwitchArg>("a", "alpha", "d");
  std::vector<std::string> twice{"-aa"};
  try {
    c->processArg(&i, twice);
    ADD_FAILURE();
  } catch (const CmdLineParseException& e) {
    EXPECT_EQ(e.error(), "Argument already set!");
    EXPECT_EQ(e.argId(), "-a (--alpha)");
  }
  // The repeated letter is detected before the value is flipped, so the switch stays off.
  EXPECT_FALSE(c->getValue());

  // Not combined switch words.
  for (std::string word : {"--ab", "-a b", "ab"}) {
    // Each word breaks one rule: a double dash, the blank delimiter inside the word, and no
    // leading dash.
    auto d = std::make_shared<SwitchArg>("a", "alpha", "d");
    std::vector<std::string> w{word};
    EXPECT_FALSE(d->processArg(&i, w)) << word;
    EXPECT_FALSE(d->getValue()) << word;
  }
}

TEST(SwitchArg, RepeatedAndExclusive) {
  IgnoreRestOff off;
  auto visitor = std::make_shared<CountingVisitor>();
  auto h = std::make_shared<SwitchArg>("h", "help", "d", false, visitor);
  EXPECT_TRUE(h->processArg("-h"));
  EXPECT_EQ(visitor->count, 1);
  try {
    // The long form names the same option as "-h", so it counts as a repeat even though the
    // spelling differs.
    h->processArg("--help");
    ADD_FAILURE();
  } catch (const CmdLineParseException& e) {
    EXPECT_EQ(e.error(), "Argument already set!");
    EXPECT_EQ(e.argId(), "-h (--help)");
  }
  // The refused repeat must not flip the value back to off.
  EXPECT_TRUE(h->getValue());
  h->reset();
  EXPECT_FALSE(h->getValue());
  EXPECT_FALSE(h->isSet());

  // After the reset, the exclusive mark alone has to make the next match fail, with its own
  // message.
  h->xorSet();
  try {
    h->processArg("-h");
    ADD_FAILURE();
  } catch (const CmdLineParseException& e) {
    EXPECT_EQ(e.error(), "Mutually exclusive argument already set!");
  }
  // A word that does not match is declined without an error, even while the option is blocked by
  // its group.
  EXPECT_FALSE(h->processArg("-x"));
}

TEST(SwitchArg, IgnoreRestDeclinesEverything) {
  IgnoreRestOff off;
  auto a = std::make_shared<SwitchArg>("a", "alpha", "d");
  auto m = std::make_shared<MultiSwitchArg>("m", "many", "d");
  Arg::ignoreRestRef() = true;
  std::vector<std::string> args{"-a", "-m"};
  int i = 0;
  EXPECT_FALSE(a->processArg(&i, args));
  // Points at "-m", which would otherwise match, so the refusal can come from the shared flag
  // alone.
  i = 1;
  EXPECT_FALSE(m->processArg(&i, args));
  EXPECT_FALSE(a->getValue());
  EXPECT_EQ(m->getValue(), 0);
}

TEST(SwitchArg, PrintsOnlyWhenOn) {
  IgnoreRestOff off;
  auto printer = std::make_shared<RecordingPrinter>();
  auto s = std::make_shared<SwitchArg>("", "write", "d");
  s->setPrinter(printer);
  s->printMe();
  EXPECT_TRUE(printer->lines.empty());
  s->processArg("--write");
  s->printMe();
  EXPECT_EQ(printer->lines, std::vector<std::string>{"write|"});

  // The default printer writes the bare name on standard output.
  auto t = std::make_shared<SwitchArg>("", "write", "d");
  t->processArg("--write");
  // Created after the word is processed, so the captured text comes from printMe alone.
  cmdline_test::Capture out(std::cout);
  t->printMe();
  EXPECT_EQ(out.text(), "write\n");
}

TEST(MultiSwitchArg, Counts) {
  IgnoreRestOff off;
  auto v = std::make_shared<MultiSwitchArg>("v", "verbose", "d", 0);
  std::vector<std::string> args{"-vvv", "--verbose", "--verbose"};
  int i = 0;
  // The result is false although all three letters were used, because the counting switch leaves a
  // combined word open to others.
  EXPECT_FALSE(v->processArg(&i, args));
  EXPECT_EQ(v->getValue(), 3);
  EXPECT_EQ(args[0], "-" + kMarker + kMarker + kMarker);
  i = 1;
  EXPECT_TRUE(v->processArg(&i, args));
  i = 2;
  EXPECT_TRUE(v->processArg(&i, args));
  // Three letters from "-vvv" plus two whole words give 5.
  EXPECT_EQ(v->getValue(), 5);

  auto printer = std::make_shared<RecordingPrinter>();
  v->setPrinter(printer);
  v->printMe();
  EXPECT_EQ(printer->lines.size(), 5u);

  v->reset();
  EXPECT_EQ(v->getValue(), 0);
  EXPECT_TRUE(v->isSet());  // the count only is restored
}

TEST(ArgException, WhatJoinsIdentityAndMessage) {
  ArgException e("Too many arguments!", "undefined");
  // what() puts the identity first, then " -- ", then the message.
  EXPECT_STREQ(e.what(), "undefined -- Too many arguments!");
  ArgNullPtrException n("NullPtrException", "undefined");
  EXPECT_STREQ(n.what(), "undefined -- NullPtrException");
  EXPECT_EQ(n.typeDescription(), "Exception found when an Arg shared ptr is a null pointer.");
  ArgParseException p("m", "(--x)");
  EXPECT_EQ(p.typeDescription(), "Exception found while parsing the value the Arg has been passed.");
  CmdLineParseException c("m", "(--x)");
  EXPECT_EQ(c.typeDescription(),
            "Exception found when the values on the command line do not meet the requirements of the defined Args.");
}

}  // namespace
