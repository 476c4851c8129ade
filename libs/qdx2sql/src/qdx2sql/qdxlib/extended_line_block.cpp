/*
 * Decodes the field offsets and the noise value from one read of kBytes bytes.
 */
#include "qdx2sql/qdxlib/extended_line_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"

namespace QARN::io::QDX {

template <class MassDataType, class AttribDataType>
void ExtendedLineBlock<MassDataType, AttribDataType>::Read(qarn::io::QDXBlockedReader& reader) {
  std::array<std::uint8_t, kBytes> bytes{};
  reader.read(bytes.data(), bytes.size());
  // Field 16 comes from bytes 4 to 7, field 21 from bytes 24 to 27.
  for (std::size_t k = 0; k < kFieldCount; ++k) fieldOffsets[k] = loadLE<std::uint32_t>(bytes.data() + 4 + 4 * k);
  noise = loadLE<AttribDataType>(bytes.data() + 36);
}

// The header declares these instantiations extern, so a new type pair must be added in both
// places.
template class ExtendedLineBlock<float, float>;
template class ExtendedLineBlock<double, double>;
template class ExtendedLineBlock<double, float>;

}  // namespace QARN::io::QDX
