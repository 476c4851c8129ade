#pragma once

#include <calibration-reader/calibration_state_selector.hpp>
#include <data-format-utilities/data_format.hpp>
#include <datastructures/peak_width_estimator.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qarn::io::mavo {

/// The description of one acquisition, produced once by the graph's input source and handed to
/// every later node. A plain value, copied freely.
struct MsInputInfo {
  /// One acquisition segment.
  struct SegmentInfo {
    std::int32_t id = 0;                ///< segment number
    double rtBegin = 0.0;               ///< retention time (s) of the segment's first frame or spectrum
    double rtEnd = 0.0;                 ///< retention time (s) of its last one
    bool isCalibrationSegment = false;  ///< acquired for calibration

    friend bool operator==(SegmentInfo const&, SegmentInfo const&) = default;
  };

  std::string sampleName;    ///< the stored sample name; empty when absent or NULL
  std::string fileName;      ///< the acquisition's main file as configured
  std::string analysisName;  ///< display name: last path component of the folder that holds the file
  DataFormat::type dataFormat = DataFormat::qdx;  ///< the format that was opened
  std::string polarity;      ///< "positive", "negative", or empty when not determined
  bool alreadyDenoised = false;  ///< the acquisition software already removed noise
  std::int32_t instrumentFamily = 0xffff;
  std::string instrumentType = "oTOF";  ///< "oTOF" or "FTMS"
  qarn::algorithm::PeakWidthEstimator peakWidthEstimator;  ///< constant resolving power 50000 by default
  std::int32_t msmsType = 0;  ///< 0 no MS/MS, 2 automatic MS/MS, 8 QUELF MS/MS
  std::uint64_t numberMsSpectra = 0;
  std::uint64_t numberMsmsSpectra = 0;
  std::uint64_t numberPrecursors = 0;
  /// The calibration state every reader of this acquisition uses; absent: the instrument's own.
  std::optional<qarn::io::calibration::CalibrationStateSelector> calibrationStateSelector;
  std::vector<SegmentInfo> segments;  ///< in query order
};

}  // namespace qarn::io::mavo
