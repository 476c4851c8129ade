/*
 * Writes a set of small binary example files, one folder per kind of data: codec streams,
 * calibration blobs, variable tables and file blocks. One small plan made from the caller's
 * options feeds all four writers, and fixed hand-made values add edge cases such as empty arrays.
 * The writers only read the plan and do not depend on each other. They share a counter, passed by
 * reference, that ends as the number of files written.
 */
#include <qdxsynth/seeds.hpp>

#include "acquisition_writer.hpp"
#include "condition_pools.hpp"
#include "head_blocks.hpp"
#include "plan.hpp"
#include "spectrum_builder.hpp"

#include <qdxsynth/calibration_blob.hpp>
#include <qdxsynth/codec.hpp>
#include <qdxsynth/spectrum_blocks.hpp>
#include <qdxsynth/variable_tables.hpp>
#include <qdxsynth/vlc_encoder.hpp>
#include <qdxsynth/vli2_encoder.hpp>
#include <qdxsynth/zlib_encoder.hpp>

#include <fstream>
#include <stdexcept>
#include <string>

namespace qdxsynth {
namespace fs = std::filesystem;

namespace {

// Holds a reference to the caller's counter, so several folders add to one total and the counter
// must outlive them.
class SeedFolder {
 public:
  SeedFolder(const fs::path& root, const char* name, std::uint64_t& counter) : dir_(root / name), counter_(counter) {
    fs::create_directories(dir_);
  }
  // Replaces a file of the same name. A stream in a failed state throws before the counter moves,
  // so that file is not counted.
  void write(const std::string& name, std::span<const std::uint8_t> bytes) {
    const fs::path file = dir_ / (name + ".bin");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      throw std::runtime_error("cannot write " + file.string());
    }
    ++counter_;
  }

 private:
  fs::path dir_;
  std::uint64_t& counter_;
};

/// A small acquisition of the given options with every kind of block present.
Options seedOptions(const Options& given) {
  Options o = given;
  // With 2 MS/MS slots per cycle this makes 8 cycles, so both levels are planned. Options not set
  // here, such as the seed and the polarity, stay as the caller gave them.
  o.spectra = 24;
  o.msmsPerCycle = 2;
  o.spectraKind = SpectraKind::Both;
  o.profileEvery = 1;
  o.bins = 20000;
  o.resolvingPower = 5000.0;
  o.features = 10;
  o.denseFeatures = 0;
  o.noisePeaks = 20.0;
  // Clears the damage switches, so the seeds come from an undamaged plan and no switch can make
  // the planning throw.
  o.damage = {};
  o.threads = 1;
  // Throughout also means no separate calibration segment, so all 24 slots belong to the main
  // part.
  o.calibrants = CalibrantMode::Throughout;
  // Profiles need a codec that can take their value type; any other pair is replaced as a whole by
  // Vlc with UInt32.
  if (o.codec == Codec::None || !codecHandles(o.codec, o.profileValues)) {
    o.codec = Codec::Vlc;
    o.profileValues = ValueType::UInt32;
  }
  return o;
}

// Writes 28 files: 4 fixed arrays in 3 codecs make 12, and 4 profiles in 3 codecs, with zlib at
// two levels, make 16.
void writeCodecSeeds(const detail::Plan& plan, const fs::path& root, std::uint64_t& counter) {
  SeedFolder vlc(root, "vlc", counter), vli2(root, "vli2", counter), zlib(root, "zlib", counter);
  // Covers no values, one value, small steps up and down, and the lowest 32-bit number. That one
  // is written as a subtraction because 2147483648 does not fit an int.
  const std::vector<std::int32_t> examples[] = {{}, {7}, {100, 103, 95}, {0, -2147483647 - 1, 5}};
  int n = 0;
  for (const auto& values : examples) {
    Bytes a, b, c;
    encodeVlc(std::span<const std::int32_t>(values), a);
    encodeVli2(std::span<const std::int32_t>(values), b);
    // The zlib encoder takes bytes, so the same integers are viewed as raw memory: 3 values become
    // 12 bytes.
    const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * 4);
    encodeZlib(raw, kFormatZlibLevel, c);
    vlc.write("example-" + std::to_string(n), a);
    vli2.write("example-" + std::to_string(n), b);
    zlib.write("example-" + std::to_string(n), c);
    ++n;
  }
  // Profiles of the planned acquisition, compressed with each codec.
  detail::SpectrumBuilder builder(plan);
  detail::BuiltSpectrum built;
  std::vector<std::uint8_t> raw;
  // The first four spectra are enough. built and raw are reused from one pass to the next, while
  // the encoded buffers start empty each time.
  for (std::size_t i = 0; i < plan.spectra.size() && i < 4; ++i) {
    builder.build(plan.spectra[i], built);
    detail::profileBytes(built.profile, ValueType::UInt32, raw);
    Bytes a, b, c, d;
    encodeArray(Codec::Vlc, ValueType::UInt32, raw, 0, a);
    encodeArray(Codec::Vli2, ValueType::UInt32, raw, 0, b);
    encodeArray(Codec::Zlib, ValueType::UInt32, raw, kFormatZlibLevel, c);
    encodeArray(Codec::Zlib, ValueType::UInt32, raw, 6, d);
    const std::string name = "profile-" + std::to_string(plan.spectra[i].id);
    vlc.write(name, a);
    vli2.write(name, b);
    zlib.write(name, c);
    zlib.write(name + "-level6", d);
  }
}

