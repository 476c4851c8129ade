// The LC-MS clustering body's parameters: what it declares (order, defaults, descriptions,
// required flags, bounds), how setParameters maps the unit and refuses what it cannot run with
// (naming the key), and the errors of process before parameters or with another method.
#include "lcms_clustering_test_support.hpp"

#include <parameters/parameter_error_info.hpp>

#include <gtest/gtest.h>

#include <boost/exception/get_error_info.hpp>

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lcms_test {
namespace {

using qarn::mavo::IConstraint;

/// Records every declaration in order.
class RecordingSet : public qarn::mavo::IParameterSet {
public:
  // One call to addParameter, kept as received. The value stays in a boost::any, so its exact type
  // survives for the type prefix that valueText prints. The constraint pointer may be null, so a
  // reader has to test it before calling check.
  struct Declaration {
    std::string key;
    std::string description;
    boost::any value;
    bool required;
    std::shared_ptr<IConstraint const> constraint;
  };
  // Appends without checking the value against its constraint, so the vector order is the order of
  // the calls and a default outside its own bounds would still be recorded.
  void addParameter(std::string const& key, std::string const& description, boost::any value, bool required,
                    std::shared_ptr<IConstraint const> constraint) override {
    declarations.push_back({key, description, std::move(value), required, std::move(constraint)});
  }
  // Both read overloads throw, so a definition that tried to read a value back while declaring
  // would fail the test instead of working on an invented value.
  boost::any const& getParameterValueAny(std::string const&) const override { throw std::logic_error("unused"); }
  boost::any const& getParameterValueAny(std::string const&) override { throw std::logic_error("unused"); }
  std::string toString() const override { return {}; }
  std::vector<Declaration> declarations;
};

// The pointer form of any_cast gives null unless the held type matches exactly, so an int 5
// becomes "int:5" and can never pass for a double. Any type outside these four prints "?". Doubles
// use the stream's default six digits: 1.3 gives "1.3" and 0.0 gives "0".
std::string valueText(boost::any const& v) {
  std::ostringstream os;
  if (auto const* b = boost::any_cast<bool>(&v)) os << "bool:" << (*b ? "true" : "false");
  else if (auto const* i = boost::any_cast<int>(&v)) os << "int:" << *i;
  else if (auto const* s = boost::any_cast<std::string>(&v)) os << "string:" << *s;
  else if (auto const* d = boost::any_cast<double>(&v)) os << "double:" << *d;
  else os << "?";
  return os.str();
}

TEST(ClusteringWithSplittingParameters, KeysInOrderWithDefaultsDescriptionsAndRequiredFlags) {
  RecordingSet set;
  Body::getParameterDefinition(set);
  std::vector<std::string> declared;
  for (auto const& d : set.declarations)
    declared.push_back(d.key + "=" + valueText(d.value) + (d.required ? " required" : "") + " | " + d.description);
  // The whole vector is compared, so a reordered, added or reworded declaration fails as surely as
  // a changed default. Entries without " required" are the optional keys.
  std::vector<std::string> const expected = {
      "mzTolerance=double:0.01 required | mz tolerance for peak matching",
      "mzToleranceUnit=string:Da required | unit for mzTolerance",
      "maxNumMissingSpectra=int:1 required | maximum number of spectra that are allowed to be missing in a cluster",
      "minClusterSize=int:5 required | minimum number of peaks a cluster must have",
      "minMaxSplitFactor=double:1.3 required | threshold for deepness of valleys for splitting (min. quotient "
      "peak/valley)",
      "minMaxSplitDelta=double:0 | threshold for deepness of valleys for splitting (min. difference between peak "
      "and valley)",
      "doMzCleanup=bool:true | do cleanup (ensure single peak per RT)",
      "doSplitting=bool:true | do cluster splitting",
      "checkSplitting=bool:true | check and characterize potential cluster splittings",
      "initialClusteringMethod=string:qmr_style | Select initial clustering method.",
      "shareTraceWindows=bool:false | the peaks in a trace's m/z window besides the one it takes may still "
      "continue other traces (they start none)",
      "bridgeHiddenSpectra=bool:false | a spectrum in which a trace takes no peak while a more intense peak lies "
      "within twice the m/z tolerance of it does not count as missing for the trace (its line may have merged into "
      "that peak)",
  };
  EXPECT_EQ(declared, expected);
}

// The values must hold the type the key is declared with: 0.0 rather than 0 for a double, and an
// explicit std::string, since a bare literal would not be stored as one.
struct BoundCase {
  std::string key;
  std::vector<boost::any> accepted;
  std::vector<boost::any> refused;
};

TEST(ClusteringWithSplittingParameters, EveryNumberAndTextIsBoundedWhereItIsDeclared) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  // NaN is listed next to the infinities because every ordered comparison with it is false: a
  // bound that only rejects values below the minimum or above the maximum would let it through.
  std::vector<BoundCase> const cases = {
      {"mzTolerance", {1e-6, 0.01, 10.0, 1000.0}, {0.0, -0.01, 1001.0, nan, inf}},
      {"mzToleranceUnit", {std::string("Da"), std::string("ppm")}, {std::string("points"), std::string("mDa")}},
      {"maxNumMissingSpectra", {0, 1, 1000}, {-1}},
      {"minClusterSize", {1, 5, 100000}, {0, -1, std::numeric_limits<int>::min()}},
      {"minMaxSplitFactor", {0.0, 1.3}, {-1.0, nan, inf}},
      {"minMaxSplitDelta", {0.0, 50.0}, {-0.5, nan, -inf}},
      {"initialClusteringMethod", {std::string("qmr_style")}, {std::string("dbscan")}},
  };
  RecordingSet set;
  Body::getParameterDefinition(set);
  for (BoundCase const& c : cases) {
    auto const it = std::find_if(set.declarations.begin(), set.declarations.end(),
                                 [&](auto const& d) { return d.key == c.key; });
    // The two fatal assertions guard the dereferences below: a key that was not declared, or was
    // declared without a constraint, ends the test with its name instead of crashing.
    ASSERT_NE(it, set.declarations.end()) << c.key;
    ASSERT_NE(it->constraint, nullptr) << c.key;
    for (boost::any const& v : c.accepted) EXPECT_TRUE(it->constraint->check(v)) << c.key << " " << valueText(v);
    for (boost::any const& v : c.refused) EXPECT_FALSE(it->constraint->check(v)) << c.key << " " << valueText(v);
  }
  // The parameter tree refuses such a value when it is set.
  EXPECT_ANY_THROW(definition()->setParameterValue("minClusterSize", 0));
  EXPECT_ANY_THROW(definition()->setParameterValue("mzTolerance", nan));
}

// The message is the complete what() text, including how the value and the bounds are formatted,
// for example 1e-6 as "1e-06".
struct RefusedCase {
  std::string key;
  boost::any value;
  std::string message;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase; otherwise a failing case would not be shown as readable key=value text.
void PrintTo(RefusedCase const& c, std::ostream* os) { *os << c.key << "=" << valueText(c.value); }

class RefusedValues : public ::testing::TestWithParam<RefusedCase> {};

// A parameter set handed over without the tree's checks still cannot configure the body with a
// value it cannot run with: a minimum size below 1 (empty traces and pieces, or with a negative
// size wrapped to a huge one, no cluster at all) or a tolerance that is not positive and finite.
TEST_P(RefusedValues, SetParametersRefusesNamingTheKey) {
  RefusedCase const& c = GetParam();
  Body body;
  try {
    body.setParameters(ValueSet().with(c.key, c.value));
    // Reached only if nothing was thrown. The failure is not fatal, so the checks on the stored
    // record still run. An exception of another type passes the handler and fails the test.
    ADD_FAILURE() << "accepted";
  } catch (std::invalid_argument const& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
    // The key travels as data attached to the exception, apart from the message text. The pointer
    // is null if none was attached, and it refers into the exception, so it is used only inside
    // this handler.
    std::string const* key = boost::get_error_info<qarn::mavo::errinfo_parameter_key>(e);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(*key, c.key);
  }
  // The refused value was not stored: the record holds only checked values.
  ASSERT_TRUE(body.parameters().has_value());
  // These hold for every case, not only for the key refused. A stored NaN tolerance would fail
  // too, because NaN > 0 is false.
  EXPECT_GE(body.parameters()->minClusterSize, 1u);
  EXPECT_GT(body.parameters()->mzTolerance.value, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    ClusteringWithSplittingParameters, RefusedValues,
    ::testing::Values(
        RefusedCase{"minClusterSize", 0, "minClusterSize must be at least 1, but is 0"},
        RefusedCase{"minClusterSize", -3, "minClusterSize must be at least 1, but is -3"},
        RefusedCase{"mzTolerance", 0.0, "mzTolerance must be a finite number in [1e-06, 1000], but is 0"},
        RefusedCase{"mzTolerance", -0.01, "mzTolerance must be a finite number in [1e-06, 1000], but is -0.01"},
        RefusedCase{"mzTolerance", std::numeric_limits<double>::quiet_NaN(),
                    "mzTolerance must be a finite number in [1e-06, 1000], but is nan"},
        RefusedCase{"mzTolerance", std::numeric_limits<double>::infinity(),
                    "mzTolerance must be a finite number in [1e-06, 1000], but is inf"},
        RefusedCase{"maxNumMissingSpectra", -1, "maxNumMissingSpectra must be at least 0, but is -1"},
        RefusedCase{"minMaxSplitFactor", std::numeric_limits<double>::quiet_NaN(),
                    "minMaxSplitFactor must be a finite number in [0, 1.79769e+308], but is nan"},
        RefusedCase{"minMaxSplitDelta", -1.0, "minMaxSplitDelta must be a finite number in [0, 1.79769e+308], but is -1"}));

// In ppm the tolerance follows the m/z: with 10 ppm, 500 / 1e6 * 10 = 0.005 and 1000 / 1e6 * 10 =
// 0.01.
TEST(ClusteringWithSplittingParameters, DaltonIsConstantAndPpmScalesWithEachMz) {
  auto const da = configured(ValueSet().with("mzTolerance", 0.02));
  EXPECT_EQ(da->parameters()->mzTolerance(500.0), 0.02);
  EXPECT_EQ(da->parameters()->mzTolerance(1000.0), 0.02);
  auto const ppm = configured(ValueSet().with("mzTolerance", 10.0).with("mzToleranceUnit", std::string("ppm")));
  EXPECT_DOUBLE_EQ(ppm->parameters()->mzTolerance(500.0), 0.005);
  EXPECT_DOUBLE_EQ(ppm->parameters()->mzTolerance(1000.0), 0.01);
  // Exact equality pins the order of the operations, since another order may round differently in
  // the last bit; EXPECT_DOUBLE_EQ above would tolerate that.
  EXPECT_EQ(ppm->parameters()->mzTolerance(1000.0), 1000.0 / 1e6 * 10.0);  // m/z / 10^6, then times the value
}

std::string messageOf(std::function<void()> const& call) {
  try {
    call();
  } catch (std::exception const& e) {
    return e.what();
  }
  return "<none>";
}

TEST(ClusteringWithSplittingParameters, UnitErrors) {
  Body body;
  // The two bad units fail differently: "points" ends in an invalid_argument, "mDa" in a
  // runtime_error from the unit's parser. Neither type derives from the other, so the tests tell
  // them apart. Each call is made twice, once for the type and once for the text.
  EXPECT_THROW(body.setParameters(ValueSet().with("mzToleranceUnit", std::string("points"))), std::invalid_argument);
  EXPECT_EQ(messageOf([&] { body.setParameters(ValueSet().with("mzToleranceUnit", std::string("points"))); }),
            "Unexpected mass-tolerance unit.");
  EXPECT_THROW(body.setParameters(ValueSet().with("mzToleranceUnit", std::string("mDa"))), std::runtime_error);
  EXPECT_EQ(messageOf([&] { body.setParameters(ValueSet().with("mzToleranceUnit", std::string("mDa"))); }),
            "ToleranceUnit::fromString: There is no tolerance unit mDa");
}

TEST(ClusteringWithSplittingParameters, SplittingOrCheckingNeedsCleanup) {
  struct Case {
    bool splitting;
    bool checking;
  };
  // The three combinations that need cleanup; the fourth, with both switched off, is accepted at
  // the end of the test.
  for (Case const c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    Body body;
    ValueSet set;
    set.with("doMzCleanup", false).with("doSplitting", c.splitting).with("checkSplitting", c.checking);
    EXPECT_EQ(messageOf([&] { body.setParameters(set); }), "Cleanup is required before splitting.");
    // The values read stay in the record, which counts as set.
    ASSERT_TRUE(body.parameters().has_value());
    // Unlike a single value out of range, a bad combination is refused after its values were
    // stored. A record that is present therefore does not prove that the last setParameters
    // succeeded.
    EXPECT_FALSE(body.parameters()->doMzCleanup);
    EXPECT_EQ(body.parameters()->doSplitting, c.splitting);
  }
  Body body;
  EXPECT_NO_THROW(body.setParameters(
      ValueSet().with("doMzCleanup", false).with("doSplitting", false).with("checkSplitting", false)));
}

TEST(ClusteringWithSplittingParameters, ProcessNeedsParametersAndTheQmrStyleMethod) {
  Map const map = makeMap({{{500.0, 10}}});
  Result out;
  Body fresh;
  EXPECT_THROW(fresh.process(map, out), std::runtime_error);
  EXPECT_EQ(messageOf([&] { fresh.process(map, out); }), "Parameters not set.");
  // The method is checked when a map is processed, not when the parameters are set.
  auto const other = configured(ValueSet().with("initialClusteringMethod", std::string("dbscan")));
  EXPECT_THROW(other->process(map, out), std::invalid_argument);
  EXPECT_EQ(messageOf([&] { other->process(map, out); }), "Unexpected initial-clustering method.");
  // Neither failing call left a row in the output.
  EXPECT_EQ(out.size(), 0u);
}

TEST(ClusteringWithSplittingParameters, ASecondSetParametersReplacesTheWholeRecord) {
  Body body;
  body.setParameters(ValueSet().with("minClusterSize", 9).with("doSplitting", false));
  // Keys the second set does not override return to their defaults, 5 and true, so neither the 9
  // nor the false of the first call survives.
  body.setParameters(ValueSet());
  EXPECT_EQ(body.parameters()->minClusterSize, 5u);
  EXPECT_TRUE(body.parameters()->doSplitting);
}

}  // namespace
}  // namespace lcms_test
