#pragma once

#include <calibration-reader/calibration_state_selector.hpp>
#include <tims-data-reader/calibration_provider.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/frame_info_cache.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/path.hpp>

#include <memory>
#include <optional>
#include <string>

namespace qarn::io::mavo::detail {

/// A frame store opened as a frame-store reader opens it, for describing it: the files (read-only),
/// the per-frame records and the calibration source chosen by the selector (a state of
/// "calibration.sqlite", or the store's own calibration). Opening throws a standard exception
/// when the store or the requested state cannot be used; a "uuid" selector whose state is missing
/// fails, first/last fall back to the store's own calibration.
class FrameStoreAccess {
public:
  FrameStoreAccess(boost::filesystem::path const& analysisDirectory,
                   std::optional<qarn::io::calibration::CalibrationStateSelector> selector);
  FrameStoreAccess(FrameStoreAccess const&) = delete;
  FrameStoreAccess& operator=(FrameStoreAccess const&) = delete;
  ~FrameStoreAccess();

  std::shared_ptr<CppSQLite3DB> getSQLiteDb() const { return holder_->getDb(); }
  /// The key of the calibration state in use; nothing for the store's own calibration.
  std::optional<std::string> getCalibrationStateId() const { return provider_->getCalibrationStateId(); }

private:
  std::unique_ptr<qarn::io::tims::DataHolder> holder_;
  std::unique_ptr<qarn::io::tims::FrameInfoCache> frames_;
  std::unique_ptr<qarn::io::tims::CalibrationProvider> provider_;
};

}  // namespace qarn::io::mavo::detail
