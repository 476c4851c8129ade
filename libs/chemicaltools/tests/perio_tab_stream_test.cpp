// The user extension file: line grammar, how lines become elements, messages and failures.
#include <chemicaltools/chem_tools_exceptions.hpp>
#include <chemicaltools/parsing_tools.hpp>
#include <chemicaltools/perio_tab.hpp>

#include "log_capture.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using test::countOf;
using Record = PerioTab::eleminfo;

// Gives each compared field a distinctive value, so that a field which a line left alone can be
// told from one that was reset or overwritten.
Record filledRecord() {
  Record r;
  r.symbol = "Old";
  r.comment = "old comment";
  r.atomicNumber = 9;
  r.mass = 1.5;
  r.abundance = 0.5;
  r.massNumber = 2;
  r.valences = {7};
  return r;
}

// Doubles are compared without a tolerance, because a field that was not touched has to keep
// exactly its old value.
void expectSameRecord(Record const& actual, Record const& expected) {
  EXPECT_EQ(actual.symbol, expected.symbol);
  EXPECT_EQ(actual.comment, expected.comment);
  EXPECT_EQ(actual.atomicNumber, expected.atomicNumber);
  EXPECT_EQ(actual.mass, expected.mass);
  EXPECT_EQ(actual.abundance, expected.abundance);
  EXPECT_EQ(actual.massNumber, expected.massNumber);
  EXPECT_EQ(actual.valences, expected.valences);
}

TEST(ExtensionFileGrammar, IgnoredLinesLeaveTheRecordAlone) {
  // Each line misses the grammar in its own way. Leading spaces are allowed before an entry, but a
  // tab, a control character or a byte order mark there makes the line ignored. Others have too
  // few fields, lack a symbol after the mass number, or announce three valences and list two. None
  // of them may leave a half-written record behind.
  for (char const* line : {"", "\xEF\xBB\xBF*Xx 2 200 $Xx 2 3 5", "\t300Xx 300 1 3", "\x1e 300Xx 300 1 3", "   \t  ",
                           "# 300Xx 300 1 3", "  \t# comment", "*Xx 2", "*", "300Xx 300.0123 0.75",
                           "300Xx\t300.0123\t0.75\t", "12 12.0 1 4", "*Xx 2 200 $Xx 3 3 5"}) {
    Record record = filledRecord();
    EXPECT_FALSE(PerioTab::scanline(&record, line)) << '"' << line << '"';
    expectSameRecord(record, filledRecord());
  }
}

TEST(ExtensionFileGrammar, ElementLines) {
  struct Case {
    char const* line;
    std::size_t atomicNumber;
    char const* comment;
    std::vector<int> valences;
  };
  // The number after the $ field announces how many valences follow: "2 3 5" means two, 3 and 5,
  // and what comes later is ignored. The comment runs from the first $ to the end of the line or
  // to a second $. Without a $ the old comment stays, yet the valences are still read. Text that
  // is not a number reads as 0, both as atomic number and as valence.
  std::vector<Case> const cases = {
      {"*Xx 2 200", 200, "old comment", {}},
      {"*Xx 2 200 $Xx", 200, "Xx", {}},
      {"*Xx 2 200 $Xx 2 3 5", 200, "Xx 2 3 5", {3, 5}},
      {"  *Xx 2 200 $Xx 0", 200, "Xx 0", {}},
      {"*Xx\t2\t200\t$Xx\t2\t-3\t+5\tjunk", 200, "Xx\t2\t-3\t+5\tjunk", {-3, 5}},
      {"*Xx 2 200 $Xx$ 1 4", 200, "Xx", {4}},
      {"*Xx 2 200 Xx 1 4", 200, "old comment", {4}},
      {"*Xx 2 abc $Xx 1 x9", 0, "Xx 1 x9", {0}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.line);
    Record record = filledRecord();
    // An element line changes the record but still returns false. True is the answer for isotope
    // lines, which complete an entry.
    EXPECT_FALSE(PerioTab::scanline(&record, c.line));
    // Starting from the filled record also checks what an element line must not touch: the symbol
    // stays "Old", and mass, abundance and mass number keep their values.
    Record expected = filledRecord();
    expected.atomicNumber = c.atomicNumber;
    expected.comment = c.comment;
    expected.valences = c.valences;
    expectSameRecord(record, expected);
  }
  Record record = filledRecord();
  // A negative valence count is an error and not an ignored line. InitPerioTabStream turns this
  // exception into its own runtime error.
  EXPECT_THROW(PerioTab::scanline(&record, "*Xx 2 200 $Xx -1 4"), std::invalid_argument);
}

