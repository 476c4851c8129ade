/*
 * Builds the read access to a frame store in dependency order: the data holder first, then the
 * frame cache that works on it, then the calibration provider, which takes the holder's database
 * and asks the cache for frame records.
 */
#include "ioutils/frame_store_access.hpp"

#include <utility>

namespace qarn::io::mavo::detail {

FrameStoreAccess::FrameStoreAccess(boost::filesystem::path const& analysisDirectory,
                                   std::optional<qarn::io::calibration::CalibrationStateSelector> selector)
    : holder_(std::make_unique<qarn::io::tims::DataHolder>(analysisDirectory, true)),
      frames_(std::make_unique<qarn::io::tims::FrameInfoCache>(*holder_, true)) {
  // The callback captures the cache's heap address rather than this. The provider is declared last
  // and so destroyed first, which keeps that pointer valid for the provider's whole life.
  qarn::io::tims::FrameInfoCache* frames = frames_.get();
  provider_ = std::make_unique<qarn::io::tims::CalibrationProvider>(
      analysisDirectory, holder_->getDb(), std::move(selector), true,
      [frames](std::int64_t frameId) -> qarn::io::tims::detail::FrameInfo const& { return (*frames)(frameId); });
}

FrameStoreAccess::~FrameStoreAccess() = default;

}  // namespace qarn::io::mavo::detail
