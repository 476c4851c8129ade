/*
 * Fetches one stored array by seeking to its id's position and letting the matching block object
 * decode it, inside the reader's guard.
 */
#include "qdx2sql/spectrum_arrays.hpp"

namespace qarn::io {

void readProfileIntensities(QDXBlockedReader& reader, ArrayId id, const compression::ICompressorPtr& codec,
                            QARN::io::QDX::ScanSpectrumBlock& block, std::vector<double>& out) {
  reader.guarded([&] {
    reader.SeekFromBeg(id.position());
    block.Read(reader, codec);
    block.GetScanDataSave(out);
  });
}

bool readLineArray(QDXBlockedReader& reader, ArrayId id, QARN::io::QDX::LineSpectrumBlock& block,
                   std::vector<double>& out) {
  return reader.guarded([&] {
    reader.SeekFromBeg(id.position());
    // Cleared before the header check, so the early return cannot leave values of an earlier array
    // behind.
    out.clear();
    if (!block.ReadHeaderAndSeekToFieldData(reader, id.type())) return false;
    block.ReadFieldValues(reader, out);
    return true;
  });
}

}  // namespace qarn::io
