// The 3D workflow's own keys, declared on a tree that holds the real parameter declarations of
// its children at the places the 3D workflow gives them.

#include <zvx3d/three_d_keys.hpp>

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/node/lcms_cluster_deisotoping.hpp>
#include <lcms-calibration/lcms_calibration_configuration.hpp>
#include <lcms-calibration/lock_mass_calibration.hpp>
#include <lcms-calibration/lock_mass_calibration_switch.hpp>
#include <lcms-clustering/detail/clustering_with_splitting_parameters.hpp>
#include <ms-deconvolution/make_ms_deconvolution_parameters.hpp>

#include <parameters/parameter.hpp>
#include <parameters/parameter_exception.hpp>
#include <parameters/parameter_set.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using qarn::mavo::IParameterSet;
using qarn::mavo::Parameter;
using qarn::mavo::ParameterSet;
using namespace qarn::zvx::detail;
using DoubleLists = std::vector<std::vector<double>>;

/// The text of a value of one of the key types, for comparisons.
std::string text(boost::any const& v) {
  std::ostringstream out;
  // 17 significant digits are enough to tell any two different doubles apart, so equal texts mean
  // equal values.
  out.precision(17);
  // The pointer form of any_cast gives null unless the stored type matches exactly, so one branch
  // at most applies. The type word in the output keeps values of different types unequal: 2
  // becomes "int 2" and 2.0 becomes "double 2".
  if (auto p = boost::any_cast<double>(&v)) out << "double " << *p;
  else if (auto p = boost::any_cast<bool>(&v)) out << "bool " << (*p ? "true" : "false");
  else if (auto p = boost::any_cast<int>(&v)) out << "int " << *p;
  else if (auto p = boost::any_cast<std::string>(&v)) out << "text '" << *p << "'";
  else if (auto p = boost::any_cast<DoubleLists>(&v)) {
    // An empty list of lists gives just "lists", while {{1, 2}, {3}} gives "lists (1,2,) (3,)", so
    // the grouping into rows counts in a comparison too.
    out << "lists";
    for (auto const& row : *p) {
      out << " (";
      for (double d : row) out << d << ",";
      out << ")";
    }
  } else out << "<" << v.type().name() << ">";
  return out.str();
}

// Makes a child set of the given name and lets `declare` fill it. The name becomes one step of the
// dotted path under which the keys are found in the tree.
std::unique_ptr<ParameterSet> declared(std::string const& name, void (*declare)(IParameterSet&)) {
  auto set = std::make_unique<ParameterSet>(name);
  declare(*set);
  return set;
}

// This function and the ones below give each child's declaration the single signature that
// declared() and childrenTree() take as a function pointer.
void deisotopingKeys(IParameterSet& d) {
  qarn::algorithm::cluster_deisotoping::LcmsClusterDeisotoping<
      qarn::algorithm::cluster_deisotoping::LcmsInputClusterTable>::getParameterDefinition(d);
}
void clusteringKeys(IParameterSet& d) { qarn::algorithm::cws_detail::declareClusteringWithSplittingParameters(d); }
void lockMassKeys(IParameterSet& d) { qarn::algorithm::lcms_calibration_detail::LockMassCalibrationCore::getParameterDefinition(d); }
// Declares just the key that lockMass maps to. The mapping then succeeds, and the first fixed key,
// LockMassCalibration.minIntensity, is the one found missing.
void lockMassMzOnly(IParameterSet& d) { d.addParameter("mz", "stand-in", 0.0, true, nullptr); }

/// The 3D workflow's set "ZvxWorkflow" with the declarations of the children that its keys set.
/// `withMsmsDeisotoping` false leaves the MS/MS deconvolution out; `lockMass` declares the
/// lock-mass calibration's keys.
ParameterSet childrenTree(bool withMsmsDeisotoping = true, void (*lockMass)(IParameterSet&) = &lockMassKeys) {
  // The tree is built from the inside out, because each set is moved into its parent once it is
  // complete. The names must spell the paths in the key table, such as
  // Ms.Calibration.MassRecalibration.Calibration.refMZ, where "Calibration" occurs at two levels.
  auto recalibration = std::make_unique<ParameterSet>("MassRecalibration");
  recalibration->addChildParameterSet(declared("Calibration", &qarn::algorithm::LCMSCalibrationConfiguration::getParameterDefinition));
  recalibration->addChildParameterSet(
      declared("LockMassSwitch", &qarn::algorithm::lcms_calibration_detail::LockMassSwitchSetting::getParameterDefinition));
  recalibration->addChildParameterSet(declared("LockMassCalibration", lockMass));
  auto calibration = std::make_unique<ParameterSet>("Calibration");
  calibration->addChildParameterSet(std::move(recalibration));
  auto ms = std::make_unique<ParameterSet>("Ms");
  ms->addChildParameterSet(std::move(calibration));
  ms->addChildParameterSet(declared("Clustering", &clusteringKeys));
  ms->addChildParameterSet(declared("ClusterDeisotoping", &deisotopingKeys));
  ParameterSet root("ZvxWorkflow");
  root.addChildParameterSet(std::move(ms));
  if (withMsmsDeisotoping) {
    root.addChildParameterSet(declared("MSMSDeisotoping", &qarn::algorithm::MakeMsDeconvolutionParameters::getParameterDefinition));
  }
  return ParameterSet(root);
}