TEST(ExtensionFileGrammar, IsotopeLines) {
  struct Case {
    char const* line;
    bool emptyValences;
    char const* symbol;
    int massNumber;
    double mass;
    double abundance;
    std::vector<int> valences;
  };
  // The leading digits form the mass number and the rest of the field is the symbol, so 0012^Q
  // gives 12 and ^Q, and a bare C gives 0. Reading a number stops at the first character that does
  // not fit: 13,5 becomes 13.0 and abc becomes 0.0. A carriage return at the end does no harm.
  std::vector<Case> const cases = {
      {"300Xx 300.0123 0.75 3", false, "Xx", 300, 300.0123, 0.75, {7}},
      {"300Xx 300.0123 0.75 3", true, "Xx", 300, 300.0123, 0.75, {3}},
      {"  300Xx\t300.0123   0.75 3 99 more", true, "Xx", 300, 300.0123, 0.75, {3}},
      {"C 12.5 1 4", false, "C", 0, 12.5, 1.0, {7}},
      {"13C 13,5 abc -4", true, "C", 13, 13.0, 0.0, {-4}},
      {"300Xx 3.5e2 1e-1 3\r", true, "Xx", 300, 350.0, 0.1, {3}},
      {"0012^Q 12 1 1", false, "^Q", 12, 12.0, 1.0, {7}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.line);
    Record record = filledRecord();
    // The valence of an isotope line is taken only when the record has none. With {7} present the
    // 3 in the first case is dropped; after clearing, the same line yields {3}.
    if (c.emptyValences) record.valences.clear();
    EXPECT_TRUE(PerioTab::scanline(&record, c.line));
    EXPECT_EQ(record.symbol, c.symbol);
    EXPECT_EQ(record.massNumber, c.massNumber);
    EXPECT_EQ(record.mass, c.mass);
    EXPECT_EQ(record.abundance, c.abundance);
    EXPECT_EQ(record.valences, c.valences);
    // Atomic number and comment come from element lines, so an isotope line has to pass them
    // through unchanged.
    EXPECT_EQ(record.atomicNumber, 9u);
    EXPECT_EQ(record.comment, "old comment");
  }
}

// A table holding one carbon of two isotopes, not user-defined.
PerioTab carbonTable() {
  PerioTab table;
  table.AddNewElement(boost::make_shared<Element>("C", 6, std::vector<IsotopeBase>{{12.0, 0.9893}, {13.00335483507, 0.0107}},
                                                  std::vector<int>{4}));
  return table;
}

// Adds the entries in text to whatever the table already holds; the tests rely on earlier entries
// staying.
void read(PerioTab& table, std::string const& text, bool userDefined = true) {
  std::istringstream in(text);
  table.InitPerioTabStream(&in, userDefined);
}

