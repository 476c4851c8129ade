/*
 * Checks how argument text becomes a typed value and how that value turns back into text. Some
 * tests pass a string straight to extractValue through extract; the others give words or value
 * text to processArg of a ValueArg, often through offer. Both helpers reduce an outcome to one
 * string, so a single table can hold successes and failures. The ignore-rest flag is shared by all
 * options, so tests that offer command-line words clear it first.
 */
#include <cmdline/arg_exception.hpp>
#include <cmdline/arg_printer.hpp>
#include <cmdline/list_text.hpp>
#include <cmdline/value_arg.hpp>
#include <cmdline/value_extraction.hpp>
#include <cmdline/values_constraint.hpp>

#include "capture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace TCLAPS;

// Both prefixes end in an open quote; a case adds the input and the closing quote, as in kCouldNot
// + "abc'".
const std::string kCouldNot = "Couldn't read argument value from string '";
const std::string kMoreThanOne = "More than one valid value parsed from string '";

// "=" + value text on success, otherwise the failure message.
template <class T>
std::string extract(const std::string& text, T initial = T{}) {
  T value = initial;
  try {
    extractValue(value, text);
  } catch (const ArgParseException& e) {
    // extractValue knows no option, so its errors carry this placeholder id; errors that come
    // through processArg name the option, such as "(--x)".
    EXPECT_EQ(e.argId(), "undefined");
    EXPECT_EQ(value, initial) << "value changed by a failed read of '" << text << "'";
    return e.error();
  } catch (const std::runtime_error& e) {
    // Malformed lists end here with a plain runtime_error. The prefix keeps them apart from the
    // two ArgParseException messages in the tables.
    return std::string("runtime: ") + e.what();
  }
  // The leading "=" marks success even when the value text is empty: reading "" as a string gives
  // "=".
  return "=" + valueToText(value);
}

struct ExtractCase {
  std::string text;
  std::string result;
};

// Leading blanks are skipped, but whatever follows the number, even one blank or carriage return,
// counts as a second value. "0x10" is therefore no hexadecimal 16, and "1e400" fails because it is
// beyond the range of double.
TEST(ExtractValue, Double) {
  const ExtractCase cases[] = {
      {"1.5", "=1.5"},           {" 1.5", "=1.5"},          {"1e3", "=1000"},
      {"-5", "=-5"},             {"+.5", "=0.5"},           {".5e1", "=5"},
      {"1 2", kMoreThanOne + "1 2'"},                        {"1.5 ", kMoreThanOne + "1.5 '"},
      {"1.5\n5", kMoreThanOne + "1.5\n5'"},                  {"1.5\r", kMoreThanOne + "1.5\r'"},
      {"0x10", kMoreThanOne + "0x10'"},                      {"1.5x", kMoreThanOne + "1.5x'"},
      {"", kCouldNot + "'"},     {"abc", kCouldNot + "abc'"}, {"   ", kCouldNot + "   '"},
      {"1e400", kCouldNot + "1e400'"},                       {"-", kCouldNot + "-'"},
      {"1e", kCouldNot + "1e'"}, {"true", kCouldNot + "true'"},  {".", kCouldNot + ".'"},
  };
  // No case expects 7, so a value left untouched can't pass for a successful read.
  for (const auto& c : cases) EXPECT_EQ(extract<double>(c.text, 7.0), c.result) << c.text;
}

