#include "compression/variable_decoder2.hpp"

#include "compression/codec_buffers.hpp"
#include "compression/msb_bit_reader.hpp"

#include <algorithm>
#include <bit>

namespace qarn::compression {

namespace {

constexpr unsigned kEndPrefixLength = 16;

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

template <class T>
bool VariableDecoder2::Decode(const std::uint8_t* stream, std::size_t bytes, std::uint32_t count,
                              std::vector<T>& buffer) const {
  const SpecialZeroTable& t = tables_;
  // Codes other than zero runs take at least one bit each, so only runs grow the buffer beyond
  // what the stream's bits can hold.
  fitBuffer(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(count, std::uint64_t{bytes} * 8)));

  // The configuration's length leads the stream; the configuration itself is skipped.
  if (bytes < 4) return false;
  MsbBitReader head(stream, bytes);
  const std::uint64_t configBytes = head.read(32);
  if (configBytes > bytes - 4) return false;
  MsbBitReader r(stream + 4 + configBytes, bytes - 4 - static_cast<std::size_t>(configBytes));

  const unsigned runPrefix = t.zeroRunPrefixLength();
  const std::size_t lastClass = t.classCount() - 1;
  std::uint64_t produced = 0;
  for (;;) {
    if (r.exhausted()) return false;
    r.refill();
    const auto zerosAhead = static_cast<unsigned>(std::countl_zero(r.window()));
    const unsigned prefix = zerosAhead + 1;
    if (prefix > kEndPrefixLength) return false;
    r.consume(prefix);
    if (r.consumedBits() > r.totalBits()) return false;
    if (prefix == kEndPrefixLength) break;

    std::uint32_t d = 0;
    if (prefix == runPrefix) {
      const std::uint64_t run = r.read(32);
      if (r.consumedBits() > r.totalBits()) return false;
      if (!makeRoom(buffer, produced, run, count)) return false;
      std::fill_n(buffer.begin() + static_cast<std::ptrdiff_t>(produced), run, T{0});
      produced += run;
      continue;
    }
    if (prefix > DetermineCodeAndBase::kMaxPrefixLength) return false;
    const std::size_t c = t.classOfPrefix(prefix);
    if (t.prefixLength(c) != prefix) return false;
    const unsigned width = t.width(c);
    if (c == lastClass) {
      d = static_cast<std::uint32_t>(r.read(32));
    } else if (width > 0) {
      const auto code = static_cast<std::uint32_t>(r.read(width + 1));
      const std::uint32_t m = t.base(c) + (code >> 1);
      d = (code & 1) ? 0u - m : m;
    }
    if (r.consumedBits() > r.totalBits()) return false;
    if (produced >= buffer.size() && !makeRoom(buffer, produced, 1, count)) return false;
    buffer[static_cast<std::size_t>(produced++)] = static_cast<T>(d);
  }
  if (produced != count) return false;
  buffer.resize(static_cast<std::size_t>(produced));
  std::uint32_t running = 0;
  for (auto& v : buffer) {
    running += static_cast<std::uint32_t>(v);
    v = static_cast<T>(running);
  }
  return true;
}

template bool VariableDecoder2::Decode<std::int32_t>(const std::uint8_t*, std::size_t, std::uint32_t,
                                                     std::vector<std::int32_t>&) const;
template bool VariableDecoder2::Decode<std::uint32_t>(const std::uint8_t*, std::size_t, std::uint32_t,
                                                      std::vector<std::uint32_t>&) const;

}  // namespace qarn::compression