TEST(ExtensionFileReading, DefinesNewElementsAndAppendsToExistingOnes) {
  PerioTab table = carbonTable();
  // The last line has no newline at its end and must be read all the same; the third carbon
  // isotope below proves it.
  read(table,
       "# user elements\n"
       "*Xx 2 200 $Xx 2 3 5\n"
       "300Xx 300.0123 0.75 3\n"
       "301Xx\t301.0150\t0.25\t3\n"
       "14C 14.00324198843 0.0 4");
  auto const xx = table.GetConstElement("Xx");
  ASSERT_TRUE(xx);
  EXPECT_EQ(xx->atomicNumber, 200u);
  EXPECT_EQ(xx->valences, (std::vector<int>{3, 5}));
  EXPECT_EQ(xx->valency, 5);
  EXPECT_EQ(xx->isoMasses, (std::vector<double>{300.0123, 301.0150}));
  EXPECT_EQ(xx->abundances, (std::vector<double>{0.75, 0.25}));
  EXPECT_EQ(xx->intMasses, (std::vector<int>{300, 301}));
  EXPECT_TRUE(xx->isUserDefined);
  EXPECT_FALSE(xx->hasIsotopeSpecifier);

  auto const carbon = table.GetConstElement("C");
  ASSERT_EQ(carbon->isotopeCount(), 3u);
  EXPECT_EQ(carbon->isoMasses[2], 14.00324198843);
  // Appending an isotope does not mark an existing element as user-defined, even though the stream
  // was read with that flag set.
  EXPECT_FALSE(carbon->isUserDefined);
  EXPECT_EQ(table.size(), 2u);
  // The distances in this table are about 1.0027 for Xx and 1.0034 and 0.9999 for carbon, so the
  // expected minimum is not computed from its entries. It is the same number that the fully
  // initialised table reports.
  EXPECT_EQ(table.GetMinIsotopeMassDifference(), 0.9970348934000004);

  PerioTab plain;
  read(plain, "300Xx 300.0123 0.75 3\n", false);
  EXPECT_FALSE(plain.GetConstElement("Xx")->isUserDefined);
  EXPECT_EQ(plain.GetConstElement("Xx")->abundances, std::vector<double>{1.0});  // normalised
}

