#pragma once

#include <mavo-tims-readers/scan_meta_data.hpp>
#include <mavo-tims-readers/tims_input_data_chunk.hpp>

#include <datastructures/closed_interval.hpp>
#include <denoising/tims_online_denoising_parameters.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>

#include <qarn/logging/logger.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace qarn::io::tims {
class SequentialFrameReaderTDF;
}

namespace qarn::io::mavo {

/// The frame loop of ReadTimsData on the task pool. The sequential reader hands out the frames'
/// records in acquisition order (one thread); the frames are decoded on several threads at once
/// (each with a frame-store reader of its own); with denoising, the frames enter the denoiser's
/// windows in acquisition order and each frame whose window is complete is judged, converted
/// into m/z peaks and filtered to the m/z interval on the pool; the rows reach the chunk in
/// acquisition order. The chunk, the log lines, the progress reports and the events are those
/// of reading the frames one after another (TIMSOnlineDenoising fed frame by frame): a frame is
/// judged against the frames the online denoiser would judge it against (DenoisingWindows).
///
/// A failure (reading, decoding, converting) is thrown once the rows of the frames before it are
/// in the chunk, as when the frames were read one by one. A cancellation stops the reading of
/// further frames; the frames read are finished.
class FrameReadingPipeline {
public:
  struct Settings {
    std::string directory;  ///< the acquisition folder (progress and log lines; the decoders' readers)
    CalibrationMetaDataList const* metaDataList = nullptr;
    qarn::algorithm::ClosedInterval<double> mzInterval{0.0, 0.0};
    bool denoise = false;
    qarn::algorithm::TimsOnlineDenoisingParameters denoising;
    qarn::mavo::IAlgorithmCallback* callback = nullptr;  ///< asked for cancellation
    std::function<void(std::size_t rows)> reportProgress;  ///< after each frame, with the chunk's rows
  };

  FrameReadingPipeline(Settings settings, qarn::io::tims::SequentialFrameReaderTDF& reader, qarn::logging::Logger& logger);

  /// Reads the reader's remaining frames into `chunk`; `framesRead` counts the frames taken.
  void run(TimsInputDataChunk& chunk, std::uint64_t& framesRead);

private:
  Settings settings_;
  qarn::io::tims::SequentialFrameReaderTDF& reader_;
  qarn::logging::Logger& logger_;
};

}  // namespace qarn::io::mavo
