#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace qarn::io {
class QDXBlockedReader;
}

namespace QARN::io::QDX {

/// Where the line arrays of a line spectrum start: the extended header behind the line block's
/// 52-byte header, 40 bytes with float attributes, 44 with double ones. Offsets are relative to
/// the extended header's start; 0 means the field is absent.
template <class MassDataType, class AttribDataType>
class ExtendedLineBlock {
 public:
  static constexpr std::uint32_t kBytes = std::is_same_v<AttribDataType, double> ? 44 : 40;
  static constexpr std::uint8_t kFirstField = 16;
  static constexpr std::uint8_t kFieldCount = 6;

  std::array<std::uint32_t, kFieldCount> fieldOffsets{};
  AttribDataType noise = AttribDataType(-1.0);

  /// Reads the extended header at the reader's stream position.
  void Read(qarn::io::QDXBlockedReader& reader);
  /// The offset of field 16..21.
  std::uint32_t FieldOffset(std::uint8_t fieldId) const { return fieldOffsets[fieldId - kFirstField]; }
};

extern template class ExtendedLineBlock<float, float>;
extern template class ExtendedLineBlock<double, double>;
extern template class ExtendedLineBlock<double, float>;

}  // namespace QARN::io::QDX