// A formatted stream read takes no word for a number: a scalar option refuses the words for
// NaN and the infinities (a NaN threshold would disable every comparison), while list elements
// keep them in their own grammar.
TEST(ExtractValue, ScalarNumbersRefuseNanAndInfinityWords) {
  // "nan 1" expects the could-not-read message, not the more-than-one message: the word is refused
  // before the rest of the text matters.
  for (const std::string text : {"nan", "NaN", "-nan", "inf", "-inf", "+Inf", "infinity", "-Infinity", " nan", "nan 1"}) {
    EXPECT_EQ(extract<double>(text, 7.0), kCouldNot + text + "'");
    EXPECT_EQ(extract<float>(text, 2.0f), kCouldNot + text + "'");
  }
  EXPECT_EQ(extract<std::vector<double>>("(nan,-inf,1)"), "=(nan,-inf,1)");
  EXPECT_EQ(extract<std::vector<std::vector<float>>>("(inf;-nan)"), "=(inf;-nan)");

  // Through an option, the failure is the option's usual error and the value stays.
  Arg::ignoreRestRef() = false;
  ValueArg<double> threshold("", "threshold", "description", false, 0.5, "double");
  std::vector<std::string> words = {"prog", "--threshold", "nan"};
  // The program name sits at index 0 here, so the option word is at 1.
  int index = 1;
  try {
    threshold.processArg(&index, words);
    // ADD_FAILURE doesn't leave the test, so the stored value is still checked below.
    ADD_FAILURE() << "accepted nan";
  } catch (const ArgParseException& e) {
    EXPECT_EQ(e.error(), kCouldNot + "nan'");
  }
  // NaN compares unequal to everything, so this would also fail if NaN had been stored.
  EXPECT_EQ(threshold.getValue(), 0.5);
}

TEST(ExtractValue, IntBoolFloat) {
  // With a 32-bit int, 2147483647 is the largest value and the next number is refused, not
  // wrapped. "1e3" stops after the 1, which leaves "e3" as surplus text.
  const ExtractCase ints[] = {
      {"-7", "=-7"}, {"+7", "=7"}, {"\t12", "=12"}, {"2147483647", "=2147483647"},
      {"0x10", kMoreThanOne + "0x10'"}, {"1e3", kMoreThanOne + "1e3'"}, {"1.0", kMoreThanOne + "1.0'"},
      {"abc", kCouldNot + "abc'"}, {"2147483648", kCouldNot + "2147483648'"}, {"", kCouldNot + "'"},
  };
  for (const auto& c : ints) EXPECT_EQ(extract<int>(c.text, 3), c.result) << c.text;

  // A bool is read as a number that must be 0 or 1: "001" and "-0" pass by their numeric value,
  // while "2" and the words fail.
  const ExtractCase bools[] = {
      {"1", "=1"}, {"0", "=0"}, {"001", "=1"}, {"-0", "=0"},
      {"true", kCouldNot + "true'"}, {"false", kCouldNot + "false'"}, {"2", kCouldNot + "2'"},
      {"-1", kCouldNot + "-1'"}, {"1 0", kMoreThanOne + "1 0'"}, {" ", kCouldNot + " '"},
  };
  for (const auto& c : bools) EXPECT_EQ(extract<bool>(c.text, true), c.result) << c.text;
  // Both starting values are needed: from true alone, an untouched value would look like a correct
  // read of "1".
  for (const auto& c : bools) EXPECT_EQ(extract<bool>(c.text, false), c.result) << c.text;

  // 3.5e38 fits a double but exceeds the largest float, about 3.4e38, so only the float read must
  // fail.
  const ExtractCase floats[] = {
      {"0.1", "=0.1"}, {"3.5e38", kCouldNot + "3.5e38'"}, {"-1e-3", "=-0.001"},
  };
  for (const auto& c : floats) EXPECT_EQ(extract<float>(c.text, 2.0f), c.result) << c.text;
}

TEST(ExtractValue, TextAndLists) {
  // A text is one line: a single newline at the end is dropped, and text after a newline counts as
  // a second value.
  const ExtractCase texts[] = {
      // An empty text is a text (lists and numbers need one).
      {"a b", "=a b"}, {"abc\n", "=abc"}, {"\n", "="}, {"a\nb", kMoreThanOne + "a\nb'"}, {"", "="},
  };
  for (const auto& c : texts) EXPECT_EQ(extract<std::string>(c.text, "old"), c.result) << c.text;

  using Ints = std::vector<int>;
  const std::string format = std::string("runtime: ") + qarn::cmdline::kListFormatError;
  // The "(" must come first, but a missing ")" is accepted. Unlike scalars, lists allow no blanks
  // around them or before an element. The empty list is written "()", since empty text is a failed
  // read.
  const ExtractCase lists[] = {
      {"(1,2,3)", "=(1,2,3)"},
      {"(1,2,3", "=(1,2,3)"},
      {"()", "=()"},
      {"(1,2)(3)", kMoreThanOne + "(1,2)(3)'"},
      {"", kCouldNot + "'"},
      {"(1,2) ", format},
      {"(1,2)\r", format},
      {" (1,2)", format},
      {"1,2", format},
      {"(1, 2)", "runtime: Could not parse \" 2\" as a i"},
  };
  for (const auto& c : lists) EXPECT_EQ(extract<Ints>(c.text, Ints{9}), c.result) << c.text;
  // Semicolons separate rows, so this is three rows: {1}, an empty one and {2.5}.
  EXPECT_EQ(extract<std::vector<std::vector<double>>>("(1;;2.5)"), "=(1;;2.5)");
}

