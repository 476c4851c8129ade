#pragma once

// Generated stores for the calibration tests, and the store's connection opened as the readers
// open it.

#include "store_fixtures.hpp"

#include <tims-data-reader/calibration_provider.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/frame_info_cache.hpp>

#include <tdfsynth/options.hpp>
#include <tdfsynth/synthesizer.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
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

/// A store opened as the store reader opens it: the files and the frame table cache, with the
/// provider built on them.
struct OpenedStore {
  std::shared_ptr<qarn::io::tims::DataHolder> holder;
  std::shared_ptr<qarn::io::tims::FrameInfoCache> cache;

  explicit OpenedStore(const fs::path& d, bool isTdf = true)
      : holder(std::make_shared<qarn::io::tims::DataHolder>(d, isTdf)),
        cache(std::make_shared<qarn::io::tims::FrameInfoCache>(*holder, isTdf)) {}

  qarn::io::tims::CalibrationProvider::GetFrameInfo frameInfo() const {
    return [c = cache](std::int64_t id) -> const qarn::io::tims::detail::FrameInfo& { return (*c)(id); };
  }

  /// The provider of the store's directory; `isTdf` as handed to it (the files stay those of a
  /// frame store).
  std::shared_ptr<qarn::io::tims::CalibrationProvider> provider(
      const fs::path& d, std::optional<qarn::io::calibration::CalibrationStateSelector> selector,
      bool isTdf = true) const {
    return std::make_shared<qarn::io::tims::CalibrationProvider>(d, holder->getDb(), std::move(selector), isTdf,
                                                                 frameInfo());
  }
};

/// Relative difference |a - b| / |b|.
inline double relativeDifference(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

}  // namespace tims_test
