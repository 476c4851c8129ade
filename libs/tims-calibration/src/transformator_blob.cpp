/*
 * Converts strategy-2 transformations to a compact byte form and back. Writing checks that the
 * parameters fit the format and then emits the fields in a fixed order; reading goes through a
 * header common to both types, followed by four coefficients. The ramp constructor and the
 * transformation maker validate the decoded values, so no separate range checks are made here.
 * Reader and writer must agree on field order and widths, since the bytes carry no field names.
 */
#include <tims-calibration/transformator_blob.hpp>

#include <tims-calibration/transformators.hpp>

#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/iheap_binary.hpp>
#include <qarn/binaryio/oheap_binary.hpp>
#include <qarn/binaryio/primitives.hpp>

#include <qarn/diag/throw.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qarn::calibration::tims {

namespace {

constexpr unsigned char kSignature[3] = {'T', 'C', 'A'};
constexpr unsigned char kTypeReferenceVoltage = 1;  // read only
constexpr unsigned char kTypeStartEnd = 2;
// The largest value of the 16-bit fields that hold ndelay and ncycles.
constexpr std::uint32_t kMaxScanCount = 65535;

/// The fields of either blob type before the coefficients.
struct BlobHeader {
  std::uint16_t ndelay = 0;
  std::uint16_t ncycles = 0;
  double vstart = 0;
  double vend = 0;
  double transitTime = 0;
  std::uint16_t degree = 0;
};

// Leaves the stream at the first coefficient. Input that ends early surfaces as a BinaryFailure,
// which the caller translates.
BlobHeader readHeader(binaryio::IHeapBinary& in) {
  unsigned char head[4];
  in.read(head, sizeof head);
  if (head[0] != kSignature[0] || head[1] != kSignature[1] || head[2] != kSignature[2]) {
    QARN_THROW(CantInterpretBlobError("Missing signature 'TCA'."));
  }
  BlobHeader h;
  if (head[3] == kTypeReferenceVoltage) {
    double reference = 0;
    double startDifference = 0;
    double endDifference = 0;
    in >> h.ndelay >> h.ncycles >> reference >> startDifference >> endDifference >> h.transitTime >> h.degree;
    // Both differences are subtracted from the reference: reference 250 with differences 10 and
    // 210 gives a ramp from 240 to 40 V.
    h.vstart = reference - startDifference;
    h.vend = reference - endDifference;
  } else if (head[3] == kTypeStartEnd) {
    in >> h.ndelay >> h.ncycles >> h.vstart >> h.vend >> h.transitTime >> h.degree;
  } else {
    QARN_THROW(CantInterpretBlobError(std::string("Unknown transformator type ") + static_cast<char>(head[3])));
  }
  return h;
}

}  // namespace

std::vector<unsigned char> serializeToBlob(ITransformator const& transformator) {
  int const strategy = transformator.getStrategy();
  if (strategy == 1) QARN_THROW(std::invalid_argument("No serialization support for this transformator type."));
  // Strategies are sorted out before the ramp view is taken, so unsupported ones get these
  // messages and not a std::bad_cast.
  if (strategy != 2) QARN_THROW(std::invalid_argument("Unknown transformator type."));
  auto const& lvr = asLinearVoltageRampBased(transformator);

  binaryio::OHeapBinary out;
  out.write(kSignature, sizeof kSignature);
  out << kTypeStartEnd;
  if (lvr.getPolynomialDegree() != 1) QARN_THROW(std::runtime_error("LVR: Can't serialize degrees other than 1."));
  LinearVoltageRamp const ramp = lvr.getVoltageRamp();
  // Must come before the narrowing casts below, which would turn 65536 into 0 without notice.
  if (static_cast<std::uint32_t>(ramp.ncycles()) > kMaxScanCount ||
      static_cast<std::uint32_t>(ramp.ndelay()) > kMaxScanCount) {
    QARN_THROW(std::runtime_error("Range overflow."));
  }
  out << static_cast<std::uint16_t>(ramp.ndelay()) << static_cast<std::uint16_t>(ramp.ncycles()) << ramp.vstart()
      << ramp.vend() << lvr.getTransitTime() << std::uint16_t{1};
  // The order is c0, c1, vmin, vmax, the same in which the reader takes them. The four doubles add
  // 32 bytes to the 34 written before, 66 in total.
  for (double c : lvr.getCoefficients()) out << c;
  return out.contents();
}

std::unique_ptr<ITransformator> deserializeFromBlob(std::vector<unsigned char> const& blob) {
  if (blob.empty()) QARN_THROW(CantInterpretBlobError("Empty blob."));
  BlobHeader h;
  double c[4] = {};
  try {
    binaryio::IHeapBinary in(blob.data(), blob.size());
    h = readHeader(in);
    // Checked before the coefficients are read, because their number depends on the degree and the
    // array holds the four of degree 1.
    if (h.degree != 1) QARN_THROW(CantInterpretBlobError("LVR: unsupported degree != 1."));
    in >> c[0] >> c[1] >> c[2] >> c[3];
  } catch (binaryio::BinaryFailure const& e) {
    // Turns truncated input into the error type callers expect for unreadable bytes, keeping the
    // reader's message.
    QARN_THROW(CantInterpretBlobError(std::string("binaryio error: ") + e.what()));
  }
  // Bytes that decode but describe no valid ramp or model fail with the checks' own errors.
  LinearVoltageRamp const ramp(h.ndelay, h.ncycles, h.vstart, h.vend);
  return makeLvrTransformatorLinear(ramp, h.transitTime, c[0], c[1], c[2], c[3]);
}

}  // namespace qarn::calibration::tims
