/*
 * Checks how a peak width is estimated from the instrument and the m/z value, and how the constant
 * for FTMS data is derived from acquisition variables. An estimator is a behavior plus one
 * parameter; the factory picks both by instrument family and revision, and the width functions
 * then apply them. Many tests run the call inside capturedLog, because the log text is part of the
 * expected result as well as the number. The last tests cover reading the variables from a map and
 * binding their names into an SQL query.
 */
#include "log_capture.hpp"

#include <datastructures/ftms_variables.hpp>
#include <datastructures/peak_width_estimator.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qarn::algorithm {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr char makeLogger[] = "[DEBUG] qarn.algorithm.makePeakWidthEstimation: ";

TEST(MakePeakWidthEstimator, ResolvingPowerByFamilyAndRevision) {
  struct Case {
    int family;
    int revision;
    double resolution;
    char const* logLine;  // empty: nothing logged
  };
  // Families 1, 2, 16 and 9 show a fallback: a revision without its own entry gets the value for
  // new instruments and a log line, and -1 takes that path too. Rows with an empty text must stay
  // silent, whatever their revision.
  Case const cases[] = {
      {1, 0, 10000, ""},
      {1, 1, 15000, ""},
      {1, 7, 16000, "Detected new Brennox instrument revision, using R = 16000"},
      {1, -1, 16000, "Detected new Brennox instrument revision, using R = 16000"},
      {2, 0, 12000, ""},
      {2, 1, 17500, ""},
      {2, 2, 18000, "Detected new Brennox-Q instrument revision, using R = 18000"},
      {4, 9, 40000, ""},
      {5, 0, 40000, ""},
      {6, 3, 65000, ""},
      {16, 2, 60000, ""},
      {16, 4, 66000, "Detected new Fendral instrument revision, using R = 66000"},
      {7, 1, 50000, ""},
      {9, 2, 51000, "Detected new Solvant instrument revision, using R = 51000"},
      {8, 3, 21000, ""},
      {256, 0, 10000, ""},
      {264, 0, 10000, ""},
      {257, 0, 20000, ""},
      {258, 5, 20000, ""},
      {3, 0, 50000, "Unknown instrument, using constant resolution (R = 50000)"},
      {512, 0, 50000, "Unknown instrument, using constant resolution (R = 50000)"},
  };
  for (auto const& c : cases) {
    PeakWidthEstimator e;
    std::string const log = test::capturedLog(
        [&] { e = makePeakWidthEstimator(static_cast<QARN::InstrumentFamily>(c.family), c.revision); });
    EXPECT_EQ(e.behavior, PeakWidthBehavior::constantResolution);
    EXPECT_EQ(e.parameter, c.resolution) << c.family << "/" << c.revision;
    // The message is matched as a part of the log, but a silent case requires the whole log to be
    // empty.
    if (*c.logLine) EXPECT_THAT(log, HasSubstr(std::string(makeLogger) + c.logLine + "\n")) << c.family;
    else EXPECT_EQ(log, "") << c.family << "/" << c.revision;
  }
}

TEST(PeakWidthEstimator, WidthByModel) {
  // Constant resolution divides m/z by the parameter: 500 / 50000 = 0.01.
  EXPECT_DOUBLE_EQ((PeakWidthEstimator{PeakWidthBehavior::constantResolution, 50000}.getEstimatedPeakWidthInDa(500)),
                   0.01);
  EXPECT_EQ((PeakWidthEstimator{PeakWidthBehavior::constantWidth, 0.25}.getEstimatedPeakWidthInDa(1234)), 0.25);
  PeakWidthEstimator const ftms{PeakWidthBehavior::ftmw, 1e-8};
  // This model grows with the square of m/z: 1e-8 * 400 * 400 = 0.0016 and 1e-8 * 800 * 800 =
  // 0.0064.
  EXPECT_DOUBLE_EQ(ftms.getEstimatedPeakWidthInDa(800), 4 * ftms.getEstimatedPeakWidthInDa(400));
  EXPECT_DOUBLE_EQ(ftms.getEstimatedPeakWidthInDa(400), 400 * (1e-8 * 400));

  // The value 7 has no defined behavior, which reaches the fallback that warns and returns NaN
  // instead of throwing.
  PeakWidthEstimator const undefined{static_cast<PeakWidthBehavior::type>(7), 1};
  double width = 0;
  std::string const log = test::capturedLog([&] { width = undefined.getEstimatedPeakWidthInDa(500); });
  EXPECT_TRUE(std::isnan(width));
  EXPECT_THAT(log, HasSubstr("[WARN ] qarn.algorithm.PeakWidthEstimation: Undefined peak width behavior (why is this "
                             "happening?).\n"));
}

