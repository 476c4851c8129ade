// Reads arbitrary bytes as a legacy calibration blob.
//
// Every input must end in a transformation, an empty pointer (an empty blob or an unknown block
// type) or one of the reader's documented errors, all of them std::runtime_error or
// std::logic_error (short reads, data invalid, magic numbers, modes, extension kinds, refused
// constants, a model that cannot convert its constants: "complex valued solution ..."); any
// other exception escapes and aborts the run. A transformation that was read converts under the
// sanitizers, and when it can be written (the writers refuse documented cases such as a PSD block
// without polynomial) its blob reads back and writes back to the same bytes.

#include <calibration-core/serialization/legacy_blob.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

using namespace qarn::calibration;

void require(bool condition, char const* what) {
  if (!condition) {
    std::fprintf(stderr, "qdx_blob: %s\n", what);
    std::abort();
  }
}

/// Conversions may refuse values of a hostile model (complex results, failed inversions); they
/// must not crash or hang.
void exerciseConversions(ICalibrationTransformator const& t) {
  for (double d : {0.0, 1.5, 1000.0, 1e6}) {
    try {
      double const mass = t.DIndexToMass(d);
      (void)t.MassToDIndex(mass);
      (void)t.MassToIndex(mass);
    } catch (std::runtime_error const&) {
    } catch (std::logic_error const&) {
    }
  }
  std::vector<double> masses;
  try {
    t.IndexToMass(0, 15, masses);
  } catch (std::runtime_error const&) {
  } catch (std::logic_error const&) {
  }
  (void)t.ToString();
}

std::vector<unsigned char> write(ICalibrationTransformator const& t) {
  IMeasurementModeInfoPtr const info = t.GetMeasurementModeInfo();
  if (!info) return serializeToQdxBlob(t);
  return serializeToQdxBlob(t, info->GetPolarity(), info->GetAcquisitionMode(), info->GetScanMode(), info->GetMSMSLevel());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::vector<unsigned char> const blob(data, data + size);
  ICalibrationTransformatorPtr t;
  try {
    t = deserializeFromQdxBlob(blob);
  } catch (std::runtime_error const&) {
    return 0;
  } catch (std::logic_error const&) {
    return 0;
  }
  if (!t) return 0;
  exerciseConversions(*t);

  std::vector<unsigned char> written;
  try {
    written = write(*t);
  } catch (std::invalid_argument const&) {
    return 0;
  }
  ICalibrationTransformatorPtr const again = deserializeFromQdxBlob(written);
  require(static_cast<bool>(again), "a written blob reads back");
  require(write(*again) == written, "a blob read back writes the same bytes");
  return 0;
}
