#pragma once

#include <cstdint>

namespace QARN {

/// Element type codes of stored arrays, shared by the spectrum blocks and the array codecs.
/// Other values are unknown types.
enum PODataTypeFlag : std::uint32_t {
  PODT_INT32 = 5,
  PODT_UINT32 = 6,
  PODT_INT64 = 7,
  PODT_REAL32 = 9,
  PODT_REAL64 = 10,
};

}  // namespace QARN
