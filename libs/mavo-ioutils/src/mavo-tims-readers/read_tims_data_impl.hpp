#pragma once

#include <mavo-tims-readers/scan_meta_data.hpp>
#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <datastructures/data_frame.hpp>
#include <denoising/tims_online_denoising.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace qarn::io::mavo {

/// The state of one frame-reading call: the reader, the frame buffer and the denoiser with the
/// lists it emits into. Not copyable or movable (the denoiser holds its two lists by reference).
class ReadTimsDataImpl {
public:
  using Frame = qarn::algorithm::DataFrame<int, int>;

  explicit ReadTimsDataImpl(qarn::algorithm::TimsOnlineDenoisingParameters const& parameters)
      : denoiser(parameters, denoisedFrames, denoisedMetaData) {}
  ReadTimsDataImpl(ReadTimsDataImpl const&) = delete;
  ReadTimsDataImpl& operator=(ReadTimsDataImpl const&) = delete;

  std::uint64_t framesRead = 0;   ///< frames taken from the reader; the next frame's readIndex
  std::uint64_t framesToRead = 0;  ///< the reader's frame count
  std::unique_ptr<qarn::io::tims::SequentialFrameReaderTDF> reader;
  Frame frame;  ///< the frame being read, reused from frame to frame
  std::vector<Frame> denoisedFrames;
  std::vector<ScanMetaData> denoisedMetaData;
  qarn::algorithm::TIMSOnlineDenoising<Frame, ScanMetaData> denoiser;
};

}  // namespace qarn::io::mavo
