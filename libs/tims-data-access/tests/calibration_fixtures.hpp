#pragma once

// Generated stores for the calibration tests, and the store's connection opened as the readers
// open it.

#include "store_fixtures.hpp"

#include <tdfsynth/options.hpp>
#include <tdfsynth/synthesizer.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <cmath>
#include <memory>
#include <string>

namespace tims_test {

/// A small store whose frames differ in temperature (3 degrees of drift), whose own calibration
/// reads m/z 4 ppm and 1/K0 0.5 % high, with the m/z model and compensation coefficients asked
/// for (dC1 = 20, dC2 = -6 ppm per degree, or both 0).
inline tdfsynth::Options calibrationOptions(tdfsynth::MzModel model = tdfsynth::MzModel::Tof1,
                                            bool temperatureCompensation = true) {
  tdfsynth::Options o = smallOptions();
  o.mzModel = model;
  o.temperatureCompensation = temperatureCompensation;
  o.temperatureDrift = 3.0;
  o.mzShiftPpm = 4.0;
  o.mobilityShiftPercent = 0.5;
  return o;
}

/// The store database opened read-only, as the store reader opens it.
inline std::shared_ptr<CppSQLite3DB> openReadOnly(const std::string& path) {
  auto db = std::make_shared<CppSQLite3DB>();
  db->open(path, CppSQLite3DB::OpenMode::ReadOnly);
  return db;
}

/// Relative difference |a - b| / |b|.
inline double relativeDifference(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

}  // namespace tims_test
