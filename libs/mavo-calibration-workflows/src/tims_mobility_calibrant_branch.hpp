#pragma once

#include <mavo-calibration-workflows/read_tims_calibrants_settings.hpp>

#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <lcms-calibration/lcms_mobility_calibration.hpp>
#include <lcms-calibration/tims_calibrant_extraction.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>

#include <datastructures/closed_interval.hpp>
#include <datastructures/data_frame.hpp>
#include <datastructures/lcms_map.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qarn::io::mavo {

/// The mobility branch of the calibrant reader for one call: a second extraction for the
/// mobility reference masses while the frames are read, then the choice of the calibrant frames,
/// their merged frame and the mobility calibration on it.
class TimsMobilityCalibrantBranch {
public:
  using Frame = qarn::algorithm::DataFrame<int, int>;

  /// Configures the second extractor and the mobility calibration (which reports its events
  /// through `callback`, or nowhere when it is null: they are recorded in the outcome too).
  TimsMobilityCalibrantBranch(ReadTimsCalibrantsSettings const& settings, qarn::mavo::IAlgorithmCallback* callback,
                              qarn::logging::Logger& logger);

  /// Appends the frame's row of mobility calibrant peaks (`transformator` is a private copy).
  void submit(Frame const& frame, qarn::algorithm::TrafoPtr const& transformator, float rt, std::uint64_t frameId);

  /// Chooses the calibrant rows, merges their frames from `directory` and calibrates; the outcome
  /// is set, and on success every record of `metaData` gets the new mobility transformation.
  void calibrate(std::string const& directory, std::string const& filePath, std::vector<ScanMetaData>& metaData,
                 std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>& outcome);

  /// The mobility calibration over the frames of rows first to last (inclusive) of `rows` (a
  /// table of one row per frame read, as the mobility calibrant table).
  void calibrateRange(std::string const& directory, std::string const& filePath, qarn::algorithm::LCMSMap const& rows,
                      std::int32_t first, std::int32_t last, std::vector<ScanMetaData>& metaData,
                      std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>& outcome);

  qarn::algorithm::LCMSMap const& calibrants() const { return calibrants_; }

  /// The (first, last) calibrant rows chosen by the calibrant-spectrum selection.
  static std::pair<std::int32_t, std::int32_t> findBestRange(ReadTimsCalibrantsSettings const& settings,
                                                             qarn::mavo::IAlgorithmCallback* callback,
                                                             qarn::algorithm::LCMSMap const& calibrants);

  /// The retention-time bounds (exclusive) that read exactly the frames of rows first to last:
  /// halfway to the neighbouring rows, or the reader's own window at the ends of the table.
  static qarn::algorithm::ClosedInterval<double> mergeWindow(ReadTimsCalibrantsSettings const& settings,
                                                             qarn::algorithm::LCMSMap const& calibrants,
                                                             std::int32_t first, std::int32_t last);

  /// The merged frame of the MS1 frames strictly inside `rtRange`.
  static Frame readMergedDataFrame(ReadTimsCalibrantsSettings const& settings, std::string const& directory,
                                   qarn::algorithm::ClosedInterval<double> const& rtRange);

private:
  class SilentCallback : public qarn::mavo::IAlgorithmCallback {
  public:
    bool cancellationRequested() const override { return false; }
    void reportProgress(double) const override {}
    void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}
  };

  ReadTimsCalibrantsSettings const& settings_;
  qarn::mavo::IAlgorithmCallback* callback_;
  qarn::logging::Logger& logger_;
  SilentCallback silent_;
  qarn::algorithm::TimsCalibrantExtraction<Frame, qarn::algorithm::LCMSMap> extraction_;
  qarn::algorithm::LcmsMobilityCalibration<Frame, ScanMetaData> calibration_;
  qarn::algorithm::LCMSMap calibrants_;
};

}  // namespace qarn::io::mavo
