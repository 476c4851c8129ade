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
    bytes.push_back(0);
  }
  return bytes;
}

}  // namespace qarn::io::calibration
