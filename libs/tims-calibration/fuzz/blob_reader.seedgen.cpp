// Writes the seed blobs of the blob_reader fuzz target into the folder given as the only
// argument: type-2 blobs from the writer (both polarities, transit times, coefficient ranges)
// and type-1 blobs assembled byte by byte, since nothing writes that layout any more.

#include <tims-calibration/transformator_blob.hpp>
#include <tims-calibration/transformators.hpp>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qarn::calibration::tims;
using Bytes = std::vector<unsigned char>;

// A failed open sets the stream's fail state, so the one check after the write covers both.
bool writeFile(std::string const& path, Bytes const& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Low byte first: 400 is 0x0190 and becomes 0x90, 0x01.
void u16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<unsigned char>(v & 0xff));
  b.push_back(static_cast<unsigned char>(v >> 8));
}

// Shifts the bit pattern out low byte first, so the result does not depend on the host's byte
// order.
void f64(Bytes& b, double v) {
  auto const bits = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

// The coefficients go in without a count. With four of them the blob has 4 + 4 + 32 + 2 + 32 = 74
// bytes.
Bytes type1(std::uint16_t ndelay, std::uint16_t ncycles, double a, double b, double c, double tt,
            std::vector<double> const& coefficients) {
  Bytes out{'T', 'C', 'A', 1};
  u16(out, ndelay);
  u16(out, ncycles);
  for (double x : {a, b, c, tt}) f64(out, x);
  u16(out, 1);
  for (double x : coefficients) f64(out, x);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::string const dir = argv[1];
  std::vector<Bytes> seeds;
  seeds.push_back(
      serializeToBlob(*makeLvrTransformatorLinear(LinearVoltageRamp(0, 100, 240.0, 40.0), 0, 0.2, 300, 100, 2000)));
  seeds.push_back(serializeToBlob(*makeLvrTransformatorDummyRamp({-0.05, 123.456, 12.5, 2400}, true)));
  seeds.push_back(
      serializeToBlob(*makeLvrTransformatorLinear(LinearVoltageRamp(17, 927, 201.5, 33.25), 2.5, 0.6, 80, 20, 300)));
  // Both counts are the largest that 16 bits hold. The tiny voltages still form a valid negative
  // ramp, rising from -1e-3 to -1e-4 without crossing zero.
  seeds.push_back(serializeToBlob(
      *makeLvrTransformatorLinear(LinearVoltageRamp(65535, 65535, -1e-3, -1e-4), -1.75, 1e-9, 1e-7, 1e-5, 1e-3)));
  seeds.push_back(type1(0, 100, 250.0, 10.0, 210.0, 0.0, {0.2, 300, 100, 2000}));
  seeds.push_back(type1(5, 400, -250.0, 10.0, -210.0, 1.25, {-0.1, 250, 40, 900}));
  // The position in the list gives the file name, seed-0 onwards, so a new seed put in the middle
  // renames those after it. The folder must exist, since ofstream does not create it.
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::string const path = dir + "/seed-" + std::to_string(i);
    if (!writeFile(path, seeds[i])) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