// Records the pairs handed to the printer.
class RecordingPrinter : public ArgPrinter {
public:
  void print(const std::string& name, const std::string& value) const override { lines.push_back(name + "=" + value); }
  // Mutable because print is const in the printer interface.
  mutable std::vector<std::string> lines;
};

// Clears the shared flag at both ends, so a test neither inherits it nor leaves it on. The
// destructor also runs when FAIL returns early.
struct IgnoreRestOff {
  IgnoreRestOff() { Arg::ignoreRestRef() = false; }
  ~IgnoreRestOff() { Arg::ignoreRestRef() = false; }
};

template <class T>
std::shared_ptr<ValueArg<T>> option(const std::string& name, T initial, const std::string& type = "type") {
  // The empty first argument means no short flag, so messages name the option as "(--x)"; false
  // makes it optional.
  return std::make_shared<ValueArg<T>>("", name, "description", false, initial, type);
}

// Offers args[index] and returns the failure's what() or "" on success.
std::string offer(Arg& arg, std::vector<std::string> args, int& index, bool* taken = nullptr) {
  try {
    const bool t = arg.processArg(&index, args);
    // Written only when processArg returns normally; after an exception the caller's variable
    // keeps its old content.
    if (taken != nullptr) *taken = t;
  } catch (const ArgException& e) {
    // what() puts the option id in front, "(--x) -- ...", whereas error() gives the bare message.
    return e.what();
  }
  return "";
}

TEST(ValueArg, TakesTheNextWordOrTheRestOfTheWord) {
  IgnoreRestOff off;
  auto x = option<double>("x", 1.0, "double");
  EXPECT_EQ(x->longID(), "--x <double>");
  // Square brackets mark an optional argument; the required --ff in the ValuesConstraint test has
  // none.
  EXPECT_EQ(x->shortID(), "[--x <double>]");

  int i = 0;
  bool taken = false;
  // A leading dash doesn't stop "-5" from being taken as the value. The index ends on the last
  // word used, here 1.
  EXPECT_EQ(offer(*x, {"--x", "-5"}, i, &taken), "");
  EXPECT_TRUE(taken);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(x->getValue(), -5.0);

  // reset restores the initial value and clears the set state, so the next offer is a first
  // setting, not an overwrite.
  x->reset();
  i = 0;
  // Name and value share one word, split at the blank, so the index stays and "next" is left
  // alone.
  EXPECT_EQ(offer(*x, {"--x 0.5", "next"}, i), "");
  EXPECT_EQ(i, 0);
  EXPECT_EQ(x->getValue(), 0.5);

  x->reset();
  EXPECT_EQ(x->getValue(), 1.0);
  EXPECT_FALSE(x->isSet());
  i = 0;
  // A word for another option is no error: processArg returns false and leaves the index where it
  // was.
  EXPECT_EQ(offer(*x, {"--y", "3"}, i, &taken), "");
  EXPECT_FALSE(taken);
  EXPECT_EQ(i, 0);
  // A word holding blank markers is the rest of a combined switch word.
  const std::string marked = "--x" + std::string(1, Arg::blankChar());
  EXPECT_EQ(offer(*x, {marked, "3"}, i, &taken), "");
  EXPECT_FALSE(taken);
}