// The tree as the workflow would declare it, before any user setting. Tests that change values
// work on copies of it, so one case cannot influence the next.
ParameterSet threeDTree() {
  ParameterSet tree = childrenTree();
  // The children have to be in the tree first: a mapping to a key that does not exist throws.
  addThreeDParameterDefinition(tree);
  return ParameterSet(tree);
}

// A missing key is recorded as a failure without ending the test. The empty any returned then
// differs in text() from every expected value, and the null pointer is not followed.
boost::any valueAt(ParameterSet const& tree, std::string const& key) {
  Parameter const* p = tree.getParameterObject(key);
  if (p == nullptr) ADD_FAILURE() << "no key " << key;
  return p != nullptr ? p->getValue() : boost::any();
}

// Ends with a dot, so a key or a further set name can be appended directly.
std::string const recalibration = "Ms.Calibration.MassRecalibration.";

// Spells the whole table out a second time, so that a changed default, flag, description or
// position in threeDKeys() shows up here and has to be made on purpose in both places.
TEST(ThreeDKeys, TheOwnKeysInDeclarationOrderWithTheirDefaultsDescriptionsAndRequiredFlags) {
  struct Expected {
    char const* key;
    boost::any defaultValue;
    bool required;
    char const* description;
  };
  std::vector<Expected> const expected = {
      {"numberMsmsSpectra", 0, true, "number of MSMS spectra for progress estimation"},
      {"substanceClass", std::string("peptides"), true,
       "type of substance expected in sample (peptides, glycans, small molecules, oligonucleotides [experimental!])"},
      {"chargeMin", 1, true, "minimum charge"},
      {"chargeMax", 5, true, "maximum charge"},
      {"rawMassTolerance", 0.05, false, "absolute mz tolerance before calibration"},
      {"rawMassToleranceUnit", std::string("Da"), false, "unit for rawMassTolerance (Da or ppm)"},
      {"referenceMassLists", DoubleLists(), false, "reference mass lists that are tried automatically"},
      {"calibrantIntensityThreshold", 0.0, false, "intensity threshold for matching calibrant peaks"},
      {"enableLockMass", false, true, "set to enable lock mass calibration"},
      {"lockMass", 1221.990637, false, "mz value for lock mass calibration"},
      {"massToleranceUnit", std::string("Da"), false, "unit for mass tolerance (Da or ppm)"},
      {"massToleranceClustering", 0.009, false, "mass tolerance for clustering"},
      {"massToleranceDeisotoping", 0.007, false, "mass tolerance for clustering"},
      {"minClusterSize", 2, false, "minimum size of clusters"},
      {"clusteringSplitFactor", 1.3, false, "factor between peak and valley for a split"},
  };
  std::vector<std::string> declaredOrder;
  // The order is read from the table itself. Comparing the complete lists also catches a key that
  // was added or dropped, which the loop over `expected` alone would miss for an added one.
  for (ThreeDKey const& key : threeDKeys()) declaredOrder.push_back(key.key);
  std::vector<std::string> expectedOrder;
  for (Expected const& e : expected) expectedOrder.push_back(e.key);
  EXPECT_EQ(declaredOrder, expectedOrder);

  ParameterSet const tree = threeDTree();
  for (Expected const& e : expected) {
    Parameter const* p = tree.getParameterObject(e.key);
    // Must end the test on null, because the lines below follow the pointer.
    ASSERT_NE(p, nullptr) << e.key;
    // Comparing through text() checks the type along with the value, so a default of 5.0 in place
    // of 5 fails.
    EXPECT_EQ(text(p->getValue()), text(e.defaultValue)) << e.key;
    EXPECT_EQ(p->isRequired(), e.required) << e.key;
    EXPECT_EQ(p->getDescription(), e.description) << e.key;
    EXPECT_FALSE(p->isHidden()) << e.key << ": the top-level workflow decides which to hide";
  }
}

