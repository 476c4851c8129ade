/*
 * Declares the workflow's own parameters and connects them to the parameters of its child nodes.
 * Two static tables drive this: one lists the user-visible keys with their defaults, constraints
 * and target paths, the other the child keys that get a fixed value. The declaring function walks
 * the first table in order, maps each key to its targets and, right after a key, applies the fixed
 * values tied to it. The child parameter sets must be in the definition beforehand, because the
 * targets are looked up there by their dotted paths.
 */
#include <zvx3d/three_d_keys.hpp>

#include <parameters/parameter_set.hpp>
#include <parameters/range_constraint.hpp>
#include <parameters/values_constraint.hpp>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qarn::zvx::detail {

namespace {

using DoubleLists = std::vector<std::vector<double>>;

// The constraint on substanceClass is built from this list, so a new class is accepted once it is
// here; proteomicsOfSubstanceClass and the description text need the same change.
std::string const substanceClasses[] = {"peptides", "glycans", "small molecules", "oligonucleotides"};

}  // namespace

// Turns the class text into the bool that MSMSDeisotoping.proteomics takes: "small molecules"
// gives false, the other three classes true. The any must hold a std::string, otherwise the cast
// throws boost::bad_any_cast.
boost::any proteomicsOfSubstanceClass(boost::any const& substanceClass) {
  std::string const& text = boost::any_cast<std::string const&>(substanceClass);
  return text == "peptides" || text == "glycans" || text == "oligonucleotides";
}

// Gives the MS/MS side one charge less than the MS side, but does not lower a value of 1 or less:
// 5 gives 4, 2 gives 1, 1 stays 1. The any must hold an int.
boost::any msmsChargeMaxOf(boost::any const& chargeMax) {
  int const c = boost::any_cast<int>(chargeMax);
  return c > 1 ? c - 1 : c;
}

// The order of the entries is the order of declaration. A default's C++ type is the key's type,
// and without a transformation it must equal the target's type, so 0.0 and 0 are not
// interchangeable here.
std::vector<ThreeDKey> const& threeDKeys() {
  using qarn::mavo::RangeConstraint;
  using qarn::mavo::ValuesConstraint;
  static std::vector<ThreeDKey> const keys = {
      // Only the progress reporter reads the count; it is widened to an unsigned count, so a
      // negative one is refused rather than read as an enormous number of spectra.
      {"numberMsmsSpectra", 0, true, std::make_shared<RangeConstraint<int>>(0, std::numeric_limits<int>::max()),
       "number of MSMS spectra for progress estimation", {}},
      {"substanceClass", std::string("peptides"), true,
       std::make_shared<ValuesConstraint<std::string>>(
           std::vector<std::string>(std::begin(substanceClasses), std::end(substanceClasses))),
       "type of substance expected in sample (peptides, glycans, small molecules, oligonucleotides [experimental!])",
       {{"Ms.ClusterDeisotoping.substanceClass"}, {"MSMSDeisotoping.proteomics", &proteomicsOfSubstanceClass}}},
      {"chargeMin", 1, true, nullptr, "minimum charge", {{"Ms.ClusterDeisotoping.chargeMin"}, {"MSMSDeisotoping.chargeMin"}}},
      {"chargeMax", 5, true, nullptr, "maximum charge",
       {{"Ms.ClusterDeisotoping.chargeMax"}, {"MSMSDeisotoping.chargeMax", &msmsChargeMaxOf}}},
      {"rawMassTolerance", 0.05, false, nullptr, "absolute mz tolerance before calibration",
       {{"Ms.Calibration.MassRecalibration.Calibration.rawMassTolerance"}}},
      {"rawMassToleranceUnit", std::string("Da"), false, nullptr, "unit for rawMassTolerance (Da or ppm)",
       {{"Ms.Calibration.MassRecalibration.Calibration.rawMassToleranceUnit"}}},
      {"referenceMassLists", DoubleLists(), false, nullptr, "reference mass lists that are tried automatically",
       {{"Ms.Calibration.MassRecalibration.Calibration.refMZ"}}},
      {"calibrantIntensityThreshold", 0.0, false, nullptr, "intensity threshold for matching calibrant peaks",
       {{"Ms.Calibration.MassRecalibration.Calibration.intensityThreshold"}}},
      {"enableLockMass", false, true, nullptr, "set to enable lock mass calibration",
       {{"Ms.Calibration.MassRecalibration.LockMassSwitch.enable"}}},
      {"lockMass", 1221.990637, false, nullptr, "mz value for lock mass calibration",
       {{"Ms.Calibration.MassRecalibration.LockMassCalibration.mz"}}},
      {"massToleranceUnit", std::string("Da"), false, nullptr, "unit for mass tolerance (Da or ppm)",
       {{"Ms.Clustering.mzToleranceUnit"}, {"Ms.ClusterDeisotoping.massToleranceUnit"}}},
      {"massToleranceClustering", 0.009, false, nullptr, "mass tolerance for clustering", {{"Ms.Clustering.mzTolerance"}}},
      {"massToleranceDeisotoping", 0.007, false, nullptr, "mass tolerance for clustering",
       {{"Ms.ClusterDeisotoping.massTolerance"}}},
      {"minClusterSize", 2, false, nullptr, "minimum size of clusters",
       {{"Ms.Clustering.minClusterSize"}, {"Ms.ClusterDeisotoping.minClusterSize"}}},
      {"clusteringSplitFactor", 1.3, false, nullptr, "factor between peak and valley for a split",
       {{"Ms.Clustering.minMaxSplitFactor"}, {"Ms.ClusterDeisotoping.clusteringSplitFactor"}}},
  };
  return keys;
}

// The first field names the key after whose declaration the value is set; an entry whose name
// matches no key in threeDKeys() would be skipped silently.
std::vector<ThreeDFixedKey> const& fixedThreeDKeys() {
  static std::vector<ThreeDFixedKey> const keys = {
      {"lockMass", "Ms.Calibration.MassRecalibration.LockMassCalibration.minIntensity", 0},
      {"lockMass", "Ms.Calibration.MassRecalibration.LockMassCalibration.massTolerance", 0.05},
      {"lockMass", "Ms.Calibration.MassRecalibration.LockMassCalibration.massToleranceUnit", std::string("Da")},
      {"clusteringSplitFactor", "Ms.Clustering.maxNumMissingSpectra", 1},
      {"clusteringSplitFactor", "Ms.Clustering.doMzCleanup", true},
      {"clusteringSplitFactor", "Ms.Clustering.doSplitting", false},
  };
  return keys;
}

void addThreeDParameterDefinition(qarn::mavo::ParameterSet& definition) {
  for (ThreeDKey const& key : threeDKeys()) {
    definition.addParameter(key.key, key.description, key.defaultValue, key.required, key.constraint);
    for (ThreeDTarget const& target : key.targets) {
      if (target.transformation == nullptr) {
        definition.mapParameter(key.key, target.key);
      } else {
        definition.mapParameter(key.key, target.key, target.transformation);
      }
    }
    for (ThreeDFixedKey const& fixed : fixedThreeDKeys()) {
      // Compares the characters, since equal key names in the two tables need not share one
      // address.
      if (std::strcmp(fixed.after, key.key) == 0) definition.setAndHideParameter(fixed.key, fixed.value);
    }
  }
  // Runs last, when every mapping exists, so that the defaults of the optional keys reach their
  // targets. Targets of required keys keep the child's own value until the key is set.
  definition.propagateOptionalDefaultValues();
}

}  // namespace qarn::zvx::detail
