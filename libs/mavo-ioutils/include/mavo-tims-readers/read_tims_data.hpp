#pragma once

#include <ioutils/ms_input_info.hpp>
#include <mavo-tims-readers/denoising_mode.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <mavo-tims-readers/tims_input_data_chunk.hpp>

#include <datastructures/closed_interval.hpp>
#include <denoising/tims_online_denoising_parameters.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <memory>
#include <set>
#include <string>
#include <utility>

namespace qarn::io::mavo {

class ReadTimsDataImpl;

/// Body of the concurrent algorithm node that reads the MS1 frames of an ion-mobility
/// acquisition inside a retention-time window into one TimsInputDataChunk: per frame its
/// transformators (from the calibration metadata list where it has them, else from the frame
/// store in the description's calibration state or the instrument calibration), optional online
/// denoising over a window of frames, and the conversion into a frame table of m/z peaks inside
/// the configured m/z interval. The frames are decoded, denoised and converted on the task pool,
/// several at a time, into the same one chunk (FrameReadingPipeline).
///
/// Failures: a store that cannot be opened is reported as "FileCannotOpen", fewer than two MS1
/// frames in a window with distinct bounds as "FrameDataMissing" (text: the acquisition folder);
/// both end the call with an empty chunk. Corrupt data throws "DataCorrupt", any other failure
/// while reading (a frame without transformators included) "ReaderException" (text: the
/// description's file name); the rows converted before stay. Cancellation keeps the rows read.
/// Every call starts and ends with a fresh reader and denoiser. One thread at a time.
class ReadTimsData {
public:
  using input_typelist = boost::mpl::vector<MsInputInfo, CalibrationMetaDataList>;
  using output_typelist = boost::mpl::vector<TimsInputDataChunk>;

  ReadTimsData();
  ~ReadTimsData();
  ReadTimsData(ReadTimsData const&) = delete;
  ReadTimsData& operator=(ReadTimsData const&) = delete;

  /// "enableDenoising", "denoisingMode", the four custom denoising values, "rtMinInSeconds",
  /// "rtMaxInSeconds", "mzLower" and "mzUpper"; none required.
  static void getParameterDefinition(qarn::mavo::IParameterSet& parameters);
  /// The nine events the node may meet.
  static void getEventList(std::set<std::string>& events);

  /// Reads the configuration and renews the reader and denoiser. An unknown mode throws
  /// std::runtime_error "Invalid denoising mode: <text>", a negative custom value (custom mode
  /// only) the ProcessingEvent "InvalidParameters"; either leaves the body as it was.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Fills `chunk` (emptied first) with the frames of the described acquisition.
  void process(MsInputInfo const& info, CalibrationMetaDataList const& metaDataList, TimsInputDataChunk& chunk);

  bool denoisingEnabled() const { return denoisingEnabled_; }
  DenoisingMode denoisingMode() const { return denoisingMode_; }
  qarn::algorithm::TimsOnlineDenoisingParameters const& denoisingParameters() const { return denoisingParameters_; }
  std::pair<double, double> rtRange() const { return {rtMinInSeconds_, rtMaxInSeconds_}; }
  qarn::algorithm::ClosedInterval<double> const& mzInterval() const { return mzInterval_; }

  /// The callback of the item being processed (not owned; null outside a call). Without one,
  /// reported events are thrown instead, so that they cannot pass unnoticed.
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  void renewImplementation();
  bool cancellationRequested() const;
  void report(std::string const& name, std::string const& info) const;
  /// Opens the reader; false (event reported) when there is nothing to read.
  bool openReader(std::string const& directory, MsInputInfo const& info, bool useSelector);
  /// The frame loop (FrameReadingPipeline), with or without denoising.
  void readFrames(std::string const& directory, CalibrationMetaDataList const& metaDataList, TimsInputDataChunk& chunk);
  void reportProgress(std::string const& directory, std::size_t rows, std::size_t plannedRows) const;
  /// Ends a call: releases reader and denoiser and reports completion.
  void finish();

  mutable qarn::logging::Logger logger_;
  bool denoisingEnabled_ = false;
  DenoisingMode denoisingMode_ = DenoisingMode::original;
  qarn::algorithm::TimsOnlineDenoisingParameters denoisingParameters_ = qarn::algorithm::timsDenoisingPresets::original;
  std::unique_ptr<ReadTimsDataImpl> impl_;
  double rtMinInSeconds_;
  double rtMaxInSeconds_;
  qarn::algorithm::ClosedInterval<double> mzInterval_;
};

}  // namespace qarn::io::mavo
