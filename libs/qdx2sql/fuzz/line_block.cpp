// Reads arbitrary bytes as a line spectrum block and selects and reads each field id, in and out
// of range.
//
// Every input must end in values, Qdx2SqlFileFormatError naming the file, or (for field ids
// outside 16..21 only) the out-of-range error; a selected field lies inside the block.

#include "qdx_fuzz_support.hpp"

#include "qdx2sql/qdxlib/line_spectrum_block.hpp"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  static QARN::io::QDX::LineSpectrumBlock block;
  for (std::uint8_t field = 15; field <= 22; ++field) {
    qdx_fuzz::runOnFile(data, size, [&](qarn::io::QDXBlockedReader& reader) {
      reader.guarded([&] {
        try {
          if (!block.ReadHeaderAndSeekToFieldData(reader, field)) {
            qdx_fuzz::require(block.fieldCount() == 0, "absent fields have no values");
            return;
          }
        } catch (const std::invalid_argument&) {
          qdx_fuzz::require(field < 16 || field > 21, "only out-of-range ids are refused");
          return;
        }
        const std::uint64_t bytes = block.fieldCount() * (block.fieldFormat() == 2 ? 8 : 4);
        qdx_fuzz::require(block.fieldPosition() + bytes <= block.header.size, "values lie in the block");
        std::vector<double> values;
        block.ReadFieldValues(reader, values);
        qdx_fuzz::require(values.size() == block.fieldCount(), "exactly the line count");
      });
    });
  }
  return 0;
}
