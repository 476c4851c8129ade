/*
 * Holds two constant tables: short keys, each with a default, a description and the full child
 * paths it stands for, and full paths paired with one fixed value. A short key can fan out to
 * several paths, so that one setting serves them all.
 */
#include <pelta/four_d_keys.hpp>

#include <string>
#include <vector>

namespace qarn::zvx::pelta::detail {

namespace {

using DoubleLists = std::vector<std::vector<double>>;

}  // namespace

std::vector<FourDKey> const& fourDKeys() {
  static std::vector<FourDKey> const keys = {
      {"rawMassTolerance", 0.05, "absolute mz tolerance before calibration",
       {"Ms.Calibration.MassRecalibration.Calibration.rawMassTolerance", "Ms.Calibration.ReadTimsCalibrants.rawMassTolerance"}},
      {"rawMassToleranceUnit", std::string("Da"), "unit for rawMassTolerance (Da or ppm)",
       {"Ms.Calibration.MassRecalibration.Calibration.rawMassToleranceUnit",
        "Ms.Calibration.ReadTimsCalibrants.rawMassToleranceUnit"}},
      {"referenceMassLists", DoubleLists(), "reference mass lists that are tried automatically",
       {"Ms.Calibration.MassRecalibration.Calibration.refMZ", "Ms.Calibration.ReadTimsCalibrants.referenceMassLists"}},
      {"calibrantIntensityThreshold", 0.0, "intensity threshold for matching calibrant peaks",
       {"Ms.Calibration.MassRecalibration.Calibration.intensityThreshold"}},
      {"enableLockMass", false, "set to enable lock mass calibration",
       {"Ms.Calibration.MassRecalibration.LockMassSwitch.enable", "Ms.Calibration.ReadTimsCalibrants.enableLockMass"}},
      {"lockMass", 0.0, "mz value for lock mass calibration",
       {"Ms.Calibration.MassRecalibration.LockMassCalibration.mz", "Ms.Calibration.ReadTimsCalibrants.lockMass"}},
      {"enableMobilityCalibration", false, "set to enable mobility calibration",
       {"Ms.Calibration.ReadTimsCalibrants.enableMobilityCalibration"}},
      {"referenceMobilityMassList", std::vector<double>(), "reference mass list that is used to find mobility calibrants",
       {"Ms.Calibration.ReadTimsCalibrants.referenceMobilityMassList"}},
      {"referenceMobilityCCSList", std::vector<double>(),
       "reference CCS list that is used to find mobility calibrants and recalibrate CCS values",
       {"Ms.Calibration.ReadTimsCalibrants.referenceMobilityCCSList"}},
      {"referenceMobilityChargeList", std::vector<int>(), "reference charge list that is used for CCS recalibration",
       {"Ms.Calibration.ReadTimsCalibrants.referenceMobilityChargeList"}},
      {"rtMinInSeconds", 0.0, "Lower RT value for read range",
       {"Ms.ReadTimsData.rtMinInSeconds", "Ms.PrecursorInfoSource.rtMinInSeconds", "Msms.MsmsSource.rtMinInSeconds"}},
      {"rtMaxInSeconds", 1e11, "Upper RT value for read range",
       {"Ms.ReadTimsData.rtMaxInSeconds", "Ms.PrecursorInfoSource.rtMaxInSeconds", "Msms.MsmsSource.rtMaxInSeconds"}},
      {"massToleranceUnit", std::string("Da"), "unit for mass tolerance (Da or ppm)",
       {"Ms.Clustering.mzToleranceUnit", "Ms.ClusterDeisotoping.massToleranceUnit"}},
  };
  return keys;
}

// These entries have no short key. The lock mass tolerance is therefore independent of
// rawMassTolerance and its unit: it stays at 0.05 Da when those are changed.
std::vector<FixedKey> const& fixedFourDKeys() {
  static std::vector<FixedKey> const keys = {
      {"Ms.Calibration.ReadTimsCalibrants.resolution", 15000.0},
      {"Ms.Calibration.MassRecalibration.LockMassCalibration.minIntensity", 0},
      {"Ms.Calibration.MassRecalibration.LockMassCalibration.massTolerance", 0.05},
      {"Ms.Calibration.MassRecalibration.LockMassCalibration.massToleranceUnit", std::string("Da")},
  };
  return keys;
}

}  // namespace qarn::zvx::pelta::detail
