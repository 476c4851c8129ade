#pragma once

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/line_spectrum_block.hpp"
#include "qdx2sql/qdxlib/scan_spectrum_block.hpp"

#include <qdx2sql/array_id.hpp>
#include <qdx2sql/i_compressor.hpp>

#include <vector>

// Stored arrays of the main file read by their array id. Errors carry the reader's file.
namespace qarn::io {

/// Reads the scan block at the id's position with the acquisition's codec (may be null) into
/// `block` and gives its values as doubles.
void readProfileIntensities(QDXBlockedReader& reader, ArrayId id, const compression::ICompressorPtr& codec,
                            QARN::io::QDX::ScanSpectrumBlock& block, std::vector<double>& out);

/// Reads the line array of the id's type (0x10 to 0x14) from the line block at its position into
/// `out` as doubles; false (and `out` empty) when the block does not hold that array.
bool readLineArray(QDXBlockedReader& reader, ArrayId id, QARN::io::QDX::LineSpectrumBlock& block,
                   std::vector<double>& out);

}  // namespace qarn::io
