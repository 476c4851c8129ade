/*
 * Turns a planned acquisition into the main, extra and index files. They are written in that
 * order, because the index and the quick-info records need the offsets and intensities that the
 * main pass leaves in the placement records. Worker threads build and encode the spectra into
 * slots, while a single in-order consumer writes the blocks and fills the truth. Damage is applied
 * where it can take effect: on built lines before encoding, on block bytes before writing, on
 * index entries before they go out, and by cutting the closed files. Each damage also leaves a
 * truth row that describes it.
 */
#include "acquisition_writer.hpp"

#include "condition_pools.hpp"
#include "file_sink.hpp"
#include "head_blocks.hpp"
#include "spectrum_builder.hpp"

#include <qdxsynth/byte_writer.hpp>
#include <qdxsynth/spectrum_blocks.hpp>

#include <synthcommon/ordered_pipeline.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace qdxsynth::detail {
namespace {

// Goes over the u16 at offset 6 of a condition or line block. The truth texts spell the value out,
// so both have to change together.
constexpr std::uint16_t kDamagedVersion = 0xBFA1;

// One spectrum on its way from a worker to the consumer. Slots are reused for later spectra, so
// the encoding step has to clear or overwrite whatever a previous spectrum left behind.
struct Slot {
  BuiltSpectrum built;
  Bytes line;
  Bytes scan;
  // Profile values in their storage type, the input of the codec; not written to a file from here.
  std::vector<std::uint8_t> raw;
};

// Each worker owns a builder, so parallel builds do not share one.
struct Worker {
  explicit Worker(const Plan& plan) : builder(plan) {}
  SpectrumBuilder builder;
};

/// Where each spectrum's blocks and records went.
struct Placement {
  // Offsets are positions in the main file; line and scan stay 0 for a spectrum without such a
  // block.
  std::uint64_t condition = 0;
  std::uint64_t line = 0;
  std::uint64_t lineSize = 0;
  std::uint64_t scan = 0;
  std::uint64_t scanSize = 0;
  // Kept here because the slot that held them has been reused by the time the extra file is
  // written.
  float maxIntensity = 0.0f;
  float tic = 0.0f;
};

/// Start of the first sub-block of a given type in a condition block's pool.
std::size_t poolBlock(const Bytes& block, std::size_t poolStart, std::uint16_t type) {
  // Walks the sub-blocks by their size field and returns an offset from the start of the whole
  // block, not of the pool. A size below 8 cannot cover the sub-block's own header and would stall
  // the walk at 0, so it ends the search and the function throws.
  std::size_t p = poolStart;
  while (p + 8 <= block.size()) {
    if (readU16(block, p + 4) == type) {
      return p;
    }
    const std::uint32_t size = readU32(block, p);
    if (size < 8) {
      break;
    }
    p += size;
  }
  throw std::logic_error("condition pool without the table a damage switch needs");
}

// Patches fields without changing the block's length, so the blocks after it still lie where their
// offsets say. The order matters: the entry damage walks the pool by its size fields, and must do
// so before the first of them is set to zero.
void damageCondition(const DamageOptions& d, Bytes& block, std::vector<synthcommon::DamageTruth>& damage,
                     std::uint32_t spectrum) {
  ByteWriter w(block);
  if (d.entryShortSize) {
    // The pool starts at offset 40 of the condition block. The u32 at offset 8 of the table is the
    // distance from the table's start to its first entry, whose leading u16 is the entry size.
    const std::size_t table = poolBlock(block, 40, restype::kTypedIntTable);
    const std::size_t entry = table + readU32(block, table + 8);
    w.patchU16(entry, 4);
    damage.push_back({"entry-short-size", spectrum, "an entry of the condition's integer-array table has size 4"});
  }
  if (d.poolZeroBlockSize) {
    w.patchU32(40, 0);
    damage.push_back({"pool-zero-size", spectrum, "the first table of the condition's pool has size 0"});
  }
  if (d.wrongVersion) {
    w.patchU16(6, kDamagedVersion);
    damage.push_back({"version", spectrum, "the spectrum condition block carries version 0xBFA1"});
  }
  if (d.shortBlockSize) {
    w.patchU32(0, 20);
    damage.push_back({"short-size", spectrum, "the spectrum condition block has size 20, below its fixed part"});
  }
  if (d.zeroBlockSize) {
    w.patchU32(0, 0);
    damage.push_back({"zero-size", spectrum, "the spectrum condition block has size 0"});
  }
}

void damageScan(const Plan& plan, Bytes& scan, std::vector<synthcommon::DamageTruth>& damage, std::uint32_t spectrum) {
  const DamageOptions& d = plan.options.damage;
  if (d.codecCountExceedsData) {
    // The codec's array opens with a marker and an element count of 4 bytes each, so the count
    // sits at 44 + 4 = 48. The byte count in the scan header is left alone and still matches the
    // data.
    const std::size_t countAt = kScanBlockHeaderSize + 4;
    ByteWriter(scan).patchU32(countAt, readU32(scan, countAt) + 5);
    damage.push_back({"codec-count", spectrum, "the profile array's element count is 5 above its data"});
  }
  if (d.zlibCutShort) {
    // The block is built anew around the shortened stream, so its header agrees with the kept
    // bytes and only the zlib stream itself is incomplete. With 300 data bytes, 200 are kept; the
    // lower bound of 2 keeps the stream's two-byte header.
    const std::size_t data = scan.size() - kScanBlockHeaderSize;
    const std::size_t kept = std::max<std::size_t>(2, data * 2 / 3);
    ScanBlockFields f;
    f.rawType = scan[20];
    f.compressedType = scan[22];
    f.count = static_cast<std::uint32_t>(kept);
    f.minIntensity = readF32(scan, 32);
    f.maxIntensity = readF32(scan, 36);
    f.tic = readF32(scan, 40);
    // Copied before the block is cleared, since the stream lies inside it.
    const Bytes stream(scan.begin() + kScanBlockHeaderSize, scan.begin() + static_cast<std::ptrdiff_t>(kScanBlockHeaderSize + kept));
    scan.clear();
    appendScanSpectrumBlock(scan, f, stream);
    damage.push_back({"zlib-short", spectrum,
                      "the profile's zlib stream keeps " + std::to_string(kept) + " of " + std::to_string(data) + " bytes"});
  }
}

/// The spectrum's time-of-flight calibration blob with one field replaced.
std::vector<std::uint8_t> damagedCalibrationBlob(const Plan& plan, const SpectrumPlan& s, const CalibrationFieldDamage& damage,
                                                 std::vector<synthcommon::DamageTruth>& truth) {
  // Starts from the constants for the spectrum's own temperatures and drift, so every field but
  // the chosen one keeps its value.
  TofBlobConstants k = plan.storedAxis.tofConstants(s.t1, s.t2, false, s.drift);
  const char* name = "c1";
  switch (damage.field) {
    case CalibrationFieldDamage::Field::C1: k.c1 = damage.value; break;
    case CalibrationFieldDamage::Field::TimeBase: k.timeBase = damage.value, name = "time base"; break;
    case CalibrationFieldDamage::Field::TimeDelay: k.timeDelay = damage.value, name = "time delay"; break;
  }
  // One truth row for the damaged spectrum, one for the first spectrum when every blob is damaged.
  if (s.id == plan.damageSpectrum || (damage.everySpectrum && s.id == plan.spectra.front().id)) {
    // A stream prints six significant digits; std::to_string would turn a value such as 2e-9 into
    // 0.000000.
    std::ostringstream text;
    text << (damage.everySpectrum ? "every spectrum's" : "the") << " stored calibration's " << name << " is "
         << damage.value;
    truth.push_back({"calibration-field", s.id, text.str()});
  }
  return tofBlob(k);
}

/// The index damage of the damaged spectrum k: entries holds every container of the spectra in
/// file order, conditionEntry and lineEntry the position of each spectrum's condition and line
/// entry (moved along with a swap); `duplicated` becomes the entry written twice.
void damageIndexEntries(const Plan& plan, const std::vector<Placement>& placed, std::vector<std::size_t>& conditionEntry,
                        const std::vector<std::size_t>& lineEntry, std::vector<Bytes>& entries, std::size_t& duplicated,
                        std::vector<synthcommon::DamageTruth>& damage) {
  const DamageOptions& d = plan.options.damage;
  const std::uint32_t k = plan.damageSpectrum;
  // Ids run from 1 in plan order, so spectrum k is element k - 1 of the spectra, the placements
  // and both entry tables. The caller skips this function for k = 0, where the subtraction would
  // wrap around.
  const std::size_t i = k - 1;
  // Rejects a damage the chosen spectrum cannot carry. The main and extra files are already
  // complete at this point and stay on disk when it throws.
  const auto need = [&](const char* what, bool given, const char* missing) {
    if (!given) throw std::invalid_argument(std::string("damage ") + what + ": spectrum " + std::to_string(k) + " " + missing);
  };
  if (d.indexSwappedConditions) {
    need("idx-swapped-conditions", i + 1 < plan.spectra.size(), "is the last one");
    std::swap(entries[conditionEntry[i]], entries[conditionEntry[i + 1]]);
    // The positions follow the swap, because the damages below and the later offset lookup find a
    // spectrum's entry through them. If the entries were at 5 and 8, spectrum k is found at 8 from
    // here on.
    std::swap(conditionEntry[i], conditionEntry[i + 1]);
    damage.push_back({"idx-swapped-conditions", k,
                      "the index containers of the conditions of spectra " + std::to_string(k) + " and " +
                          std::to_string(k + 1) + " are swapped"});
  }
  if (d.indexSwappedLines) {
    // Skips spectra without a line block, which have no line entry to swap with.
    std::size_t j = i + 1;
    while (j < plan.spectra.size() && !plan.spectra[j].line) ++j;
    need("idx-swapped-lines", plan.spectra[i].line && j < plan.spectra.size(), "has no line spectrum after it");
    std::swap(entries[lineEntry[i]], entries[lineEntry[j]]);
    damage.push_back({"idx-swapped-lines", k,
                      "the index containers of the line spectra of spectra " + std::to_string(k) + " and " +
                          std::to_string(j + 1) + " are swapped"});
  }
  if (d.indexDuplicateCondition) {
    // Only the position is noted; the writing loop repeats the entry, so no other position in the
    // list shifts.
    duplicated = conditionEntry[i];
    damage.push_back({"idx-duplicate-condition", k, "the index container of its condition is written twice"});
  }
  if (d.indexConditionOffset) {
    need("idx-condition-offset", i + 1 < plan.spectra.size(), "is the last one");
    // The entry keeps the zero-based number of spectrum k and takes only the block offset from its
    // successor.
    entries[conditionEntry[i]] = indexEntry(restype::kSpectrumCondition, k - 1, placed[i + 1].condition);
    damage.push_back({"idx-condition-offset", k,
                      "its condition entry points to the condition block of spectrum " + std::to_string(k + 1)});
  }
}

// Used only after all three files are closed, so no later write can put the removed bytes back.
void cut(const std::filesystem::path& file, std::uint64_t size) { std::filesystem::resize_file(file, size); }

}  // namespace

