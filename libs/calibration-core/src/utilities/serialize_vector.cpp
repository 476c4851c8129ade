/*
 * Writes a vector of doubles as one line of text, a header word, the element count and the values,
 * each followed by a space, and reads it back. The reader also takes a lone number without the
 * header as a vector of one.
 */
#include <calibration-core/utilities/serialize_vector.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>

namespace qarn::calibration {

namespace {
constexpr char const* kVectorHeader = "V1.0VectorDouble";
}

void SerializeVector(std::vector<double> const& values, std::ostream& os) {
  os << kVectorHeader << ' ' << values.size() << ' ';
  // Eighteen significant digits are more than the 17 a double needs to come back unchanged; the
  // stream keeps this precision afterwards.
  os.precision(18);
  for (double v : values) os << v << ' ';
}

bool DeserializeVector(std::vector<double>& values, std::istringstream& is) {
  std::string word;
  is >> word;
  if (word.empty()) QARN_THROW(std::runtime_error("vector deserialization"));

  if (word != kVectorHeader) {
    std::istringstream one(word);
    double value = 0.0;
    one >> value;
    values.assign(1, value);
    return !one.fail();
  }

  int count = 0;
  if (!(is >> count)) {
    values.clear();
    return false;
  }
  if (count < 0) {
    values.clear();
    QARN_THROW(std::length_error("vector deserialization: negative element count " + std::to_string(count)));
  }
  // Every value takes at least two characters (a separator or sign and a digit), so a damaged count
  // is refused before anything is reserved for it.
  std::streamsize remaining = is.rdbuf()->in_avail();
  if (remaining < 0) remaining = 0;
  // For "3 1 2 3 " seven characters follow the count, and 7 / 2 = 3 admits it; a count of 4 would
  // be refused.
  if (static_cast<std::streamsize>(count) > remaining / 2) {
    values.clear();
    QARN_THROW(std::length_error("vector deserialization: element count " + std::to_string(count) + " exceeds the " +
                                 std::to_string(remaining / 2) + " values the rest of the text can hold"));
  }
  values.clear();
  values.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    double value = 0.0;
    // On a failure here `values` keeps the elements read so far.
    if (!(is >> value)) return false;
    values.push_back(value);
  }
  return true;
}

}  // namespace qarn::calibration