TEST(ThreeDKeys, TheSubstanceClassIsOneOfFourAndTheSpectrumCountNotNegative) {
  ParameterSet const definition = threeDTree();
  for (char const* substance : {"peptides", "glycans", "small molecules", "oligonucleotides"}) {
    // A fresh copy for each value, so that what an earlier setting left behind cannot hide a
    // refusal.
    ParameterSet tree(definition);
    EXPECT_NO_THROW(tree.setParameterValue("substanceClass", std::string(substance))) << substance;
  }
  // A text outside the list, one that differs only in its capital letter and an empty one: the
  // match is exact and an empty value is not taken as unset.
  for (std::string const bad : {"proteins", "Peptides", ""}) {
    ParameterSet tree(definition);
    EXPECT_THROW(tree.setParameterValue("substanceClass", bad), qarn::mavo::ParameterException) << bad;
    // Reads the target after the refused call and compares it with the untouched definition, which
    // shows that the constraint is checked before the value is passed on.
    EXPECT_EQ(text(tree.getParameterObject("Ms.ClusterDeisotoping.substanceClass")->getValue()),
              text(definition.getParameterObject("Ms.ClusterDeisotoping.substanceClass")->getValue()))
        << "a refused value reaches no target";
  }
  ParameterSet tree(definition);
  EXPECT_NO_THROW(tree.setParameterValue("numberMsmsSpectra", 20000));
  // -1 lies just below the range, whose lower end 0 is the key's default.
  EXPECT_THROW(tree.setParameterValue("numberMsmsSpectra", -1), qarn::mavo::ParameterException);
}

TEST(ThreeDKeys, TheTransformationsOfChargeAndSubstanceClass) {
  struct ChargeCase {
    int chargeMax;
    int msms;
  };
  // The cases lie on both sides of the limit c > 1: 2 is the smallest value that is lowered, to 1,
  // while 1, 0 and -3 come back unchanged.
  for (ChargeCase const c : std::vector<ChargeCase>{{5, 4}, {2, 1}, {1, 1}, {0, 0}, {-3, -3}, {10, 9}}) {
    EXPECT_EQ(boost::any_cast<int>(msmsChargeMaxOf(c.chargeMax)), c.msms) << c.chargeMax;
  }
  struct SubstanceCase {
    char const* substanceClass;
    bool proteomics;
  };
  // The three classes that count as proteomics, then texts that do not. "peptides " with its
  // trailing blank shows that the comparison does not trim.
  for (SubstanceCase const c : std::vector<SubstanceCase>{{"peptides", true}, {"glycans", true}, {"oligonucleotides", true},
                                {"small molecules", false}, {"peptides ", false}, {"", false}}) {
    EXPECT_EQ(boost::any_cast<bool>(proteomicsOfSubstanceClass(std::string(c.substanceClass))), c.proteomics)
        << "'" << c.substanceClass << "'";
  }
  // any_cast does not convert: a text "5" and a double 5.0 are both refused where an int is
  // expected, so a wrongly typed value ends in an exception instead of a wrong charge.
  EXPECT_THROW(msmsChargeMaxOf(std::string("5")), boost::bad_any_cast);
  EXPECT_THROW(msmsChargeMaxOf(5.0), boost::bad_any_cast);
  EXPECT_THROW(proteomicsOfSubstanceClass(1), boost::bad_any_cast);
  EXPECT_THROW(proteomicsOfSubstanceClass("peptides"), boost::bad_any_cast) << "a character pointer is no text";
}

