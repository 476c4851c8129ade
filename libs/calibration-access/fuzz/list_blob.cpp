// Reads arbitrary bytes as a list-of-doubles blob of the calibration database (lock-mass
// retention times and mass deviations, list information values).
//
// Every input must decode or fail with the documented std::runtime_error for a length that is no
// multiple of 8; any other exception escapes and aborts the run. Decoded values must encode back
// to exactly the bytes they came from (NaN payloads included).

#include <calibration-writer/list_blob.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

void require(bool condition, char const* what) {
  if (!condition) {
    std::fprintf(stderr, "list_blob: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::vector<double> values;
  try {
    values = qarn::io::calibration::decodeDoubleBlob(data, size);
  } catch (std::runtime_error const& e) {
    require(size % 8 != 0, "refused a length that is a multiple of 8");
    require(std::strcmp(e.what(), "Blob length not a multiple of double-type size.") == 0, "message");
    return 0;
  }
  require(size % 8 == 0, "accepted a length that is no multiple of 8");
  require(values.size() == size / 8, "one value per 8 bytes");
  std::vector<unsigned char> const bytes = qarn::io::calibration::encodeDoubleList(values);
  require(bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0), "encodes back to its bytes");
  return 0;
}
