/*
 * Packs lists of doubles or texts into byte blobs and unpacks the doubles again; shifts fix the
 * byte order, so a blob doesn't depend on the machine's endianness.
 */
#include <calibration-writer/list_blob.hpp>

#include <qarn/diag/throw.hpp>

#include <bit>
#include <cstdint>
#include <stdexcept>

namespace qarn::io::calibration {

std::vector<unsigned char> encodeDoubleList(std::vector<double> const& values) {
  std::vector<unsigned char> bytes;
  bytes.reserve(values.size() * 8);
  for (double const value : values) {
    auto const bits = std::bit_cast<std::uint64_t>(value);
    // Lowest byte first: 1.0 (bits 0x3FF0000000000000) becomes six zero bytes, then F0 3F.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  }
  return bytes;
}

std::vector<unsigned char> encodeTextList(std::vector<std::string> const& texts) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].find('\0') != std::string::npos) {
      QARN_THROW(std::invalid_argument("List text " + std::to_string(i) +
                                       " holds a zero byte and could not be read back from its blob"));
    }
    length += texts[i].size() + 1;
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(length);
  for (std::string const& text : texts) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Every text gets its terminator, the last and empty ones too: "a" and "" give 61 00 00, while
    // an empty list gives no bytes.
    bytes.push_back(0);
  }
  return bytes;
}

std::vector<double> decodeDoubleBlob(unsigned char const* data, std::size_t length) {
  if (length % 8 != 0) QARN_THROW(std::runtime_error("Blob length not a multiple of double-type size."));
  std::vector<double> values(length / 8);
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::uint64_t bits = 0;
    // Goes from the highest byte down, so byte 0 ends in the low eight bits.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | data[8 * k + static_cast<std::size_t>(i)];
    values[k] = std::bit_cast<double>(bits);
  }
  return values;
}

}  // namespace qarn::io::calibration