// Setting one 3D key sets each of its targets, through the transformation where there is one.
TEST(ThreeDKeys, EachKeySetsItsTargetsInTheChildren) {
  struct Case {
    char const* key;
    boost::any value;
    // Full paths with the values expected after the key was set. Some cases also list a key that
    // must not move, such as the deisotoping tolerance when the clustering tolerance changes.
    std::vector<std::pair<std::string, boost::any>> targets;
  };
  std::string const calibration = recalibration + "Calibration.";
  // The two transformed keys come with several values each. For chargeMax, 5 must arrive as 5 and
  // 4, 2 as 2 and 1, and 1 as 1 and 1, the point where the reduction stops.
  std::vector<Case> const cases = {
      {"substanceClass", std::string("small molecules"),
       {{"Ms.ClusterDeisotoping.substanceClass", std::string("small molecules")}, {"MSMSDeisotoping.proteomics", false}}},
      {"substanceClass", std::string("glycans"),
       {{"Ms.ClusterDeisotoping.substanceClass", std::string("glycans")}, {"MSMSDeisotoping.proteomics", true}}},
      {"chargeMin", 2, {{"Ms.ClusterDeisotoping.chargeMin", 2}, {"MSMSDeisotoping.chargeMin", 2}}},
      {"chargeMax", 5, {{"Ms.ClusterDeisotoping.chargeMax", 5}, {"MSMSDeisotoping.chargeMax", 4}}},
      {"chargeMax", 2, {{"Ms.ClusterDeisotoping.chargeMax", 2}, {"MSMSDeisotoping.chargeMax", 1}}},
      {"chargeMax", 1, {{"Ms.ClusterDeisotoping.chargeMax", 1}, {"MSMSDeisotoping.chargeMax", 1}}},
      {"rawMassTolerance", 0.2, {{calibration + "rawMassTolerance", 0.2}}},
      {"rawMassToleranceUnit", std::string("ppm"), {{calibration + "rawMassToleranceUnit", std::string("ppm")}}},
      {"referenceMassLists", DoubleLists{{322.048121, 622.02896}, {922.009798, 1221.990637}},
       {{calibration + "refMZ", DoubleLists{{322.048121, 622.02896}, {922.009798, 1221.990637}}}}},
      {"calibrantIntensityThreshold", 25.0, {{calibration + "intensityThreshold", 25.0}}},
      {"enableLockMass", true, {{recalibration + "LockMassSwitch.enable", true}}},
      {"lockMass", 622.02896, {{recalibration + "LockMassCalibration.mz", 622.02896}}},
      // One unit for clustering and deisotoping; their tolerances stay apart.
      {"massToleranceUnit", std::string("ppm"),
       {{"Ms.Clustering.mzToleranceUnit", std::string("ppm")}, {"Ms.ClusterDeisotoping.massToleranceUnit", std::string("ppm")},
        {"Ms.Clustering.mzTolerance", 0.009}, {"Ms.ClusterDeisotoping.massTolerance", 0.007}}},
      {"massToleranceClustering", 0.02, {{"Ms.Clustering.mzTolerance", 0.02}, {"Ms.ClusterDeisotoping.massTolerance", 0.007}}},
      {"massToleranceDeisotoping", 0.004, {{"Ms.ClusterDeisotoping.massTolerance", 0.004}, {"Ms.Clustering.mzTolerance", 0.009}}},
      {"minClusterSize", 4, {{"Ms.Clustering.minClusterSize", 4}, {"Ms.ClusterDeisotoping.minClusterSize", 4}}},
      {"clusteringSplitFactor", 2.5,
       {{"Ms.Clustering.minMaxSplitFactor", 2.5}, {"Ms.ClusterDeisotoping.clusteringSplitFactor", 2.5}}},
  };
  ParameterSet const definition = threeDTree();
  for (Case const& c : cases) {
    // Starts each case from the plain definition; otherwise the 0.02 set for one tolerance would
    // still be there when a later case expects 0.009.
    ParameterSet tree(definition);
    tree.setParameterValue(c.key, c.value);
    for (auto const& [target, value] : c.targets) {
      EXPECT_EQ(text(valueAt(tree, target)), text(value)) << c.key << " = " << text(c.value) << " -> " << target;
    }
  }
}

// Every target of the shared table exists in the children with the type of the value it gets,
// and is hidden behind its 3D key.
TEST(ThreeDKeys, EveryTargetExistsInTheChildrenWithTheTypeItIsGivenAndIsHidden) {
  // The bare children give the types as they were declared, without influence from the 3D mapping;
  // the full tree is needed for the hidden flag.
  ParameterSet const children = childrenTree();
  ParameterSet const tree = threeDTree();
  for (ThreeDKey const& key : threeDKeys()) {
    for (ThreeDTarget const& target : key.targets) {
      Parameter const* child = children.getParameterObject(target.key);
      ASSERT_NE(child, nullptr) << target.key;
      // Applies the transformation by hand, because targets of required keys have not received a
      // value at this point. For chargeMax this makes an int 4 from the default 5, and for
      // substanceClass a bool from a text.
      boost::any const given = target.transformation ? target.transformation(key.defaultValue) : key.defaultValue;
      // Compares the type names as strings, so that a failure prints both types.
      EXPECT_EQ(std::string(given.type().name()), child->getValue().type().name()) << key.key << " -> " << target.key;
      EXPECT_TRUE(tree.getParameterObject(target.key)->isHidden()) << target.key;
    }
  }
}

