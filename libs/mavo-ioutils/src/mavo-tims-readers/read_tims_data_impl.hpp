#pragma once

#include <mavo-tims-readers/scan_meta_data.hpp>
#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <cstdint>
#include <memory>

namespace qarn::io::mavo {

/// The state of one frame-reading call: the reader and the count of frames it delivered.
class ReadTimsDataImpl {
public:
  ReadTimsDataImpl() = default;
  ReadTimsDataImpl(ReadTimsDataImpl const&) = delete;
  ReadTimsDataImpl& operator=(ReadTimsDataImpl const&) = delete;

  std::uint64_t framesRead = 0;   ///< frames taken from the reader; the next frame's readIndex
  std::uint64_t framesToRead = 0;  ///< the reader's frame count
  std::unique_ptr<qarn::io::tims::SequentialFrameReaderTDF> reader;
};

}  // namespace qarn::io::mavo
