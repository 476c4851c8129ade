/*
 * Gives tests one row per key, with a value to set and the full child paths that should receive
 * it, and turns such values into strings. boost::any has no equality operator, so two values are
 * compared through text(). The paths are written out separately from the table in fourDKeys(), so
 * a path changed there has to be changed here too.
 */
#pragma once

// The thirteen 4D keys with a value other than their default and the child keys each one sets,
// and a text form of the values of their types for comparisons.

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace pelta_test {

// `value` must hold the exact type of the key, such as std::string and not a literal, because
// any_cast does not convert.
struct KeyCase {
  std::string key;
  boost::any value;  // a value other than the default
  std::vector<std::string> targets;
};

inline std::vector<KeyCase> keyCases() {
  using Lists = std::vector<std::vector<double>>;
  std::string const mass = "Ms.Calibration.MassRecalibration.";
  std::string const reader = "Ms.Calibration.ReadTimsCalibrants.";
  return {
      {"rawMassTolerance", 0.2, {mass + "Calibration.rawMassTolerance", reader + "rawMassTolerance"}},
      {"rawMassToleranceUnit", std::string("ppm"), {mass + "Calibration.rawMassToleranceUnit", reader + "rawMassToleranceUnit"}},
      {"referenceMassLists", Lists{{100.0, 200.0}, {300.0, 400.0}}, {mass + "Calibration.refMZ", reader + "referenceMassLists"}},
      {"calibrantIntensityThreshold", 25.0, {mass + "Calibration.intensityThreshold"}},
      {"enableLockMass", true, {mass + "LockMassSwitch.enable", reader + "enableLockMass"}},
      {"lockMass", 622.03, {mass + "LockMassCalibration.mz", reader + "lockMass"}},
      {"enableMobilityCalibration", true, {reader + "enableMobilityCalibration"}},
      {"referenceMobilityMassList", std::vector<double>{622.0, 922.0}, {reader + "referenceMobilityMassList"}},
      {"referenceMobilityCCSList", std::vector<double>{200.0, 240.0}, {reader + "referenceMobilityCCSList"}},
      {"referenceMobilityChargeList", std::vector<int>{1, 2}, {reader + "referenceMobilityChargeList"}},
      {"rtMinInSeconds", 60.0, {"Ms.ReadTimsData.rtMinInSeconds", "Ms.PrecursorInfoSource.rtMinInSeconds", "Msms.MsmsSource.rtMinInSeconds"}},
      {"rtMaxInSeconds", 120.0, {"Ms.ReadTimsData.rtMaxInSeconds", "Ms.PrecursorInfoSource.rtMaxInSeconds", "Msms.MsmsSource.rtMaxInSeconds"}},
      {"massToleranceUnit", std::string("ppm"), {"Ms.Clustering.mzToleranceUnit", "Ms.ClusterDeisotoping.massToleranceUnit"}},
  };
}

/// The text of a value of one of the key types, for comparisons.
inline std::string text(boost::any const& v) {
  // Given a pointer, any_cast returns null for another type instead of throwing, so the types can
  // be tried in turn. std::to_string prints six decimals: 0.2 becomes 0.200000, and smaller
  // differences vanish.
  if (auto p = boost::any_cast<double>(&v)) return std::to_string(*p);
  if (auto p = boost::any_cast<bool>(&v)) return *p ? "true" : "false";
  if (auto p = boost::any_cast<int>(&v)) return std::to_string(*p);
  // The quotes keep the string 'true' apart from the bool true.
  if (auto p = boost::any_cast<std::string>(&v)) return "'" + *p + "'";
  if (auto p = boost::any_cast<std::vector<double>>(&v)) {
    std::string s;
    // A comma follows each element: {622.0, 922.0} gives [622.000000,922.000000,] and an empty
    // list gives [].
    for (double d : *p) s += std::to_string(d) + ",";
    return "[" + s + "]";
  }
  if (auto p = boost::any_cast<std::vector<int>>(&v)) {
    std::string s;
    for (int d : *p) s += std::to_string(d) + ",";
    return "[" + s + "]";
  }
  if (auto p = boost::any_cast<std::vector<std::vector<double>>>(&v)) {
    std::string s;
    // Each row goes through the vector<double> branch above, so {{100.0, 200.0}} gives
    // ([100.000000,200.000000,];).
    for (auto const& row : *p) s += text(boost::any(row)) + ";";
    return "(" + s + ")";
  }
  // An empty any ends here too.
  return "<unknown type>";
}

}  // namespace pelta_test