// Without user settings the children start from the 3D defaults (the clustering's own differ);
// the targets of the required keys wait until those are set.
TEST(ThreeDKeys, TheOptionalDefaultsReachTheChildrenAtOnce) {
  ParameterSet const children = childrenTree();
  ParameterSet const tree = threeDTree();
  struct Default {
    std::string key;
    boost::any value;
  };
  // Targets of optional keys only. Each must hold the 3D default although no test code has set a
  // key.
  for (Default const& d : std::vector<Default>{{"Ms.Clustering.mzTolerance", 0.009}, {"Ms.Clustering.mzToleranceUnit", std::string("Da")},
                           {"Ms.Clustering.minClusterSize", 2}, {"Ms.Clustering.minMaxSplitFactor", 1.3},
                           {"Ms.ClusterDeisotoping.massTolerance", 0.007},
                           {"Ms.ClusterDeisotoping.massToleranceUnit", std::string("Da")},
                           {"Ms.ClusterDeisotoping.minClusterSize", 2}, {"Ms.ClusterDeisotoping.clusteringSplitFactor", 1.3},
                           {recalibration + "Calibration.rawMassTolerance", 0.05},
                           {recalibration + "Calibration.intensityThreshold", 0.0},
                           {recalibration + "Calibration.refMZ", DoubleLists()},
                           {recalibration + "LockMassCalibration.mz", 1221.990637}}) {
    EXPECT_EQ(text(valueAt(tree, d.key)), text(d.value)) << d.key;
    // Being set matters besides the value: a child default that happened to be equal would pass
    // the comparison above without any propagation.
    EXPECT_TRUE(tree.getParameterObject(d.key)->isSet()) << d.key;
  }
  EXPECT_NE(text(valueAt(children, "Ms.Clustering.mzTolerance")), text(0.009)) << "premise: the clustering's own default differs";
  // Together with the line above this keeps the test meaningful: if the clustering had the same
  // defaults, finding 0.009 and 2 in the tree would prove nothing.
  EXPECT_NE(text(valueAt(children, "Ms.Clustering.minClusterSize")), text(2));

  // Targets of required keys. They are compared with the bare children in value and in set flag,
  // so neither a propagated default nor a mere marking as set goes unnoticed.
  for (std::string const& key : std::vector<std::string>{"Ms.ClusterDeisotoping.substanceClass", "Ms.ClusterDeisotoping.chargeMax", "MSMSDeisotoping.proteomics",
                                "MSMSDeisotoping.chargeMax", recalibration + "LockMassSwitch.enable"}) {
    EXPECT_EQ(text(valueAt(tree, key)), text(valueAt(children, key))) << key;
    EXPECT_EQ(tree.getParameterObject(key)->isSet(), children.getParameterObject(key)->isSet()) << key;
  }
  // enableLockMass is required, so its default false is not propagated; what is read here is the
  // switch's own default.
  EXPECT_FALSE(boost::any_cast<bool>(valueAt(tree, recalibration + "LockMassSwitch.enable")))
      << "lock-mass calibration stays off although the lock mass has a default";
}

TEST(ThreeDKeys, SixChildKeysAreFixedAndHidden) {
  ParameterSet const tree = threeDTree();
  struct Fixed {
    std::string key;
    boost::any value;
  };
  // In the order of fixedThreeDKeys(), since the loop below compares the two lists position by
  // position.
  std::vector<Fixed> const expected = {
      {recalibration + "LockMassCalibration.minIntensity", 0},
      {recalibration + "LockMassCalibration.massTolerance", 0.05},
      {recalibration + "LockMassCalibration.massToleranceUnit", std::string("Da")},
      {"Ms.Clustering.maxNumMissingSpectra", 1},
      {"Ms.Clustering.doMzCleanup", true},
      {"Ms.Clustering.doSplitting", false},
  };
  // Must end the test on a mismatch, as the loop indexes the table with positions of `expected`.
  ASSERT_EQ(fixedThreeDKeys().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(fixedThreeDKeys()[i].key, expected[i].key) << i;
    Parameter const* p = tree.getParameterObject(expected[i].key);
    ASSERT_NE(p, nullptr) << expected[i].key;
    // Hidden and set together: the key is out of the user's view and already has its value, so it
    // does not count as an open requirement.
    EXPECT_TRUE(p->isHidden()) << expected[i].key;
    EXPECT_TRUE(p->isSet()) << expected[i].key;
    EXPECT_EQ(text(p->getValue()), text(expected[i].value)) << expected[i].key;
  }
  // Splitting stays off whatever the split factor; the factor still reaches the deisotoping.
  ParameterSet set(tree);
  // The three fixed clustering keys are tied to clusteringSplitFactor by their position in the
  // declaration only. Setting that key later must not touch them.
  set.setParameterValue("clusteringSplitFactor", 3.0);
  EXPECT_FALSE(boost::any_cast<bool>(valueAt(set, "Ms.Clustering.doSplitting")));
  EXPECT_EQ(text(valueAt(set, "Ms.ClusterDeisotoping.clusteringSplitFactor")), text(3.0));
}

