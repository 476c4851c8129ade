#pragma once

#include <limits>
#include <string>
#include <vector>

namespace qarn::io::mavo {

/// The configured values of the ion-mobility calibrant reader (node "ReadTimsCalibrants").
struct ReadTimsCalibrantsSettings {
  double rawMassTolerance = 0.0;
  std::string rawMassToleranceUnit = "Da";
  std::vector<std::vector<double>> referenceMassLists;
  double resolution = 15000.0;
  bool enableLockMass = false;
  double lockMass = 0.0;
  bool enableMobilityCalibration = false;
  std::vector<double> referenceMobilityMassList;
  std::vector<double> referenceMobilityCCSList;
  /// One charge per mobility mass (a single configured value is expanded to all of them).
  std::vector<int> referenceMobilityChargeList;
  double mobilityIntensityThreshold = 0.0;
  int minNumConsecutiveFrames = 3;
  double relativeOneOverK0Tolerance = 0.1;
  double rtMinInSeconds = std::numeric_limits<double>::lowest();
  double rtMaxInSeconds = std::numeric_limits<double>::max();
  double rtMinMobilityCalibrantsInSeconds = std::numeric_limits<double>::lowest();
  double rtMaxMobilityCalibrantsInSeconds = std::numeric_limits<double>::max();
};

}  // namespace qarn::io::mavo