// One set of constants is changed step by step, so a blob depends on the assignments above it.
// Moving a write or leaving out a reset changes the contents under an unchanged name.
void writeBlobSeeds(const detail::Plan& plan, const fs::path& root, std::uint64_t& counter) {
  SeedFolder blobs(root, "calibration-blobs", counter);
  TofBlobConstants k;
  k.timeDelay = 12.5;
  k.timeBase = 0.1;
  k.c0 = 200.0;
  k.c1 = 312.5;
  k.c2 = 0.001;
  blobs.write("tof1", tofBlob(k));
  blobs.write("tof1-reference", tofReferenceBlob(k, {0, 1, 0, 0}));
  k.temperature = TemperatureCompensation{{25.1}, {20.0}, 1};
  blobs.write("tof1-one-temperature", tofBlob(k));
  blobs.write("tof1-one-temperature-reference", tofReferenceBlob(k, {1, 1, 0, 0}));
  k.temperature = TemperatureCompensation{{25.1, 30.2, 31.0}, {20.0, -6.0, 1.0}, 3};
  blobs.write("tof1-three-temperatures", tofBlob(k));
  blobs.write("tof1-three-temperatures-reference", tofReferenceBlob(k, {0, 1, 1, 2}));
  k.generation = 2;
  k.c2 = 0.0;
  // Without this reset the plain tof2 blobs would still carry the three temperatures set above.
  k.temperature.reset();
  blobs.write("tof2", tofBlob(k));
  blobs.write("tof2-reference", tofReferenceBlob(k, {0, 1, 0, 0}));
  k.temperature = TemperatureCompensation{{25.1, 30.2}, {20.0, -6.0}, 3};
  blobs.write("tof2-temperatures", tofBlob(k));
  blobs.write("tof2-temperatures-reference", tofReferenceBlob(k, {0, 1, 0, 0}));
  FtmsCalibration f;
  f.frequencyLow = 5.0e4;
  f.frequencyWidth = 1.0e6;
  f.size = 100000;
  blobs.write("ftms-mode0", ftmsBlob(f.blobConstants()));
  f.calibrationMode = 4;
  blobs.write("ftms-mode4", ftmsBlob(f.blobConstants()));
  blobs.write("empty", {});
  // Needs at least one spectrum, which holds because MS1 slots are not dropped from the plan.
  const detail::SpectrumPlan& s = plan.spectra.front();
  blobs.write("acquisition-spectrum", plan.storedAxis.spectrumBlob(s.t1, s.t2));
  int n = 0;
  for (const Bytes& b : detail::referenceCalibrationBlobs(plan)) {
    blobs.write("acquisition-reference-" + std::to_string(n++), b);
  }
}

void writeTableSeeds(const detail::Plan& plan, const fs::path& root, std::uint64_t& counter) {
  SeedFolder tables(root, "variable-tables", counter);
  tables.write("descriptions", variableDescriptionBlock(plan.declarations));
  tables.write("descriptions-empty", variableDescriptionBlock({}));
  int n = 0;
  for (const Bytes& b : detail::segmentPool(plan, 1)) {
    tables.write("segment-" + std::to_string(n++), b);
  }
  // Restarts the numbering, as the MS/MS tables have their own name prefix.
  n = 0;
  for (const detail::SpectrumPlan& s : plan.spectra) {
    // Only the first MS/MS spectrum is used. If no slot found a precursor, these files are simply
    // not written.
    if (s.msLevel != 0) {
      for (const Bytes& b : detail::spectrumPool(plan, s)) {
        tables.write("msms-spectrum-" + std::to_string(n++), b);
      }
      break;
    }
  }
  // Smallest and odd shapes: a table without entries, an empty text, empty texts around a filled
  // one, and a key without values.
  tables.write("value-empty", valueTable({}));
  tables.write("string-empty-text", stringTable({{1, ""}}));
  tables.write("typed-string-empty-texts", typedStringTable({{2, {"", "a", ""}}}, TableKey{1, 1, 0, 0}));
  tables.write("typed-int-no-values", typedIntTable({{3, {}}}));
}