TEST(ExtensionFileReading, StateCarriesOverFromLineToLine) {
  struct Expect {
    char const* symbol;
    std::size_t atomicNumber;
    std::vector<int> valences;
  };
  struct Case {
    char const* name;
    char const* text;
    std::vector<Expect> elements;
  };
  // One record is reused for all lines of a stream. In the first text 401Ab has no element line of
  // its own and inherits 150 and {2} from Aa, and its own 9 is ignored. In the last text the *Bb
  // line announces three valences but lists two, so it is skipped whole and 500Bb also gets the
  // values of Aa.
  std::vector<Case> const cases = {
      {"each new element takes the element line before it",
       "*Aa 1 150 $Aa 1 2\n400Aa 400.1 1 9\n401Ab 401.2 1 9\n*Ba 1 160 $Ba 1 4\n410Ba 410.3 1 9\n",
       {{"Aa", 150, {2}}, {"Ab", 150, {2}}, {"Ba", 160, {4}}}},
      {"three fields empty the valences; the first isotope line fills them",
       "*Aa 1 150 $Aa 1 2\n*Ca 1 170\n420Ca 420.1 1 6\n421Cb 421.1 1 8\n",
       {{"Ca", 170, {6}}, {"Cb", 170, {6}}}},
      {"four fields empty the valences too", "*Aa 1 150 $Aa 1 2\n*Da 1 171 $Da\n430Da 430.1 1 -3\n",
       {{"Da", 171, {-3}}}},
      {"without any element line", "440Ea 440.1 1 2\n441Eb 441.1 1 7\n", {{"Ea", 0, {2}}, {"Eb", 0, {2}}}},
      {"a line with fewer valences than announced is skipped",
       "*Aa 1 150 $Aa 1 2\n*Bb 1 160 $Bb 3 4 5\n500Bb 500.2 1 9\n", {{"Bb", 150, {2}}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    PerioTab table;
    read(table, c.text);
    std::size_t isotopes = 0;
    for (Expect const& e : c.elements) {
      auto const element = table.GetConstElement(e.symbol);
      ASSERT_TRUE(element) << e.symbol;
      EXPECT_EQ(element->atomicNumber, e.atomicNumber) << e.symbol;
      EXPECT_EQ(element->valences, e.valences) << e.symbol;
      isotopes += element->isotopeCount();
    }
    EXPECT_EQ(table.size(), c.elements.size());
    // Each isotope line in these texts defines a new element, so the totals must agree. A higher
    // isotope count would mean that a line was appended to the wrong element.
    EXPECT_EQ(isotopes, c.elements.size());
  }
}

TEST(ExtensionFileReading, APrintoutReadBackCreatesNoElement) {
  PerioTab source;
  auto user = boost::make_shared<Element>("Zz", 200, std::vector<IsotopeBase>{{300.0123, 0.75}, {301.015, 0.25}},
                                          std::vector<int>{3, 5});
  user->isUserDefined = true;
  source.AddNewElement(user);
  std::ostringstream printed;
  source.PrintOutModified(printed);

  // Printed isotope lines end after the abundance, while the reader requires a valence as fourth
  // field. They are therefore ignored, and the element line alone creates no entry.
  PerioTab target;
  read(target, printed.str());
  EXPECT_EQ(target.size(), 0u);
}

TEST(ExtensionFileReading, EmptyAndCommentOnlyStreams) {
  PerioTab table;
  // The abundances add up to 2 on purpose, so that normalisation shows as 0.5 each.
  table.AddNewElement(boost::make_shared<Element>("Aa", 1, std::vector<IsotopeBase>{{1.0, 1.0}, {2.0, 1.0}},
                                                  std::vector<int>{1}));
  std::string const log = capturedLog([&] { read(table, ""); });
  EXPECT_EQ(countOf(log, "[WARN ] qarn.algorithm.PerioTab.InitPerioTabStream: Periodic table stream does not contain any "
                         "lines."),
            1u)
      << log;
  // Normalisation and the distance range still run.
  EXPECT_EQ(table.GetConstElement("Aa")->abundances, (std::vector<double>{0.5, 0.5}));
  // The two masses lie exactly 1.0 apart, so this maximum again does not come from the table's
  // entries.
  EXPECT_EQ(table.GetMaxIsotopeMassDifference(), 1.0062767457300001);

  // The warning is about a stream without lines, not one without entries, so comments alone keep
  // it quiet.
  std::string const commentsLog = capturedLog([&] { read(table, "# only\n   # comments\n\n"); });
  EXPECT_EQ(countOf(commentsLog, "does not contain any lines"), 0u) << commentsLog;
  EXPECT_EQ(table.size(), 1u);
}

TEST(ExtensionFileReading, UnusableStreamsAreRejected) {
  PerioTab table = carbonTable();
  std::istringstream failed("300Xx 300 1 3\n");
  failed.setstate(std::ios::failbit);
  std::istringstream bad("300Xx 300 1 3\n");
  bad.setstate(std::ios::badbit);
  std::ifstream missing("/nonexistent/user-periodic-table.txt");
  // Covers a stream in the failed state, one in the bad state, a file that could not be opened,
  // which leaves the stream failed, and a null pointer. All four must end in the same exception
  // and one log line.
  for (std::istream* stream : std::vector<std::istream*>{&failed, &bad, &missing, nullptr}) {
    // The exception is caught inside the lambda; if it escaped, capturedLog could not return the
    // text checked below.
    std::string const log = capturedLog([&] {
      try {
        table.InitPerioTabStream(stream, true);
        ADD_FAILURE() << "no exception";
      } catch (PeriotabInitException const& e) {
        EXPECT_EQ(e.errorCode(), 600);
      }
    });
    EXPECT_EQ(countOf(log, "[ERROR] qarn.algorithm.PerioTab.InitPerioTabStream: I/O error while reading user periodic "
                           "system file."),
              1u)
        << log;
  }
  // A rejected stream changes nothing: the size is the same and the distance range was not set.
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.GetMinIsotopeMassDifference(), 0.0);

  // End of file alone is no error.
  std::istringstream atEnd("");
  // fail() looks at failbit and badbit but not at eofbit, so this stream counts as readable and
  // merely empty.
  atEnd.setstate(std::ios::eofbit);
  EXPECT_NO_THROW(table.InitPerioTabStream(&atEnd, true));
}

TEST(ExtensionFileReading, AnyErrorWhileReadingBecomesOneRuntimeError) {
  PerioTab table;
  try {
    // The -2 is read as a valence count, for which scanline throws std::invalid_argument. That
    // type is no std::runtime_error, so it has to be translated to reach the handler below.
    read(table, "300Xx 300 0.5 3\n*Yy 1 5 $Yy -2\n301Yy 301 1 1\n");
    FAIL() << "no exception";
  } catch (ChemToolsException const&) {
    // ChemToolsException derives from std::runtime_error, so its handler has to stand first or the
    // wrong type would slip into the general one.
    FAIL() << "wrong type";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Error while reading periodic table stream.");
  }
  // Entries from earlier lines stay; normalisation did not run.
  ASSERT_TRUE(table.GetConstElement("Xx"));
  EXPECT_EQ(table.GetConstElement("Xx")->abundances, std::vector<double>{0.5});
  EXPECT_FALSE(table.GetConstElement("Yy"));
  EXPECT_EQ(table.GetMinIsotopeMassDifference(), 0.0);
}

// A numpunct that writes and reads "," as the decimal point, like many European locales.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Groups of three digits, which would make a stream with this facet write 3000 as 3.000.
  std::string do_grouping() const override { return "\3"; }
};

