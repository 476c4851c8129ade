// Reads arbitrary bytes as a mobility-transformation blob.
//
// Every input must end in a transformation or in one of the reader's documented errors:
// CantInterpretBlobError for bytes it cannot read, std::invalid_argument of the ramp and
// coefficient checks for bytes that decode to no valid model. Any other exception escapes and
// aborts the run. A transformation that was read must write back to the bytes it came from
// (type 2) or to bytes that read back to the same transformation (type 1), and its conversions
// must run clean under the sanitizers.

#include <tims-calibration/transformator_blob.hpp>
#include <tims-calibration/transformators.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

using namespace qarn::calibration::tims;

void require(bool condition, char const* what) {
  if (!condition) {
    std::fprintf(stderr, "blob_reader: %s\n", what);
    std::abort();
  }
}

bool hasNan(ILinearVoltageRampBasedTransformator const& t) {
  LinearVoltageRamp const r = t.getVoltageRamp();
  std::vector<double> values = t.getCoefficients();
  values.insert(values.end(), {r.vstart(), r.vend(), t.getTransitTime()});
  return std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
}

void exerciseConversions(ITransformator const& t, ILinearVoltageRampBasedTransformator const& lvr) {
  LinearVoltageRamp const r = lvr.getVoltageRamp();
  std::vector<double> k;
  std::vector<double> v;
  int const first = r.ndelay() - 2;
  t.scanNumberToOneOverK0(k, first, first + 8);
  t.scanNumberToVoltage(v, first, first + 8);
  require(k.size() == 8 && v.size() == 8, "vector form size");
  double const scans[] = {0.0, double(r.ndelay()), double(r.ndelay()) + r.ncycles(), -1e6, 1e6};
  for (double s : scans) {
    double const oneOverK0 = t.scanNumberToOneOverK0(s);
    double const voltage = t.scanNumberToVoltage(s);
    (void)t.oneOverK0ToScanNumber(oneOverK0);
    (void)t.oneOverK0ToVoltage(oneOverK0);
    (void)t.voltageToScanNumber(voltage);
    (void)t.voltageToOneOverK0(voltage);
  }
  try {
    (void)lvr.getSignificantScanNumberRange();
  } catch (std::domain_error const&) {
    require(std::isnan(lvr.getTransitTime()), "range refused without a NaN transit time");
  }
  require(!t.toString().empty(), "text form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::vector<unsigned char> const blob(data, data + size);
  std::unique_ptr<ITransformator> t;
  try {
    t = deserializeFromBlob(blob);
  } catch (CantInterpretBlobError const&) {
    return 0;
  } catch (std::invalid_argument const&) {
    return 0;
  }
  require(t && t->getStrategy() == 2, "strategy 2");
  auto const& lvr = asLinearVoltageRampBased(*t);
  exerciseConversions(*t, lvr);

  std::vector<unsigned char> const bytes = serializeToBlob(*t);
  require(bytes.size() == 66, "66 bytes written");
  if (blob[3] == 2) require(std::equal(bytes.begin(), bytes.end(), blob.begin()), "type 2 written back unchanged");

  auto const again = deserializeFromBlob(bytes);
  require(serializeToBlob(*again) == bytes, "rewrite byte-identical");
  auto const copy = clone(*t);
  require(serializeToBlob(*copy) == bytes, "clone writes the same bytes");
  if (!hasNan(lvr)) {
    require(*again == *t, "read back equal");
    require(*copy == *t, "clone equal");
  }
  return 0;
}
