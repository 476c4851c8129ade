/*
 * Builds the binary calibration blobs for time-of-flight and FTMS instruments. Each blob is a
 * 4-byte header, the constants of its type and an extension record; first-generation
 * time-of-flight blobs with two or more temperatures get a second extension holding the full list.
 * The order of the writes is the layout, and the stored offsets and sizes are constants that
 * depend on it, so a field cannot be moved or added without adjusting them.
 */
#include <qdxsynth/calibration_blob.hpp>

#include <qdxsynth/byte_writer.hpp>

#include <stdexcept>

namespace qdxsynth {
namespace {

constexpr std::uint16_t kExtensionInfoMagic = 0xBFAC;
constexpr std::uint16_t kTemperatureExtensionMagic = 0xCFA0;
constexpr std::uint16_t kReferenceTemperatureExtensionMagic = 0xCFA1;

void header(ByteWriter& w, BlobType type) {
  w.u16(static_cast<std::uint16_t>(type));
  w.u16(0);  // no HPC block
}

// Writes 40 bytes for generation 1 and 56 for generation 2; the array offsets of the callers build
// on these lengths.
void tofBase(ByteWriter& w, const TofBlobConstants& k) {
  w.f64(k.timeDelay);
  w.f64(k.timeBase);
  w.f64(k.c0);
  w.f64(k.c1);
  w.f64(k.c2);
  if (k.generation == 2) {
    w.f64(k.c3);
    w.f64(k.dm);
  }
}

void tail(ByteWriter& w, const MeasurementMode& m) {
  w.u8(m.polarity);
  w.u8(m.acquisitionMode);
  w.u8(m.msmsLevel);
  w.u8(m.scanMode);
}

void extensionInfo(ByteWriter& w, std::int32_t calibrationMode, std::int32_t nestedMode) {
  w.u16(kExtensionInfoMagic);
  w.u16(0);
  w.s32(calibrationMode);
  w.s32(nestedMode);
  w.zeros(12);
}

void doubles(ByteWriter& w, const std::vector<double>& values) {
  for (double v : values) {
    w.f64(v);
  }
}

// Runs before anything is written, because the builders treat every generation other than 1 as 2.
void checkGeneration(const TofBlobConstants& k) {
  if (k.generation != 1 && k.generation != 2) {
    throw std::invalid_argument("time-of-flight generation must be 1 or 2");
  }
}

}  // namespace

// Modes 1 and 3 share code 1, so the mode cannot be recovered from the code; the temperature
// extensions therefore store the mode itself.
std::int32_t compensationCode(int mode) {
  if (mode == 2) {
    return 0;
  }
  if (mode == 1 || mode == 3) {
    return 1;
  }
  return 255;
}

std::vector<std::uint8_t> tofBlob(const TofBlobConstants& k) {
  checkGeneration(k);
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  const bool compensated = k.temperature.has_value();
  if (k.generation == 1) {
    header(w, compensated ? BlobType::TofTemperature : BlobType::Tof);
    tofBase(w, k);
    if (compensated) {
      w.s32(compensationCode(k.temperature->mode));
      // This layout has room for one temperature only; longer lists follow in the extension after
      // extensionInfo.
      w.f64(k.temperature->temperatures.empty() ? 0.0 : k.temperature->temperatures.front());
    }
  } else {
    header(w, compensated ? BlobType::Tof2Temperature : BlobType::Tof2);
    tofBase(w, k);
    if (compensated) {
      const auto& t = k.temperature->temperatures;
      w.s32(k.temperature->mode);
      // The offset counts from the end of the 4-byte header: 56 bytes of constants and 12 bytes of
      // fields give 68, which is byte 72 of the blob. An empty list stores 0.
      w.u32(t.empty() ? 0u : 68u);
      w.u16(static_cast<std::uint16_t>(t.size()));
      w.u16(0);
      doubles(w, t);
    }
  }
  extensionInfo(w, k.calibrationMode, 0);
  // A single temperature is already in the fixed part. From two on the whole list is written, the
  // first one included.
  if (k.generation == 1 && compensated && k.temperature->temperatures.size() >= 2) {
    const auto& t = k.temperature->temperatures;
    w.u16(kTemperatureExtensionMagic);
    w.u16(0);
    // Unlike the generation 2 offset, size and offset here count from the extension's own magic
    // number: two temperatures make 20 + 16 = 36 bytes.
    w.u32(static_cast<std::uint32_t>(20 + 8 * t.size()));
    w.s32(k.temperature->mode);
    w.u32(20);
    w.u16(static_cast<std::uint16_t>(t.size()));
    w.u16(0);
    doubles(w, t);
  }
  return out;
}

std::vector<std::uint8_t> tofReferenceBlob(const TofBlobConstants& k, const MeasurementMode& mode) {
  checkGeneration(k);
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  const bool compensated = k.temperature.has_value();
  // Needed because front() is called on both lists below, which is undefined for an empty vector.
  if (compensated && (k.temperature->temperatures.empty() || k.temperature->correctionFactors.empty())) {
    throw std::invalid_argument("a temperature-compensated reference calibration needs temperatures and correction factors");
  }
  if (k.generation == 1) {
    if (compensated) {
      header(w, BlobType::TofTemperatureReference);
      tofBase(w, k);
      w.s32(compensationCode(k.temperature->mode));
      tail(w, mode);
      w.f64(k.temperature->temperatures.front());
      w.f64(k.temperature->correctionFactors.front());
    } else {
      header(w, BlobType::TofReference);
      tofBase(w, k);
      tail(w, mode);
    }
  } else {
    if (compensated) {
      const auto& t = k.temperature->temperatures;
      const auto& c = k.temperature->correctionFactors;
      header(w, BlobType::Tof2TemperatureReference);
      tofBase(w, k);
      tail(w, mode);
      w.u32(0);
      w.s32(compensationCode(k.temperature->mode));
      // Counted from the end of the 4-byte header, as in tofBlob. With three temperatures they
      // start at 80 and the correction factors at 80 + 24 = 104.
      w.u32(80);
      w.u32(static_cast<std::uint32_t>(80 + 8 * t.size()));
      w.u16(static_cast<std::uint16_t>(t.size()));
      w.u16(static_cast<std::uint16_t>(c.size()));
      doubles(w, t);
      doubles(w, c);
    } else {
      header(w, BlobType::Tof2Reference);
      tofBase(w, k);
      tail(w, mode);
    }
  }
  extensionInfo(w, k.calibrationMode, -1);
  if (k.generation == 1 && compensated && k.temperature->temperatures.size() >= 2) {
    const auto& t = k.temperature->temperatures;
    const auto& c = k.temperature->correctionFactors;
    w.u16(kReferenceTemperatureExtensionMagic);
    w.u16(0);
    // 28 fixed bytes, then both lists; two temperatures and two factors give 60, with the factors
    // starting at 44. Each list has its own count, so their lengths may differ.
    w.u32(static_cast<std::uint32_t>(28 + 8 * (t.size() + c.size())));
    w.u16(1);  // temperature-compensated
    w.u16(0);
    w.s32(k.temperature->mode);
    w.u32(28);
    w.u32(static_cast<std::uint32_t>(28 + 8 * t.size()));
    w.u16(static_cast<std::uint16_t>(t.size()));
    w.u16(static_cast<std::uint16_t>(c.size()));
    doubles(w, t);
    doubles(w, c);
  }
  return out;
}

std::vector<std::uint8_t> ftmsBlob(const FtmsBlobConstants& k) {
  std::vector<std::uint8_t> out;
  ByteWriter w(out);
  header(w, BlobType::Ftms);
  // Only modes 1 and 5 use alpha and the tilt flag; in the other modes both are stored as zero,
  // whatever the constants hold.
  const bool quadratic = k.calibrationMode == 1 || k.calibrationMode == 5;
  w.s32(k.calibrationMode);
  w.f64(quadratic ? k.alpha : 0.0);
  w.f64(k.beta);
  w.f64(k.frequencyHigh);
  w.s32(quadratic && k.tilt ? 1 : 0);
  w.s32(k.size);
  w.s32(k.rawMode);
  w.f64(k.frequencyLow);
  w.f64(k.frequencyWidth);
  extensionInfo(w, k.calibrationMode, 0);
  return out;
}

}  // namespace qdxsynth