// Replaces the content of the output with the profile in its storage type, in the byte order of
// the host.
void profileBytes(const std::vector<double>& profile, ValueType type, std::vector<std::uint8_t>& out) {
  out.resize(profile.size() * elementSize(type));
  std::uint8_t* p = out.data();
  for (double v : profile) {
    switch (type) {
      case ValueType::UInt32: {
        // Clamping comes first because converting an out-of-range double to an integer is
        // undefined. The cast then drops the fraction: -3.0 gives 0, 2.9 gives 2 and 5e9 gives
        // 4294967295.
        const auto x = static_cast<std::uint32_t>(std::clamp(v, 0.0, 4294967295.0));
        std::memcpy(p, &x, 4);
        break;
      }
      case ValueType::Int32:
      case ValueType::Int64: {
        // Same rule with the signed 32-bit range: 3e9 becomes 2147483647, and -2.9 becomes -2.
        const auto x = static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
        std::memcpy(p, &x, 4);
        break;
      }
      case ValueType::Float32: {
        const auto x = static_cast<float>(v);
        std::memcpy(p, &x, 4);
        break;
      }
      case ValueType::Float64: std::memcpy(p, &v, 8); break;
    }
    p += elementSize(type);
  }
}

// Runs on the worker threads, so it reads the plan and writes only to the buffers it is given.
// Both blocks are cleared first, which leaves an absent block empty instead of holding the
// previous spectrum's bytes.
void encodeSpectrumBlocks(const Plan& plan, const SpectrumPlan& s, const BuiltSpectrum& b, Bytes& line, Bytes& scan,
                          std::vector<std::uint8_t>& raw) {
  const Options& o = plan.options;
  line.clear();
  scan.clear();
  if (s.line) {
    LineArrays a;
    // The fields are views into the built spectrum, not copies. Widths, areas and signal-to-noise
    // values that are not assigned stay empty, which makes them absent from the block.
    a.positions = b.position;
    a.intensities = b.intensity;
    if (o.lineWidths) {
      a.widths = b.width;
    }
    if (o.lineExtras) {
      a.areas = b.area;
      a.snr = b.snr;
    }
    // Taken from the ends of the array as it stands, without sorting. When the first two lines
    // have been swapped as damage, the first position is therefore that of the original second
    // line.
    a.firstPosition = b.position.empty() ? -1.0f : static_cast<float>(b.position.front());
    a.lastPosition = b.position.empty() ? -1.0f : static_cast<float>(b.position.back());
    a.minIntensity = b.intensity.empty() ? -1.0f : static_cast<float>(*std::min_element(b.intensity.begin(), b.intensity.end()));
    a.maxIntensity = static_cast<float>(b.maxIntensity);
    a.tic = static_cast<float>(b.tic);
    a.noise = o.noiseIntensityMean;
    appendLineSpectrumBlock(line, o.lineLayout, a);
  }
  if (s.profile) {
    profileBytes(b.profile, o.profileValues, raw);
    // Starting at 0 means the minimum is never above 0: values 3, 7, 5 give low 0, high 7 and sum
    // 15. An empty profile gives three zeros.
    double low = 0.0, high = 0.0, sum = 0.0;
    for (double v : b.profile) {
      low = std::min(low, v);
      high = std::max(high, v);
      sum += v;
    }
    appendProfileBlock(scan, o.codec, o.profileValues, raw, o.zlibLevel, static_cast<float>(low),
                       static_cast<float>(high), static_cast<float>(sum));
  }
}

