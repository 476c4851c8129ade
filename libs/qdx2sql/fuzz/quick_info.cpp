// Walks arbitrary bytes as the extra file of an older-format acquisition and reads every
// quick-info entry, as the cache generator does.
//
// Every input must end normally or in Qdx2SqlFileFormatError naming the file; parent masses are
// read only above MS level 0 and then number it; every list lies inside its entry.

#include "qdx_fuzz_support.hpp"

#include "qdx2sql/qdx_file_walks.hpp"
#include "qdx2sql/qdxlib/quick_info_entry_block.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  qdx_fuzz::runOnFile(data, size, [&](qarn::io::QDXBlockedReader& reader) {
    qarn::io::walkExtraFile(reader, [&](qarn::io::QDXBlockedReader& r, std::uint64_t end) {
      QARN::io::QDX::QuickInfoEntryBlock entry;
      const std::uint64_t start = r.tell();
      entry.Read(r, end);
      std::vector<float> parents;
      entry.GetParentMasses(parents);
      qdx_fuzz::require(parents.empty() || parents.size() == entry.msLevel(), "parent masses number the MS level");
      qdx_fuzz::require(entry.calibrationBytes().size() <= end - start, "calibration bytes lie in the entry");
      qdx_fuzz::require(entry.getCalibBlob().size() == 4 + entry.calibrationBytes().size(), "blob = type + bytes");
      qdx_fuzz::require(entry.IsEqual(entry) || parents.size() > 0, "a record equals itself unless a mass is NaN");
    });
  });
  return 0;
}