// The list form gives every model's widths with the bits of the one-value form (a resolving power
// whose reciprocal is inexact, special m/z values, in place too); an undefined model still logs.
TEST(PeakWidthEstimator, ListFormHasTheBitsOfTheOneValueForm) {
  double const inf = std::numeric_limits<double>::infinity();
  std::vector<double> const mz{0.0, -0.0, 1e-310, 99.123456789, 500.0, 1234.5678, 3333.3333, 1e300, inf,
                               std::numeric_limits<double>::quiet_NaN(), -42.0};
  for (PeakWidthEstimator const e : {PeakWidthEstimator{PeakWidthBehavior::constantResolution, 37000.0},
                                     PeakWidthEstimator{PeakWidthBehavior::constantResolution, 3.0},
                                     PeakWidthEstimator{PeakWidthBehavior::constantWidth, 0.25},
                                     PeakWidthEstimator{PeakWidthBehavior::ftmw, 1.7e-8},
                                     PeakWidthEstimator{static_cast<PeakWidthBehavior::type>(7), 1.0}}) {
    SCOPED_TRACE(e.parameter);
    std::vector<double> widths(mz.size(), -1.0);
    std::string const log = test::capturedLog([&] { e.getEstimatedPeakWidthsInDa(mz.data(), widths.data(), mz.size()); });
    std::vector<double> inPlace = mz;
    // Source and target are the same array, so each input must be read before its own result is
    // stored.
    e.getEstimatedPeakWidthsInDa(inPlace.data(), inPlace.data(), inPlace.size());
    for (std::size_t i = 0; i < mz.size(); ++i) {
      double const expected = e.getEstimatedPeakWidthInDa(mz[i]);
      // Bits are compared because NaN is unequal to itself and 0.0 equals -0.0, so a plain
      // comparison would fail on the first and miss the second.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(widths[i]), std::bit_cast<std::uint64_t>(expected)) << i;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(inPlace[i]), std::bit_cast<std::uint64_t>(expected)) << i;
    }
    // The warning must appear for the undefined model and for no other.
    EXPECT_EQ(log.find("Undefined peak width behavior") != std::string::npos, e.behavior == 7);
  }
}

TEST(PeakWidthBehavior, Texts) {
  EXPECT_EQ(PeakWidthBehavior::toString(PeakWidthBehavior::constantResolution), "constantResolution");
  EXPECT_EQ(PeakWidthBehavior::toString(PeakWidthBehavior::constantWidth), "constantWidth");
  EXPECT_EQ(PeakWidthBehavior::toString(PeakWidthBehavior::ftmw), "ftmw");
  try {
    PeakWidthBehavior::toString(static_cast<PeakWidthBehavior::type>(0));
    ADD_FAILURE() << "no error";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Unexpected PeakWidthBehavior.");
  }
}

TEST(CalculateFTMSconstant, BroadbandConstantAndTheAmpRule) {
  // This is 1 / (30000 * 1024), about 3.26e-8. The result is compared exactly, so changing the
  // order of the operations could change the last bits and break the test.
  double const plain = 1024.0 / ((100.0 * 300.0) * 1048576);
  struct Case {
    char const* name;
    std::optional<int> dm;
    int qpd;
    std::optional<int> ampStatus;
    std::optional<int> ampApplyQpe;
    std::optional<int> phaseMode;
    bool halved;
  };
  // Halving needs QPD on, a phase mode that is absent or 1, and an AMP flag that is on. The flag
  // is ampStatus if present, even when it is 0; ampApplyQpe counts only when the status is absent.
  Case const cases[] = {
      {"no AMP variables", 1, 0, {}, {}, {}, false},
      {"QPD and AMP status on", 1, 1, 1, {}, {}, true},
      {"AMP status decides over apply-QPE", 1, 1, 0, 1, {}, false},
      {"apply-QPE when status absent", 1, 1, {}, 1, {}, true},
      {"phase mode 1 allows", 1, 1, 1, {}, 1, true},
      {"phase mode 2 prevents", 1, 1, 1, {}, 2, false},
      {"QPD off", 1, 0, 1, 1, {}, false},
      {"detection method absent", {}, 0, {}, {}, {}, false},
  };
  for (auto const& c : cases) {
    FtmsVariables v;
    v.detectionMethod = c.dm;
    v.lowerMass = 100;
    v.dataAcquisitionSize = 1048576;
    v.qpdEnabled = c.qpd;
    v.ampStatus = c.ampStatus;
    v.ampApplyQpe = c.ampApplyQpe;
    v.phaseMode = c.phaseMode;
    double constant = 0;
    std::string const log = test::capturedLog([&] { constant = PeakWidthEstimator::calculateFTMSconstant(v); });
    // Dividing by 2 is exact in binary floating point here, so no tolerance is needed.
    EXPECT_EQ(constant, c.halved ? plain / 2 : plain) << c.name;
    auto const ampLine = HasSubstr(
        "[INFO ] qarn.algorithm.PeakWidthEstimation: AMP enabled and windowing mode 2w - double resolution for peak "
        "width estimation.\n");
    if (c.halved) EXPECT_THAT(log, ampLine) << c.name;
    else EXPECT_THAT(log, Not(ampLine)) << c.name;
    auto const dmLine = HasSubstr(
        "[DEBUG] qarn.algorithm.PeakWidthEstimation: Could not read detection method (DM) for FTMS dataset, assuming "
        "broadband detection.\n");
    if (c.dm) EXPECT_THAT(log, Not(dmLine)) << c.name;
    else EXPECT_THAT(log, dmLine) << c.name;
    // The text stops before the number of the constant, so its formatting is not fixed by this
    // test.
    EXPECT_THAT(log, HasSubstr("[INFO ] qarn.algorithm.PeakWidthEstimation: Broadband FTMS data with lower mass "
                               "(MW_low) = 100 and data acquisition size (TD) = 1048576, constant = "))
        << c.name;
  }
}