// Expects a truth that already holds the plan's features and precursors: observed intensities are
// added to the features by index, and the parent masses of the extra file are read from the
// precursors.
void writeAcquisition(const Plan& plan, const std::filesystem::path& directory, unsigned threads,
                      synthcommon::Truth& truth, Statistics& statistics) {
  const Options& o = plan.options;
  const DamageOptions& d = o.damage;
  const auto start = std::chrono::steady_clock::now();
  const std::filesystem::path mainPath = directory / kMainFileName;
  const std::filesystem::path indexPath = directory / kIndexFileName;
  const std::filesystem::path extraPath = directory / kExtraFileName;
  std::vector<Placement> placed(plan.spectra.size());
  std::vector<std::uint64_t> segmentOffsets;
  // Sized up front so that the consumer can fill each row by spectrum index.
  truth.frames.assign(plan.spectra.size(), {});

  FileSink main(mainPath);
  const Head head = mainFileHead(plan);
  main.write(head.bytes);

  // Conditions: each segment condition followed by the conditions of its spectra.
  std::size_t next = 0;
  // Relies on the spectra of a segment being adjacent. A segment condition is written at each
  // change of segment number, and the index pass below applies the same test, so the offsets
  // collected here are used up in the same order.
  while (next < plan.spectra.size()) {
    const std::uint32_t segment = plan.spectra[next].segment;
    segmentOffsets.push_back(main.offset());
    main.write(segmentConditionBlock(segment, segmentPool(plan, segment)));
    for (; next < plan.spectra.size() && plan.spectra[next].segment == segment; ++next) {
      const SpectrumPlan& s = plan.spectra[next];
      Bytes block = spectrumConditionBlock(segment, s.id, spectrumPool(plan, s));
      if (s.id == plan.damageSpectrum) {
        damageCondition(d, block, truth.damage, s.id);
      }
      // Taken right before the write, so it is the start of the block; the index entry points
      // here.
      placed[next].condition = main.offset();
      main.write(block);
    }
  }
  main.write(plainBlock(restype::kDataStart, 8));

  std::vector<Worker> workers;
  // A thread count of 0 still gets one worker.
  for (unsigned t = 0; t < std::max(1u, threads); ++t) {
    workers.emplace_back(plan);
  }
  // Items are consumed in order, so one slow spectrum (a profile) holds back every later one; the
  // window reaches past the next profile so that profiles are built side by side.
  const std::size_t window = o.hasProfile() ? std::min<std::size_t>(4 * threads + 2 * o.profileEvery, 1024) : 4 * threads;
  // One thread needs a single slot, since each spectrum is consumed before the next is built. With
  // 8 threads and a profile every 100 spectra the window is 4 * 8 + 2 * 100 = 232 slots, and 1024
  // is the ceiling.
  std::vector<Slot> slots(threads > 1 ? window : 1);
  // The first function may run on several threads at once and touches only its own worker and
  // slot. Everything shared, such as the main file, the truth and the statistics, is left to the
  // second one, which receives the spectra in order.
  synthcommon::runOrdered<Worker, Slot>(
      plan.spectra.size(), workers, slots,
      [&plan](Worker& w, std::size_t i, Slot& slot) {
        w.builder.build(plan.spectra[i], slot.built);
        if (plan.spectra[i].id == plan.damageSpectrum && plan.options.damage.disorderedLines &&
            slot.built.position.size() >= 2) {
          // Has to happen before encoding, because the block is made from these arrays. Only the
          // positions change places; intensities and the other arrays stay where they are.
          std::swap(slot.built.position[0], slot.built.position[1]);
        }
        if (plan.spectra[i].id == plan.damageSpectrum && plan.options.damage.lineIntensity) {
          // The maximum and the total intensity were computed during the build and keep their
          // values, while the block's minimum is taken from the replaced intensities.
          std::fill(slot.built.intensity.begin(), slot.built.intensity.end(), *plan.options.damage.lineIntensity);
        }
        encodeSpectrumBlocks(plan, plan.spectra[i], slot.built, slot.line, slot.scan, slot.raw);
      },
      [&](std::size_t i, Slot& slot) {
        const SpectrumPlan& s = plan.spectra[i];
        Placement& p = placed[i];
        // Ids start at 1, so a damage spectrum of 0 matches none.
        const bool damaged = s.id == plan.damageSpectrum;
        if (s.line) {
          if (damaged && d.wrongLineVersion) {
            ByteWriter(slot.line).patchU16(6, kDamagedVersion);
            truth.damage.push_back({"line-version", s.id, "the line spectrum block carries version 0xBFA1"});
          }
          if (damaged && d.disorderedLines) {
            // The worker silently leaves such a spectrum unswapped, so the error is raised here,
            // before a truth row claims the damage.
            if (slot.built.position.size() < 2) {
              throw std::invalid_argument("damage disordered-lines: spectrum " + std::to_string(s.id) +
                                          " has fewer than two lines");
            }
            truth.damage.push_back({"disordered-lines", s.id, "the line spectrum block holds its first two lines swapped"});
          }
          if (damaged && d.lineIntensity) {
            truth.damage.push_back({"line-intensity", s.id, "every line intensity is " + std::to_string(*d.lineIntensity)});
          }
          if (damaged && d.msmsLineLayout) {
            // Offset 20 of the line block holds the layout and offset 24 the line count. Layouts
            // run from 1 to 3, so 9 names none of them.
            ByteWriter(slot.line).patchU32(20, 9);
            truth.damage.push_back({"msms-line-layout", s.id, "the MS/MS line spectrum block names layout 9"});
          }
          if (damaged && d.lineCountLow) {
            // The claimed count must be lower than the real one, so the spectrum needs at least
            // eight lines.
            if (slot.built.position.size() <= 7) {
              throw std::invalid_argument("damage line-count-low: spectrum " + std::to_string(s.id) +
                                          " has no more than seven lines");
            }
            ByteWriter(slot.line).patchU32(24, 7);
            truth.damage.push_back({"line-count-low", s.id,
                                    "the line spectrum block claims 7 of its " +
                                        std::to_string(slot.built.position.size()) + " lines"});
          }
          if (damaged && d.msmsLineCount) {
            ByteWriter(slot.line).patchU32(24, 1u << 28);
            truth.damage.push_back({"msms-line-count", s.id, "the MS/MS line spectrum block claims 2^28 lines"});
          }
          // The patches above do not change the block's length, so the size covers all the bytes
          // of the encoded block.
          p.line = main.offset();
          p.lineSize = slot.line.size();
          main.write(slot.line);
        }
        if (s.profile) {
          if (damaged) {
            // May shorten the block, and therefore comes before its size is recorded and before
            // the next offset is taken.
            damageScan(plan, slot.scan, truth.damage, s.id);
          }
          p.scan = main.offset();
          p.scanSize = slot.scan.size();
          main.write(slot.scan);
          ++statistics.profileBlocks;
        }
        const BuiltSpectrum& b = slot.built;
        p.maxIntensity = static_cast<float>(b.maxIntensity);
        p.tic = static_cast<float>(b.tic);
        synthcommon::FrameTruth& f = truth.frames[i];
        f.id = s.id;
        f.time = s.rt;
        f.msmsType = s.msLevel == 0 ? 0 : 2;
        f.segment = s.segment;
        f.t1 = s.t1;
        f.t2 = s.t2;
        f.temperatureFactor = s.g;
        // Holds the main-file offset of the line block, else of the scan block, else -1. The block
        // size below follows the same preference and is 0 without either block.
        f.timsId = s.line ? static_cast<std::int64_t>(p.line) : s.profile ? static_cast<std::int64_t>(p.scan) : -1;
        f.blockSize = s.line ? p.lineSize : p.scanSize;
        f.numPeaks = b.position.size();
        f.summedIntensity = static_cast<std::uint64_t>(std::llround(b.tic));
        f.maxIntensity = static_cast<std::uint64_t>(std::llround(b.maxIntensity));
        f.noiseIntensity = b.tally.noise;
        f.featureIntensity = b.tally.features;
        f.fragmentIntensity = b.tally.fragments;
        f.calibrantIntensity = b.tally.calibrants;
        // Sums over all spectra that contain the feature; no lock is needed because only the
        // consumer adds to it.
        for (const auto& [feature, count] : b.perFeature) {
          truth.features[feature].observedIntensity += count;
        }
        for (const auto& [feature, count] : b.ownLines) {
          truth.features[feature].ownLineIntensity += count;
        }
        statistics.linePeaks += b.position.size();
        // Swapping with an empty temporary releases the storage, which clearing would keep. With
        // one thread the only slot keeps its buffers for the next profile.
        if (s.profile && threads > 1) {
          // Few slots hold a profile at a time; give its memory back.
          std::vector<double>().swap(slot.built.profile);
          std::vector<std::uint8_t>().swap(slot.raw);
          Bytes().swap(slot.scan);
        }
      });
  main.write(plainBlock(restype::kEnd));
  // The full size, taken before any truncation damage cuts the file; the other two sizes are
  // counted the same way.
  statistics.mainBytes = main.offset();
  main.close();

  // Extra file: one quick-info record per spectrum.
  std::vector<std::uint64_t> extraOffsets(plan.spectra.size());
  FileSink extra(extraPath);
  extra.write(plainBlock(restype::kSkipped, 8));
  extra.write(plainBlock(restype::kExtraSkipped, 8));
  extra.write(plainBlock(restype::kExtraStart));
  for (std::size_t i = 0; i < plan.spectra.size(); ++i) {
    const SpectrumPlan& s = plan.spectra[i];
    QuickInfo q;
    q.ticks = s.ticks;
    q.spectrumNumber = s.id;
    // The acquired m/z limits become indices through the stored calibration, not the true one,
    // with the spectrum's own temperature factor.
    q.firstPosition = static_cast<float>(plan.storedAxis.massToIndex(s.acquiredLowMz, s.g));
    q.lastPosition = static_cast<float>(plan.storedAxis.massToIndex(s.acquiredHighMz, s.g));
    q.maxIntensity = placed[i].maxIntensity;
    q.tic = placed[i].tic;
    q.polarity = s.polarity;
    q.acquisitionMode = s.acquisitionMode;
    q.msLevel = s.msLevel;
    q.scanMode = s.scanMode;
    // The precursor is a zero-based index here and negative when there is none.
    if (s.precursor >= 0) {
      q.parentMasses.push_back(static_cast<float>(truth.precursors[static_cast<std::size_t>(s.precursor)].storedIsolationMz));
    }
    q.calibrationBlob = plan.storedAxis.spectrumBlob(s.t1, s.t2, s.drift);
    const bool damaged = s.id == plan.damageSpectrum;
    if (d.calibrationField && (damaged || d.calibrationField->everySpectrum)) {
      q.calibrationBlob = damagedCalibrationBlob(plan, s, *d.calibrationField, truth.damage);
    }
    if (damaged && d.rtBackwards) {
      // Ticks are unsigned, so a spectrum at 50000 ticks goes to 0 instead of wrapping to a huge
      // time.
      q.ticks = s.ticks >= 180000 ? s.ticks - 180000 : 0;  // 18 s at the 100 us time base
      truth.damage.push_back({"rt-backwards", s.id, "the quick-info retention time lies 18 s before the stored one"});
    }
    extraOffsets[i] = extra.offset();
    Bytes container = quickInfoContainer(q);
    if (damaged && d.extraEmptyContainer) {
      // Only the contained size at offset 8 changes; the record's bytes are still written, so the
      // containers after it stay in place.
      ByteWriter(container).patchU32(8, 24);
      truth.damage.push_back({"xtr-empty-container", s.id, "the quick-info container holds nothing (contained size 24)"});
    }
    extra.write(container);
  }
  extra.write(plainBlock(restype::kEnd));
  statistics.extraBytes = extra.offset();
  extra.close();

  // Index file: ignored head entries, then every segment with its spectra and their blocks.
  std::vector<std::uint64_t> indexOffsets(plan.spectra.size());
  FileSink index(indexPath);
  index.write(plainBlock(restype::kSkipped, 8));
  index.write(plainBlock(restype::kIndexSkipped, 8));
  index.write(plainBlock(restype::kIndexStart));
  // Offset 0 is the start of the main file, where the analysis header lies.
  index.write(indexEntry(restype::kAnalysisHeader, 0, 0));
  // A negative offset means that the head has no instrument block, and then no entry is made for
  // it.
  if (head.instrumentInfoOffset >= 0) {
    index.write(indexEntry(restype::kInstrumentInfo, 0, static_cast<std::uint64_t>(head.instrumentInfoOffset)));
  }
  // The entries of the spectra are made first, so that the index damage can move them.
  std::vector<Bytes> entries;
  // Marks a missing position: a spectrum without a line entry, an entry that is no spectrum's
  // condition, or no duplicate at all.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> conditionEntry(plan.spectra.size(), kNone);
  std::vector<std::size_t> lineEntry(plan.spectra.size(), kNone);
  std::size_t segmentIndex = 0;
  for (std::size_t i = 0; i < plan.spectra.size(); ++i) {
    const SpectrumPlan& s = plan.spectra[i];
    // A new segment entry precedes the first spectrum of each segment. Segments and spectra are
    // numbered from 0 in the index, hence the subtractions.
    if (i == 0 || plan.spectra[i - 1].segment != s.segment) {
      entries.push_back(indexEntry(restype::kSegmentCondition, s.segment - 1, segmentOffsets[segmentIndex++]));
    }
    conditionEntry[i] = entries.size();
    entries.push_back(indexEntry(restype::kSpectrumCondition, s.id - 1, placed[i].condition));
    if (s.line) {
      lineEntry[i] = entries.size();
      entries.push_back(indexEntry(restype::kLineSpectrum, s.id - 1, placed[i].line));
    }
    if (s.profile) {
      entries.push_back(indexEntry(restype::kScanSpectrum, s.id - 1, placed[i].scan));
    }
  }
  std::size_t duplicated = kNone;
  if (plan.damageSpectrum != 0) {
    damageIndexEntries(plan, placed, conditionEntry, lineEntry, entries, duplicated, truth.damage);
  }
  // Reverses the table, from entry position to owning spectrum. It is made after the damage, so
  // that the offsets collected below show where a swapped condition entry really ended up.
  std::vector<std::size_t> conditionOwner(entries.size(), kNone);
  for (std::size_t i = 0; i < plan.spectra.size(); ++i) conditionOwner[conditionEntry[i]] = i;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    // The offset comes from the file itself, so it stays right when a repeated entry has pushed
    // later ones back; for the repeated entry it is that of the first copy.
    if (conditionOwner[e] != kNone) indexOffsets[conditionOwner[e]] = index.offset();
    index.write(entries[e]);
    if (e == duplicated) index.write(entries[e]);
  }
  index.write(indexEntry(restype::kIgnoredIndexEntry, 0, 0));
  index.write(plainBlock(restype::kEnd));
  statistics.indexBytes = index.offset();
  index.close();

  if (d.noCompressionInfo) {
    // The damage concerns the file as a whole, so its truth row names spectrum 0.
    truth.damage.push_back({"no-compression-info", 0, "analysis.qdx has no COMPRESSION_INFO block"});
  }
  if (plan.damageSpectrum != 0) {
    const std::size_t i = plan.damageSpectrum - 1;
    const Placement& p = placed[i];
    if (d.truncatedMain) {
      const bool line = plan.spectra[i].line;
      // Cuts in the middle of the spectrum's line block, or of its scan block if it has no lines:
      // a block of 600 bytes at offset 10000 leaves 10300 bytes.
      const std::uint64_t size = (line ? p.line : p.scan) + (line ? p.lineSize : p.scanSize) / 2;
      cut(mainPath, size);
      truth.damage.push_back({"truncated-qdx", plan.damageSpectrum, "analysis.qdx cut to " + std::to_string(size) + " bytes"});
    }
    if (d.truncatedIndex) {
      // Keeps everything before the spectrum's condition entry and 30 bytes counted from that
      // entry's start.
      const std::uint64_t size = indexOffsets[i] + 30;
      cut(indexPath, size);
      truth.damage.push_back({"truncated-idx", plan.damageSpectrum, "analysis.qdx_idx cut to " + std::to_string(size) + " bytes"});
    }
    if (d.indexCutAtEntry) {
      // Ends exactly between two entries, so what remains is whole but lacks this entry, all later
      // ones and the end block.
      cut(indexPath, indexOffsets[i]);
      truth.damage.push_back({"idx-cut-at-entry", plan.damageSpectrum,
                              "analysis.qdx_idx cut to " + std::to_string(indexOffsets[i]) + " bytes, before its entry"});
    }
    if (d.truncatedExtra) {
      const std::uint64_t size = extraOffsets[i] + 40;
      cut(extraPath, size);
      truth.damage.push_back({"truncated-xtr", plan.damageSpectrum, "analysis.qdx_xtr cut to " + std::to_string(size) + " bytes"});
    }
  }
  statistics.spectra = plan.spectra.size();
  statistics.threads = static_cast<unsigned>(workers.size());
  // Covers the whole run, from before the plan's head is written until after the last cut.
  statistics.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace qdxsynth::detail