TEST(ValueArg, Failures) {
  IgnoreRestOff off;
  struct Case {
    std::vector<std::string> args;
    std::string what;
  };
  const Case cases[] = {
      {{"--x"}, "(--x) -- Missing a value for this argument!"},
      {{"--x", ""}, "(--x) -- Couldn't read argument value from string ''"},
      {{"--x", "abc"}, "(--x) -- Couldn't read argument value from string 'abc'"},
      {{"--x", "99999999999"}, "(--x) -- Couldn't read argument value from string '99999999999'"},
      {{"--x", "1 2"}, "(--x) -- More than one valid value parsed from string '1 2'"},
  };
  for (const auto& c : cases) {
    // A fresh option for each case, so the checks for value 3 and "not set" see the effect of this
    // failure alone.
    auto x = option<int>("x", 3);
    int i = 0;
    EXPECT_EQ(offer(*x, c.args, i), c.what) << c.args.back();
    EXPECT_EQ(x->getValue(), 3);
    EXPECT_FALSE(x->isSet());
  }
  // An empty word gives a text option the empty text.
  auto s = option<std::string>("s", "old");
  int i = 0;
  EXPECT_EQ(offer(*s, {"--s", ""}, i), "");
  EXPECT_EQ(s->getValue(), "");
  EXPECT_TRUE(s->isSet());
}

// On the command line "--name=value" is "--name value" in one word: the value is the rest of the
// word (an empty rest is an empty value, never the next word).
TEST(ValueArg, NameAndValueJoinedByEqualsInOneWord) {
  IgnoreRestOff off;
  // value is the stored value as text afterwards; "1" is the initial value, expected wherever
  // nothing was read.
  struct Case {
    std::string word;
    std::string what;
    std::string value;
    bool taken;
  };
  // The whole long name with both dashes must match: "--xy=5", "-x=5" and "x=5" are left for other
  // options without an error.
  const Case ints[] = {
      {"--x=5", "", "5", true},
      {"--x=-5", "", "-5", true},
      {"--x=", "(--x) -- Couldn't read argument value from string ''", "1", true},
      {"--x=a", "(--x) -- Couldn't read argument value from string 'a'", "1", true},
      {"--xy=5", "", "1", false},
      {"-x=5", "", "1", false},
      {"x=5", "", "1", false},
  };
  for (const auto& c : ints) {
    auto x = option<int>("x", 1);
    int i = 0;
    bool taken = false;
    // The "7" is bait: if "--x=" fell through to the next word, 7 would be stored and the index
    // would move.
    EXPECT_EQ(offer(*x, {c.word, "7"}, i, &taken), c.what) << c.word;
    EXPECT_EQ(valueToText(x->getValue()), c.value) << c.word;
    // offer sets taken only when nothing was thrown, so it is compared for those rows alone.
    if (c.what.empty()) {
      EXPECT_EQ(taken, c.taken) << c.word;
    }
    EXPECT_EQ(i, 0) << c.word << ": the next word is not taken";
  }
  auto s = option<std::string>("s", "old");
  int i = 0;
  // Only the first "=" separates name from value; later ones belong to the value.
  EXPECT_EQ(offer(*s, {"--s=a=b", "next"}, i), "");
  EXPECT_EQ(s->getValue(), "a=b");
  s->reset();
  EXPECT_EQ(offer(*s, {"--s=", "next"}, i), "");
  EXPECT_EQ(s->getValue(), "");
  EXPECT_EQ(i, 0);
}

// A list the parser refuses is told with the option and the value given, the parser's own words
// kept.
TEST(ValueArg, AListItCannotReadNamesTheOptionAndTheValue) {
  IgnoreRestOff off;
  // Spelled out here, so a change in the parser's wording fails this test, while the TextAndLists
  // table follows the library constant.
  const std::string format =
      "Error while parsing vector input. Lists must have the format (1,2,3), lists of lists (1,2,3;4,5;;6,7,8,9)";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nan", "(--l) -- " + format + " (value given: 'nan')"},
      {"1 2", "(--l) -- " + format + " (value given: '1 2')"},
      {"/data/ccs.txt", "(--l) -- " + format + " (value given: '/data/ccs.txt')"},
      {"(1,x)", "(--l) -- Could not parse \"x\" as a d (value given: '(1,x)')"},
  };
  for (const auto& [text, what] : cases) {
    auto lists = option<std::vector<std::vector<double>>>("l", {{1.0, 2.0}});
    int i = 0;
    // offer catches only ArgException, so processArg must already have turned the list parser's
    // runtime_error into one that names the option.
    EXPECT_EQ(offer(*lists, {"--l", text}, i), what) << text;
    EXPECT_EQ(lists->getValue(), (std::vector<std::vector<double>>{{1.0, 2.0}})) << text;
  }
}