// Fixed blocks come first, then those of one MS1 and one MS/MS spectrum, then an empty line block
// and a small raw scan.
void writeBlockSeeds(const detail::Plan& plan, const fs::path& root, std::uint64_t& counter) {
  SeedFolder blocks(root, "blocks", counter);
  const Options& o = plan.options;
  blocks.write("analysis-header", detail::mainFileHead(plan).bytes);
  blocks.write("analysis-description", analysisDescriptionBlock(detail::analysisDescription(o)));
  for (Codec c : {Codec::Vlc, Codec::Vli2, Codec::Zlib, Codec::None}) {
    blocks.write("compression-info-" + toString(c), compressionInfoBlock(c));
  }
  blocks.write("instrument-info", instrumentInfoBlock(detail::kSerialFirst, detail::kSerialSecond, detail::kSerialThird, 2));
  blocks.write("segment-condition", segmentConditionBlock(1, detail::segmentPool(plan, 1)));
  blocks.write("msms-parameters", msmsParameterBlock(std::vector<float>{523.25f}));
  detail::SpectrumBuilder builder(plan);
  detail::BuiltSpectrum built;
  Bytes line, scan;
  std::vector<std::uint8_t> raw;
  bool ms1 = false, msms = false;
  for (const detail::SpectrumPlan& s : plan.spectra) {
    const bool isMs1 = s.msLevel == 0;
    // Skips a spectrum whose level is already covered, so a file name is written once per level.
    if ((isMs1 && ms1) || (!isMs1 && msms)) {
      continue;
    }
    (isMs1 ? ms1 : msms) = true;
    const std::string kind = isMs1 ? "ms1" : "msms";
    blocks.write("spectrum-condition-" + kind, spectrumConditionBlock(s.segment, s.id, detail::spectrumPool(plan, s)));
    builder.build(s, built);
    // Only the scan block is kept from this call; the line block is built again below in each of
    // the three layouts.
    detail::encodeSpectrumBlocks(plan, s, built, line, scan, raw);
    blocks.write("scan-" + kind + "-" + toString(o.codec), scan);
    for (LineLayout layout : {LineLayout::Float32, LineLayout::Float64, LineLayout::Float64Positions}) {
      // A new buffer for each layout, since the block is appended to what the buffer already
      // holds.
      Bytes b;
      LineArrays a;
      a.positions = built.position;
      a.intensities = built.intensity;
      a.widths = built.width;
      a.areas = built.area;
      a.snr = built.snr;
      appendLineSpectrumBlock(b, layout, a);
      blocks.write("line-" + kind + "-layout" + std::to_string(static_cast<int>(layout)), b);
    }
    QuickInfo q;
    q.ticks = s.ticks;
    q.spectrumNumber = s.id;
    q.polarity = s.polarity;
    q.acquisitionMode = s.acquisitionMode;
    q.msLevel = s.msLevel;
    q.scanMode = s.scanMode;
    // MS1 spectra have precursor -1 and so get no parent mass; an MS/MS spectrum gets exactly one.
    if (s.precursor >= 0) {
      q.parentMasses.push_back(static_cast<float>(plan.truth.precursors[static_cast<std::size_t>(s.precursor)].storedIsolationMz));
    }
    q.calibrationBlob = plan.storedAxis.spectrumBlob(s.t1, s.t2);
    blocks.write("quick-info-" + kind, quickInfoContainer(q));
  }
  Bytes emptyLine;
  appendLineSpectrumBlock(emptyLine, LineLayout::Float64Positions, {});
  blocks.write("line-empty", emptyLine);
  Bytes rawScan;
  // The last two numbers passed below match this array: 17 is its largest value and 25 its sum, 0
  // + 5 + 17 + 3. Change them together.
  const std::uint32_t values[] = {0, 5, 17, 3};
  appendProfileBlock(rawScan, Codec::None, ValueType::UInt32,
                     std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(values), sizeof values), 0, 0.0f,
                     17.0f, 25.0f);
  blocks.write("scan-raw", rawScan);
  blocks.write("index-entry", indexEntry(restype::kSpectrumCondition, 0, 1234));
  blocks.write("end", plainBlock(restype::kEnd));
}

}  // namespace

// Returns the number of files written. An exception from planning comes before any file exists;
// one from a write leaves the earlier files in place.
std::uint64_t writeSeeds(const Options& options, const fs::path& directory) {
  const detail::Plan plan = detail::makePlan(seedOptions(options));
  std::uint64_t counter = 0;
  writeCodecSeeds(plan, directory, counter);
  writeBlobSeeds(plan, directory, counter);
  writeTableSeeds(plan, directory, counter);
  writeBlockSeeds(plan, directory, counter);
  return counter;
}

}  // namespace qdxsynth