TEST(CalculateFTMSconstant, NarrowbandIsRefused) {
  FtmsVariables v;
  // Mass and size are valid, so the detection method is the one reason for the refusal.
  v.detectionMethod = 2;
  v.lowerMass = 100;
  v.dataAcquisitionSize = 1024;
  try {
    PeakWidthEstimator::calculateFTMSconstant(v);
    ADD_FAILURE() << "no error";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Peakwidth estimation for FTMS Narrowband mode is not supported!");
  }
}

TEST(FtmsVariables, FromVariableValues) {
  FtmsVariables v;
  v.setVariableValues({{"MW_low", 150.0}, {"TD", 4096}, {"QPD_Enabled", 1}, {"PH_mod", 1}, {"unrelated", "x"}});
  EXPECT_EQ(v.lowerMass, 150.0);
  EXPECT_EQ(v.dataAcquisitionSize, 4096);
  EXPECT_EQ(v.qpdEnabled, 1);
  EXPECT_EQ(v.phaseMode, 1);
  EXPECT_FALSE(v.detectionMethod);
  EXPECT_FALSE(v.ampStatus);

  FtmsVariables w;
  w.setVariableValues({{"MW_low", 1.0}, {"TD", 2}});
  // QPD_Enabled may be missing and then counts as 0, while the other optional values stay empty.
  EXPECT_EQ(w.qpdEnabled, 0);

  using Values = std::unordered_map<std::string, qarn::io::PropertyValue>;
  EXPECT_THROW(w.setVariableValues(Values{{"TD", 2}}), std::out_of_range);
  EXPECT_THROW(w.setVariableValues(Values{{"MW_low", 1.0}}), std::out_of_range);
  // The stored type must match exactly: an integer 1 is not converted to the double that MW_low
  // needs. The same holds for DM, which must not be a double.
  EXPECT_THROW(w.setVariableValues(Values{{"MW_low", 1}, {"TD", 2}}), std::bad_variant_access);
  EXPECT_THROW(w.setVariableValues(Values{{"MW_low", 1.0}, {"TD", 2}, {"DM", 1.0}}), std::bad_variant_access);
  EXPECT_EQ(w.lowerMass, 1.0);  // a failed fill changes nothing
}

TEST(FtmsVariables, PermanentNames) {
  EXPECT_EQ(FtmsVariables::getPermanentNames(),
            (std::set<std::string>{"DM", "MW_low", "TD", "AMP_STATUS", "AMP_Apply_QPE", "QPD_Enabled", "PH_mod"}));
  // Equal addresses show that one shared set is returned and not a fresh copy per call.
  EXPECT_EQ(&FtmsVariables::getPermanentNames(), &FtmsVariables::getPermanentNames());
  std::string expected;
  for (auto const& n : FtmsVariables::getPermanentNames()) expected += (expected.empty() ? "'" : ",'") + n + "'";
  EXPECT_EQ(FtmsVariables::getListOfPermanentNamesAsString(), expected);
  // The number of question marks must equal the number of names, or binding the names would not
  // fit the statement.
  EXPECT_EQ(FtmsVariables::getPermanentNamesPlaceholders(), "?,?,?,?,?,?,?");
}

// The names reach SQL as bound parameters, so a query selects exactly the permanent names.
TEST(FtmsVariables, NamesAreBoundIntoAnInClause) {
  CppSQLite3DB db;
  db.open(":memory:");
  db.execDML("CREATE TABLE SupportedVariables (Variable INTEGER, PermanentName TEXT)");
  // The doubled quotes in row 5 are SQL escapes, so its name is the text DM' OR '1, which must not
  // match any bound name.
  db.execDML(
      "INSERT INTO SupportedVariables VALUES (1, 'DM'), (2, 'TD'), (3, 'MW_low'), (4, 'Other'), (5, 'DM'' OR ''1')");
  auto stmt = db.compileStatement("SELECT Variable FROM SupportedVariables WHERE Variable >= ? AND PermanentName IN (" +
                                  FtmsVariables::getPermanentNamesPlaceholders() + ") ORDER BY Variable");
  stmt.bind(1, 2);
  // Parameter 1 is the lower limit, so the names start at 2. Seven names fill 2 to 8, and the
  // return value 9 is the next free index.
  EXPECT_EQ(FtmsVariables::bindPermanentNames(stmt, 2), 9);
  std::vector<int> found;
  for (auto q = stmt.execQuery(); !q.eof(); q.nextRow()) found.push_back(q.getIntField(0));
  // Row 1 has a permanent name but is below the limit; rows 4 and 5 have other names.
  EXPECT_EQ(found, (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace qarn::algorithm