TEST(ValueArg, RepeatedOptionOverwrites) {
  IgnoreRestOff off;
  auto x = option<double>("x", 0.0);
  cmdline_test::Capture out(std::cout);
  int i = 0;
  EXPECT_EQ(offer(*x, {"--x", "1"}, i), "");
  i = 0;
  EXPECT_EQ(offer(*x, {"--x", "2"}, i), "");
  // The exact match also shows that the first setting printed nothing.
  EXPECT_EQ(out.text(), "Argument already set - overwriting: (--x)\n");
  EXPECT_EQ(x->getValue(), 2.0);

  auto list = option<std::vector<int>>("l", {});
  i = 0;
  EXPECT_EQ(offer(*list, {"--l", "(1,2,3)"}, i), "");
  i = 0;
  EXPECT_EQ(offer(*list, {"--l", "(4)"}, i), "");
  // The second list replaces the first; elements are not appended.
  EXPECT_EQ(list->getValue(), std::vector<int>{4});

  // Once xorSet has marked the option, a further value is an error instead of an overwrite with a
  // notice.
  x->xorSet();
  i = 0;
  EXPECT_EQ(offer(*x, {"--x", "3"}, i), "(--x) -- Mutually exclusive argument already set!");
}

TEST(ValueArg, ValuesConstraint) {
  IgnoreRestOff off;
  auto constraint = std::make_shared<ValuesConstraint<std::string>>(std::vector<std::string>{"3d", "4d"});
  auto ff = std::make_shared<ValueArg<std::string>>("", "ff", "finder", true, "", constraint);
  // The allowed values take the place of the type name between the angle brackets.
  EXPECT_EQ(ff->longID(), "--ff <3d|4d>");
  EXPECT_EQ(ff->shortID(), "--ff <3d|4d>");
  int i = 0;
  try {
    // The comparison is case-sensitive, so "4D" is not "4d".
    std::vector<std::string> args{"--ff", "4D"};
    ff->processArg(&i, args);
    FAIL();
  } catch (const ArgException& e) {
    EXPECT_EQ(e.error(), "Value '4D' does not meet constraint: 3d|4d");
    EXPECT_EQ(e.argId(), "(--ff)");
    // The text itself was readable, so a refused value is reported as a general ArgException, not
    // as a parse error.
    EXPECT_EQ(e.typeDescription(), "Generic ArgException");
  }
  i = 0;
  EXPECT_EQ(offer(*ff, {"--ff", "4d"}, i), "");
  EXPECT_EQ(ff->getValue(), "4d");
  // An empty set of allowed values permits nothing, not even the empty text.
  EXPECT_EQ(ValuesConstraint<std::string>({}).description(), "");
  EXPECT_FALSE(ValuesConstraint<std::string>({}).check(""));
  // A null constraint is refused at construction, before any value is read.
  EXPECT_THROW(ValueArg<std::string>("", "g", "d", false, "", std::shared_ptr<Constraint<std::string>>()),
               SpecificationException);
}

// A constraint on a list shows the rejected list in its text form.
class ShortListConstraint : public Constraint<std::vector<int>> {
public:
  std::string description() const override { return "at most two elements"; }
  std::string shortID() const override { return "list"; }
  bool check(const std::vector<int>& value) const override { return value.size() <= 2; }
};

TEST(ValueArg, ConstraintMessageShowsListText) {
  ValueArg<std::vector<int>> l("", "l", "d", false, {}, std::make_shared<ShortListConstraint>());
  try {
    // This overload takes the value text alone, with no option word or index.
    l.processArg(std::string("(1,2,3)"));
    FAIL();
  } catch (const ArgException& e) {
    EXPECT_EQ(e.error(), "Value '(1,2,3)' does not meet constraint: at most two elements");
  }
  // The list was read before the constraint refused it, yet the option must not keep it.
  EXPECT_TRUE(l.getValue().empty());
  EXPECT_TRUE(l.processArg(std::string("(1,2)")));
  EXPECT_TRUE(l.isSet());
}

