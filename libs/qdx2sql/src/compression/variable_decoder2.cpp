#include "compression/variable_decoder2.hpp"

#include "compression/codec_buffers.hpp"
#include "compression/msb_bit_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace qarn::compression {

namespace {

/// Makes room for `extra` more values after `produced`, never beyond `count`; false when they
/// would exceed it.
template <class T>
bool makeRoom(std::vector<T>& buffer, std::uint64_t produced, std::uint64_t extra, std::uint32_t count) {
  const std::uint64_t needed = produced + extra;
  if (needed > count) return false;
  if (needed > buffer.size()) {
    const std::uint64_t grown = std::max<std::uint64_t>(needed, std::min<std::uint64_t>(count, 2 * buffer.size()));
    buffer.resize(static_cast<std::size_t>(grown));
  }
  return true;
}

}  // namespace

VariableDecoder2::VariableDecoder2(SpecialZeroTable tables) : tables_(std::move(tables)) {
  for (std::size_t c = 0; c < tables_.classCount(); ++c) {
    const std::uint8_t prefix = tables_.prefixLength(c);
    if (prefix == 0 || prefix > DetermineCodeAndBase::kMaxPrefixLength) continue;
    const std::uint8_t width = tables_.width(c);
    const std::uint8_t payloadBits = width == 0 ? 0 : static_cast<std::uint8_t>(width + 1);
    const std::uint32_t mask = payloadBits == 0 || payloadBits >= 32 ? 0 : (1u << payloadBits) - 1;
    codes_[prefix] = Code{c + 1 == tables_.classCount() ? kRaw : kClass, payloadBits, mask, tables_.base(c)};
  }
  codes_[tables_.zeroRunPrefixLength()] = Code{kRun, 32, 0, 0};
  codes_[kEndPrefixLength] = Code{kEnd, 0, 0, 0};
  oneBitIsZero_ = codes_[1].kind == kClass && codes_[1].payloadBits == 0 && codes_[1].base == 0;
}

template <class T>
bool VariableDecoder2::Decode(const std::uint8_t* stream, std::size_t bytes, std::uint32_t count,
                              std::vector<T>& buffer) const {
  // Codes other than zero runs take at least one bit each, so only runs grow the buffer beyond
  // what the stream's bits can hold.
  fitBuffer(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(count, std::uint64_t{bytes} * 8)));

  // The configuration's length leads the stream; the configuration itself is skipped.
  if (bytes < 4) return false;
  MsbBitReader head(stream, bytes);
  const std::uint64_t configBytes = head.read(32);
  if (configBytes > bytes - 4) return false;
  MsbBitReader r(stream + 4 + configBytes, bytes - 4 - static_cast<std::size_t>(configBytes));

  T* out = buffer.data();
  std::uint64_t room = buffer.size();
  std::uint64_t produced = 0;
  std::uint32_t running = 0;
  for (;;) {
    // The longest code is 42 bits (prefix 10 and 32 bits); a refill gives at least 56.
    r.ensure(42);
    if (oneBitIsZero_ && (r.window() >> 63) != 0) {
      // A row of zero differences written one bit each (rows shorter than a run code). Only the
      // 42 bits made available are taken; bits beyond the stream read as zeros, so a row never
      // reaches past it.
      const unsigned ones = std::min(static_cast<unsigned>(std::countl_one(r.window())), 42u);
      if (produced + ones > room) {
        if (!makeRoom(buffer, produced, ones, count)) return false;
        out = buffer.data();
        room = buffer.size();
      }
      r.consume(ones);
      std::fill_n(out + produced, ones, static_cast<T>(running));
      produced += ones;
      continue;
    }
    const auto prefix = static_cast<unsigned>(std::countl_zero(r.window())) + 1;
    if (prefix > kEndPrefixLength) return false;
    const Code code = codes_[prefix];
    if (code.kind == kClass) {
      // Class 0 has no payload: its mask is 0 and its difference 0.
      const unsigned length = prefix + code.payloadBits;
      const auto payload = static_cast<std::uint32_t>(r.peek(length)) & code.payloadMask;
      r.consume(length);
      const std::uint32_t m = code.base + (payload >> 1);
      const std::uint32_t negative = 0u - (payload & 1);  // all ones for a negative difference
      running += (m ^ negative) - negative;
    } else if (code.kind == kRaw) {
      r.consume(prefix);
      running += static_cast<std::uint32_t>(r.peek(32));
      r.consume(32);
    } else if (code.kind == kRun) {
      r.consume(prefix);
      const std::uint64_t run = r.peek(32);
      r.consume(32);
      if (r.consumedBits() > r.totalBits()) return false;
      if (produced + run > room) {
        if (!makeRoom(buffer, produced, run, count)) return false;
        out = buffer.data();
        room = buffer.size();
      }
      std::fill_n(out + produced, run, static_cast<T>(running));
      produced += run;
      continue;
    } else if (code.kind == kEnd) {
      r.consume(prefix);
      if (r.consumedBits() > r.totalBits()) return false;
      break;
    } else {
      return false;
    }
    if (r.consumedBits() > r.totalBits()) return false;
    if (produced == room) {
      if (!makeRoom(buffer, produced, 1, count)) return false;
      out = buffer.data();
      room = buffer.size();
    }
    out[produced++] = static_cast<T>(running);
  }
  if (produced != count) return false;
  buffer.resize(static_cast<std::size_t>(produced));
  return true;
}

template bool VariableDecoder2::Decode<std::int32_t>(const std::uint8_t*, std::size_t, std::uint32_t,
                                                     std::vector<std::int32_t>&) const;
template bool VariableDecoder2::Decode<std::uint32_t>(const std::uint8_t*, std::size_t, std::uint32_t,
                                                      std::vector<std::uint32_t>&) const;

}  // namespace qarn::compression