TEST(ThreeDKeys, AMissingChildKeyEndsTheDeclarationNamingIt) {
  // numberMsmsSpectra has no targets, so substanceClass is the first key that maps anything. Its
  // first target exists under Ms and its second, MSMSDeisotoping.proteomics, is the first one
  // missing, which is why the message names it.
  ParameterSet withoutMsms = childrenTree(false);
  EXPECT_THAT([&] { addThreeDParameterDefinition(withoutMsms); },
              testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("'MSMSDeisotoping.proteomics'")));

  // Here the mapping of lockMass works and the fixed value after it fails. That is a different
  // call, with another exception type: std::invalid_argument is not a std::runtime_error, so the
  // two failures can be told apart.
  ParameterSet withoutLockMassSettings = childrenTree(true, &lockMassMzOnly);
  EXPECT_THAT([&] { addThreeDParameterDefinition(withoutLockMassSettings); },
              testing::ThrowsMessage<std::invalid_argument>(testing::StrEq(
                  "setParameterValue: parameter with key '" + recalibration + "LockMassCalibration.minIntensity' is not defined.")));
}

// The example configuration names every required key of the 3D tree that the top-level
// workflow does not derive from the acquisition, and no key that the tree lacks.
TEST(ThreeDKeys, TheExampleConfigurationHoldsTheRequiredKeys) {
  // The path comes from a macro that the build has to define as a string literal.
  std::ifstream in(ZVX3D_EXAMPLE_CONFIG);
  ASSERT_TRUE(in) << ZVX3D_EXAMPLE_CONFIG;
  std::string const prefix = "ZvxWorkflow.";
  std::set<std::string> given;
  std::string line;
  while (std::getline(in, line)) {
    // Skips empty lines and lines whose first character is '#'. Any other line must contain '=',
    // so a line of blanks or an indented comment fails the test.
    if (line.empty() || line[0] == '#') continue;
    auto const equals = line.find('=');
    ASSERT_NE(equals, std::string::npos) << line;
    // Cuts at the first '=', so a value may contain further ones. The key is not trimmed: a blank
    // before the '=' would become part of it and the lookup below would fail.
    std::string const key = line.substr(0, equals);
    // rfind with position 0 tests for a prefix. Keys outside "ZvxWorkflow." are left out, and the
    // rest lose the prefix because the tree's own keys do not carry the root's name.
    if (key.rfind(prefix, 0) == 0) given.insert(key.substr(prefix.size()));
  }
  ParameterSet const tree = threeDTree();
  for (std::string const& key : given) {
    Parameter const* p = tree.getParameterObject(key);
    ASSERT_NE(p, nullptr) << prefix << key;
    // A hidden key in the configuration would bypass the 3D key that is mapped to it, or override
    // a fixed value.
    EXPECT_FALSE(p->isHidden()) << prefix << key << " is set through its 3D key";
  }
  // Required keys that the example file need not hold. A key added here is no longer demanded from
  // the example.
  std::set<std::string> const derived = {"numberMsmsSpectra", "MSMSDeisotoping.instrumentType", "Ms.ClusterDeisotoping.polarity"};
  for (std::string const& key : tree.getKeys()) {
    Parameter const* p = tree.getParameterObject(key);
    // What remains are required keys that are visible, have no value yet and are not derived, so
    // the user must give them. A key without any of these traits is passed over, even if the file
    // names it.
    if (!p->isRequired() || p->isSet() || p->isHidden() || derived.count(key) != 0) continue;
    // A set holds a key once at most, so the count is 1 or 0, and a key repeated in the file still
    // gives 1.
    EXPECT_EQ(given.count(key), 1u) << prefix << key << " is required";
  }
}

}  // namespace
