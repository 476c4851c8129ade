// Reads arbitrary bytes as a transformation text.
//
// Every input must end in a transformation or one of the readers' documented errors, all of them
// std::runtime_error or std::logic_error (versions, words, damaged records, counts beyond the text,
// refused constants); any other exception escapes and aborts the run. A transformation that was
// read converts under the sanitizers, writes a text that reads back, and that text's HPC block and
// data part are written again unchanged (the header's offset and bounds are "plus 0.5, truncated",
// which moves negative values on every write).

#include <calibration-core/serialization/transformation_text.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qarn::calibration;

void require(bool condition, char const* what) {
  if (!condition) {
    std::fprintf(stderr, "text_form: %s\n", what);
    std::abort();
  }
}

void exerciseConversions(ICalibrationTransformator const& t) {
  for (double d : {0.0, 1.5, 1000.0, 1e6}) {
    try {
      double const mass = t.DIndexToMass(d);
      (void)t.MassToDIndex(mass);
    } catch (std::runtime_error const&) {
    } catch (std::logic_error const&) {
    }
  }
  (void)t.ToString();
}

/// The text behind the header's seven words.
std::string withoutHeader(std::string const& text) {
  std::istringstream is(text);
  std::string word;
  for (int i = 0; i < 7; ++i) is >> word;
  std::string rest;
  std::getline(is, rest, '\0');
  return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  ICalibrationTransformatorPtr t;
  try {
    t = deserializeFromString(text);
  } catch (std::runtime_error const&) {
    return 0;
  } catch (std::logic_error const&) {
    return 0;
  }
  require(static_cast<bool>(t), "a text that reads gives a transformation");
  exerciseConversions(*t);

  std::string const written = serializeToString(*t);
  ICalibrationTransformatorPtr const again = deserializeFromString(written);
  require(static_cast<bool>(again), "a written text reads back");
  require(again->GetStrategyID() == t->GetStrategyID(), "the strategy reads back");
  require(withoutHeader(serializeToString(*again)) == withoutHeader(written), "a text read back writes the same HPC block and data");
  return 0;
}
