#pragma once

#include <cstdint>

namespace qarn::binaryio {

/// Signed 64-bit position, offset or range of a stream.
using pos_type = std::int64_t;

namespace origin {
/// Seek origin.
enum type { begin = 0, current = 1, end = 2 };
}  // namespace origin

using origin_type = origin::type;

/// Common base of every stream role: holds the format state word.
/// Flag 2 selects 64-bit element counts for strings and sequences; a fresh stream holds 1.
class BinaryBase {
public:
  using byte_type = std::uint8_t;
  using size_type = std::uint64_t;
  using state_type = std::uint32_t;

  static constexpr state_type defaultState = 1;
  static constexpr state_type contSize64Flag = 2;
  static constexpr state_type tupleMagicFlag = 4;
  static constexpr state_type optionalMagicFlag = 8;

  BinaryBase() = default;
  explicit BinaryBase(state_type state) : state_(state) {}

  state_type getState() const { return state_; }
  void setState(state_type state) { state_ = state; }
  void setStateFlags(state_type flags) { state_ |= flags; }
  void clearStateFlags(state_type flags) { state_ &= ~flags; }
  bool hasStateFlags(state_type flags) const { return (state_ & flags) == flags; }

protected:
  ~BinaryBase() = default;

private:
  state_type state_ = defaultState;
};

}  // namespace qarn::binaryio