TEST(ValueArg, ValueKeepsItsExactType) {
  auto f = option<float>("f", 0.5f);
  // any_cast needs the exact stored type, so a float must not be widened to double on the way.
  EXPECT_EQ(f->getValueAny().type(), typeid(float));
  auto rows = option<std::vector<std::vector<int>>>("r", {{1}});
  EXPECT_EQ(rows->getValueAny().type(), typeid(std::vector<std::vector<int>>));
  EXPECT_EQ(boost::any_cast<std::vector<std::vector<int>>>(rows->getValueAny()), (std::vector<std::vector<int>>{{1}}));
}

TEST(ValueArg, PrintsValuesThatReadBack) {
  auto printer = std::make_shared<RecordingPrinter>();
  std::vector<std::shared_ptr<Arg>> args{
      option<double>("d", 0.000012345678), option<float>("f", 0.1f),     option<bool>("b", true),
      option<int>("i", -3),                 option<std::string>("s", "a b"), option<std::vector<int>>("l", {1, 2, 3}),
      option<std::vector<std::vector<int>>>("r", {}),
  };
  for (const auto& a : args) {
    a->setPrinter(printer);
    a->printMe();
  }
  // Floating-point values print with few digits, 0.1f as "0.1", and bool prints as 1, the form
  // extractValue accepts.
  EXPECT_EQ(printer->lines, (std::vector<std::string>{"d=1.2345678e-05", "f=0.1", "b=1", "i=-3", "s=a b", "l=(1,2,3)",
                                                       "r=()"}));
  // Each printed text read back gives the printed value.
  auto d = option<double>("d", 0.0);
  d->processArg(std::string("1.2345678e-05"));
  // Compared without tolerance: the printed digits must be enough to restore the same double.
  EXPECT_EQ(d->getValue(), 0.000012345678);
  auto f = option<float>("f", 0.0f);
  f->processArg(std::string("0.1"));
  EXPECT_EQ(f->getValue(), 0.1f);
}

TEST(ValueArg, ConfigurationLineForm) {
  IgnoreRestOff off;
  struct Case {
    std::string line;
    std::string what;
    std::string value;
  };
  // With "=" as delimiter the value must be in the same word, so "--x" alone fails without looking
  // further. "--x=" gives the delimiter error too, unlike the command-line form, which reports an
  // unreadable ''.
  const Case ints[] = {
      {"--x=5", "", "5"},
      {"--x", "(--x) -- Couldn't find delimiter for this argument!", "1"},
      {"--x=", "(--x) -- Couldn't find delimiter for this argument!", "1"},
      {"--x=5 ", "(--x) -- More than one valid value parsed from string '5 '", "1"},
  };
  for (const auto& c : ints) {
    auto x = option<int>("x", 1);
    x->setDelimiter('=');
    int i = 0;
    EXPECT_EQ(offer(*x, {c.line}, i), c.what) << c.line;
    EXPECT_EQ(valueToText(x->getValue()), c.value) << c.line;
  }
  // "name=" gives a text option the empty text; "name" alone is still an error.
  auto s = option<std::string>("s", "old");
  s->setDelimiter('=');
  // The option is set twice below without a reset, so this catches the overwrite notice.
  cmdline_test::Capture out(std::cout);
  int i = 0;
  // The option keeps a carriage return as part of a text; readConfig strips it from the line
  // beforehand.
  EXPECT_EQ(offer(*s, {"--s=a=b\r"}, i), "");
  EXPECT_EQ(s->getValue(), "a=b\r");
  EXPECT_EQ(offer(*s, {"--s="}, i), "");
  EXPECT_EQ(s->getValue(), "");
  EXPECT_TRUE(s->isSet());
  EXPECT_EQ(offer(*s, {"--s"}, i), "(--s) -- Couldn't find delimiter for this argument!");

  // The printer is told that an empty text belongs to a value option.
  struct ValuePrinter : ArgPrinter {
    void printValue(const std::string& name, const std::string& value) const override { line = name + "=" + value; }
    mutable std::string line;
  };
  auto printer = std::make_shared<ValuePrinter>();
  s->setPrinter(printer);
  // A value option must report through printValue, because ConfigOstreamArgPrinter::print writes
  // an empty value as a bare name, like a switch.
  s->printMe();
  EXPECT_EQ(printer->line, "s=");
}

}  // namespace