TEST(ExtensionFileReading, NumbersAreReadIndependentlyOfTheProcessLocale) {
  // New streams pick up the global locale when they are constructed, so a parser that does not set
  // its own would now expect a comma. The locale takes ownership of the facet created with new.
  std::locale const previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  // Copied into a string because setlocale returns a pointer to storage that a later call may
  // overwrite.
  std::string const previousC = std::setlocale(LC_ALL, nullptr);
  // Where a comma-decimal C locale is installed, use it as well.
  for (char const* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) break;
  }

  PerioTab table;
  // Masses of 3000 and more are used so that the thousands separator matters as well as the
  // decimal point.
  read(table, "*Xx 2 200 $Xx 1 3\n3000Xx 3000.0123 0.75 3\n3001Xx 3001.5 0.25 3\n");
  std::string expanded;
  bool const expandedOk = chemicaltools_detail::ParsingTools().ParseBrackets("(CH1.5)3", expanded);
  std::vector<std::string> symbols;
  std::vector<double> counts;
  bool const parsedOk = chemicaltools_detail::ParsingTools().ParseSimpleFormula("C1.25H2", symbols, counts);

  // Both locales are restored before the first assertion. A failing ASSERT_TRUE returns at once
  // and would otherwise leave the comma locale to the tests that follow.
  std::setlocale(LC_ALL, previousC.c_str());
  std::locale::global(previous);

  auto const xx = table.GetConstElement("Xx");
  ASSERT_TRUE(xx);
  EXPECT_EQ(xx->isoMasses, (std::vector<double>{3000.0123, 3001.5}));
  EXPECT_EQ(xx->abundances, (std::vector<double>{0.75, 0.25}));
  EXPECT_TRUE(expandedOk);
  // The count inside the group keeps its fraction, 3 times 1.5, and the result has to be written
  // with a point too.
  EXPECT_EQ(expanded, "C3H4.5");
  EXPECT_TRUE(parsedOk);
  EXPECT_EQ(counts, (std::vector<double>{1.25, 2.0}));
}

}  // namespace
}  // namespace qarn::algorithm
