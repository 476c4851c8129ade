/*
 * Checks TdfReaderCache on frame blocks made of a header, a table of scan offsets and the scan
 * payloads. Hand-built files pin down read counts, size limits and error texts; generated stores
 * are compared with a second encoding of the same planned peaks. The path is the same throughout:
 * fillScan or fillScanRange loads bytes through a stream the caller owns, then contains and get
 * answer from memory. Header and cached bytes persist between calls, so the order of fills within
 * a test decides its expected counts.
 */
#include "store_fixtures.hpp"

#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/frame_info_cache.hpp>
#include <tims-data-reader/tdf_reader_cache.hpp>

#include <tdfsynth/synthesizer.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

using namespace tims_test;
using qarn::io::tims::CorruptFrameDataError;
using qarn::io::tims::CorruptScanDataError;
using qarn::io::tims::DataHolder;
using qarn::io::tims::FrameInfoCache;
using qarn::io::tims::TdfReaderCache;

// Copies a (pointer, length) result so it can be compared by value. The null pair that get gives
// for an empty scan becomes an empty Bytes, equal to an expected payload of length 0.
Bytes bytesOf(std::pair<const std::uint8_t*, std::uint32_t> scan) {
  return scan.first == nullptr ? Bytes{} : Bytes(scan.first, scan.first + scan.second);
}

// Byte i is seed + 7 * i modulo 256, so payload(10, 1) starts 1, 8, 15. Neighbouring bytes differ,
// and a shifted read shows up as a mismatch.
Bytes payload(std::uint32_t length, std::uint8_t seed) {
  Bytes b(length);
  for (std::uint32_t i = 0; i < length; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return b;
}

/// Every scan of every generated frame, read as whole ranges and as single scans from one shared
/// stream, equals the payload that the generator's encoder writes for the frame's peaks.
TEST(ScanWiseBlocks, GeneratedFramesReadAsEncoded) {
  tdfsynth::Options o = smallOptions();
  o.compressionType = 1;
  Generated g(o);
  const tdfsynth::Synthesizer synth(o);
  DataHolder holder(g.d(), true);
  FrameInfoCache frames(holder, true);
  TdfReaderCache ranges(holder.getBinaryPath());
  TdfReaderCache singles(holder.getBinaryPath());
  tdfsynth::BlockEncoder encoder;
  Bytes block;
  std::uint64_t nonEmpty = 0;
  for (const auto& f : g.result.truth.frames) {
    encoder.encodeType1(synth.framePeaks(f.id), block);
    const std::vector<std::uint32_t> offsets = encoder.lastScanOffsets();
    const std::int64_t timsId = frames(f.id).timsId;
    ranges.fillScanRange(holder.getStream(), f.id, timsId, 0, o.scans);
    ASSERT_EQ(ranges.header().numScans(), o.scans);
    EXPECT_EQ(ranges.header().scanOffsets(), offsets);
    for (std::uint32_t s = 0; s < o.scans; ++s) {
      const Bytes expected(block.begin() + offsets[s], block.begin() + offsets[s + 1]);
      EXPECT_EQ(bytesOf(ranges.get(s)), expected) << "frame " << f.id << " scan " << s;
      // A fill replaces the previous scan, so singles fills again for each scan, on the stream
      // that ranges has just moved; both caches must seek for themselves.
      if (!singles.contains(timsId, s)) singles.fillScan(holder.getStream(), f.id, timsId, s);
      EXPECT_EQ(bytesOf(singles.get(s)), expected) << "frame " << f.id << " scan " << s;
      nonEmpty += expected.empty() ? 0 : 1;
    }
  }
  EXPECT_GT(nonEmpty, 0u);
}

// A file of two frames behind 16 bytes of other data: A (4 scans of 3, 0, 5, 2 bytes) at 16 and
// B (2 scans of 4 bytes) after it.
struct TwoFrames {
  // Members are initialised in declaration order: path needs dir, the blocks need the payloads,
  // and b needs blockA. Reordering them would read members that do not exist yet.
  qarn::test_support::TempDir dir{"tims-type1"};
  std::string path = dir.file("analysis.tdf_bin");
  Bytes payloadA = payload(10, 1);
  Bytes payloadB = payload(8, 100);
  Bytes blockA = type1Block(offsetsFor({3, 0, 5, 2}), payloadA);
  Bytes blockB = type1Block(offsetsFor({4, 4}), payloadB);
  std::int64_t a = 16;
  // blockA takes 8 header bytes, 5 offsets of 4 bytes and 10 payload bytes, 38 in total, so b is
  // 54.
  std::int64_t b = 16 + static_cast<std::int64_t>(blockA.size());

  TwoFrames() {
    // Filler that puts A at a non-zero offset; code that mixed up offsets within the block with
    // offsets within the file would land in the wrong bytes.
    Bytes file(16, 0xEE);
    file.insert(file.end(), blockA.begin(), blockA.end());
    file.insert(file.end(), blockB.begin(), blockB.end());
    writeBytes(path, file);
  }
  Bytes scanA(std::uint32_t s) const {
    // Running sums of the lengths 3, 0, 5, 2. Scan 2 spans bytes 3 to 7, and scan 1 has equal
    // bounds and comes out empty; s must stay below 4 because start[s + 1] is read.
    static const std::uint32_t start[] = {0, 3, 3, 8, 10};
    return Bytes(payloadA.begin() + start[s], payloadA.begin() + start[s + 1]);
  }
};

TEST(ScanWiseBlocks, HeaderReadOncePerFrameAndOneReadPerRange) {
  TwoFrames f;
  CountingStream s(f.path);
  TdfReaderCache cache(f.path);

  cache.fillScan(s.in, 1, f.a, 0);
  EXPECT_EQ(s.file.reads, 3) << "header words, scan offsets, payload";
  EXPECT_EQ(s.file.bytesRead, 8u + 20u + 3u);
  EXPECT_EQ(bytesOf(cache.get(0)), f.scanA(0));

  s.file.resetCounts();
  cache.fillScan(s.in, 1, f.a, 2);
  EXPECT_EQ(s.file.reads, 1) << "the header stays loaded";
  EXPECT_EQ(bytesOf(cache.get(2)), f.scanA(2));
  EXPECT_FALSE(cache.contains(f.a, 0)) << "a fill replaces what was cached";

  s.file.resetCounts();
  cache.fillScan(s.in, 1, f.a, 1);
  EXPECT_EQ(s.file.reads, 0) << "an empty scan reads nothing";
  EXPECT_EQ(cache.get(1), (std::pair<const std::uint8_t*, std::uint32_t>(nullptr, 0)));

  s.file.resetCounts();
  cache.fillScanRange(s.in, 1, f.a, 0, 4);
  EXPECT_EQ(s.file.reads, 1);
  EXPECT_EQ(s.file.seeks, 1);
  EXPECT_EQ(s.file.bytesRead, 10u);
  s.file.resetCounts();
  for (std::uint32_t scan = 0; scan < 4; ++scan) {
    // Scan 1 counts as contained here although it is empty, since it lies inside a cached range
    // that has bytes. In the later fill of scan 1 alone nothing is cached and contains is false.
    EXPECT_TRUE(cache.contains(f.a, scan));
    EXPECT_EQ(bytesOf(cache.get(scan)), f.scanA(scan));
  }
  EXPECT_FALSE(cache.contains(f.b, 0));
  EXPECT_EQ(s.file.reads + s.file.seeks, 0) << "scans of the range come from memory";

  const std::uint8_t* buffer = cache.get(0).first;  // scan 0 starts the cached range
  // The 4 bytes of this scan fit into the 10 already held, so the buffer can stay where it is. The
  // next fill thus overwrites what a pointer from get refers to; do not keep one across fills.
  cache.fillScan(s.in, 2, f.b, 1);
  EXPECT_EQ(cache.get(1).first, buffer) << "the next frame reuses the buffer";
  EXPECT_EQ(cache.header().frameId(), 2);
  EXPECT_EQ(bytesOf(cache.get(1)), Bytes(f.payloadB.begin() + 4, f.payloadB.end()));

  // Only empty scans: the header is read again (another frame was loaded), no payload, nothing cached.
  s.file.resetCounts();
  cache.fillScanRange(s.in, 1, f.a, 1, 2);
  EXPECT_EQ(s.file.reads, 2);
  EXPECT_FALSE(cache.contains(f.a, 1));
  EXPECT_EQ(bytesOf(cache.get(1)), Bytes{});

  s.file.resetCounts();
  cache.fillScanRange(s.in, 1, f.a, 3, 3);
  EXPECT_EQ(s.file.reads, 0) << "an empty range only makes sure the header is loaded";
}

TEST(ScanWiseBlocks, ArgumentErrors) {
  TwoFrames f;
  std::ifstream in(f.path, std::ios::binary);
  TdfReaderCache cache(f.path);
  expectThrow<std::invalid_argument>([&] { cache.fillScanRange(in, 1, f.a, 3, 2); }, "scan_end must be >= scan_begin.");
  // The exclusive end is scan + 1, which wraps from 4294967295 to 0. The end then lies before the
  // begin, hence the range message instead of the out-of-range one.
  expectThrow<std::invalid_argument>([&] { cache.fillScan(in, 1, f.a, std::numeric_limits<std::uint32_t>::max()); },
                                     "scan_end must be >= scan_begin.");
  expectThrow<std::invalid_argument>([&] { cache.fillScan(in, 1, f.a, 4); }, "Scan number out of range.");
  expectThrow<std::invalid_argument>([&] { cache.fillScanRange(in, 1, f.a, 2, 5); }, "Scan number out of range.");
  cache.fillScan(in, 1, f.a, 0);
  EXPECT_THROW(cache.get(2), std::logic_error) << "a non-empty scan that is not cached";
  expectThrow<std::invalid_argument>([&] { cache.get(4); }, "Scan number out of range.");
}

TEST(ScanWiseBlocks, ScanAndRangeSizeLimits) {
  qarn::test_support::TempDir dir("tims-type1");
  const std::string path = dir.file("analysis.tdf_bin");
  // Frame at 0: scans of 65,536 and 65,537 bytes. Frame behind it: one scan claiming 2^30 + 1
  // bytes in a file far shorter.
  Bytes file = type1Block(offsetsFor({65536, 65537}), payload(131073, 3));
  const auto big = static_cast<std::int64_t>(file.size());
  // Only 64 payload bytes exist, so the size messages expected below show that the claimed length
  // is checked before a payload read is tried.
  const Bytes huge = type1Block(offsetsFor({(1u << 30) + 1}), payload(64, 9));
  file.insert(file.end(), huge.begin(), huge.end());
  writeBytes(path, file);
  std::ifstream in(path, std::ios::binary);
  TdfReaderCache cache(path);

  cache.fillScan(in, 5, 0, 0);
  EXPECT_EQ(cache.get(0).second, 65536u);
  // One byte above the largest scan that fillScan accepts. The range fill below loads the same
  // scan, so this limit belongs to fillScan alone. expectThrow hands back the file path attached
  // to the error.
  EXPECT_EQ(expectThrow<CorruptScanDataError>([&] { cache.fillScan(in, 5, 0, 1); },
                                              "CorruptScanDataError for FrameId=5, Scan=1: Compressed scan size too large."),
            path);
  EXPECT_FALSE(cache.contains(0, 0)) << "a failed fill leaves nothing cached";
  cache.fillScanRange(in, 5, 0, 0, 2);
  EXPECT_EQ(cache.get(1).second, 65537u);

  EXPECT_EQ(expectThrow<CorruptFrameDataError>([&] { cache.fillScanRange(in, 6, big, 0, 1); },
                                               "CorruptFrameDataError for FrameId=6: Compressed scan-range size too large."),
            path);
  expectThrow<CorruptScanDataError>([&] { cache.fillScan(in, 6, big, 0); },
                                    "CorruptScanDataError for FrameId=6, Scan=0: Compressed scan size too large.");
}

TEST(ScanWiseBlocks, MostScansAccepted) {
  qarn::test_support::TempDir dir("tims-type1");
  const std::string path = dir.file("analysis.tdf_bin");
  const std::uint32_t most = qarn::io::tims::TdfFrameHeader::kMaxScans;
  // All most + 1 offsets equal the first byte behind the table, 8 + 4 * 131,073 = 524,300, so each
  // scan has length 0 and the block needs no payload.
  Bytes file = type1Block(std::vector<std::uint32_t>(most + 1, 8 + 4 * (most + 1)), {});
  const auto second = static_cast<std::int64_t>(file.size());
  // One offset more means one scan too many. The zero offsets point into the header, yet the
  // expected error is the scan count, which is tested first.
  const Bytes tooMany = type1Block(std::vector<std::uint32_t>(most + 2, 0), {});
  file.insert(file.end(), tooMany.begin(), tooMany.end());
  writeBytes(path, file);
  CountingStream s(path);
  TdfReaderCache cache(path);

  cache.fillScanRange(s.in, 1, 0, 0, most);
  EXPECT_EQ(cache.header().numScans(), 131072u);
  EXPECT_EQ(s.file.reads, 2) << "header and offsets; all scans are empty";
  expectThrow<CorruptFrameDataError>([&] { cache.fillScan(s.in, 2, second, 0); },
                                     "CorruptFrameDataError for FrameId=2: Maximum number of scans exceeded.");
}

// Damaged blocks behind a good frame: each fails with its error, leaves nothing cached, and the
// good frame reads correctly after it.
struct DamagedCase {
  const char* name;
  Bytes bytes;                 ///< appended behind the good frame (the damaged block starts there)
  bool single;                 ///< fillScan(0) instead of fillScanRange(all)
  std::int64_t offset = 0;     ///< 0: the appended block; else this offset
  std::string message;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class ScanWiseDamage : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(ScanWiseDamage, FailsClearlyAndTheNextFrameReads) {
  const DamagedCase& c = GetParam();
  TwoFrames f;
  Bytes file = readBytes(f.path);
  const auto damaged = static_cast<std::int64_t>(file.size());
  file.insert(file.end(), c.bytes.begin(), c.bytes.end());
  writeBytes(f.path, file);
  std::ifstream in(f.path, std::ios::binary);
  TdfReaderCache cache(f.path);
  const std::int64_t offset = c.offset != 0 ? c.offset : damaged;
  cache.fillScanRange(in, 1, f.a, 0, 4);  // something cached before the failure

  // The second round repeats the failure right after a good read, so an error flag left on the
  // stream or a half-loaded header from round one would surface.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string path = expectThrow<qarn::io::calibration::CorruptDataError>(
        [&] {
          if (c.single) {
            cache.fillScan(in, 9, offset, 0);
          } else {
            cache.fillScanRange(in, 9, offset, 0, 4);
          }
        },
        c.message);
    EXPECT_EQ(path, f.path);
    EXPECT_FALSE(cache.contains(f.a, 0));
    EXPECT_FALSE(cache.contains(offset, 0));
    cache.fillScanRange(in, 1, f.a, 0, 4);
    for (std::uint32_t s = 0; s < 4; ++s) EXPECT_EQ(bytesOf(cache.get(s)), f.scanA(s));
  }
}

Bytes truncated(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// Has to precede kDamaged: globals in one source file are initialised top to bottom, and the table
// concatenates this string.
const std::string kFrame9 = "CorruptFrameDataError for FrameId=9: ";
// Well-formed tables of 4 scans start at 28 = 8 + 5 * 4. ScanOffsetsCut keeps 20 bytes, 3 of 5
// offsets. In ScanOffsetsWrapAround, 30 - 0xFFFFFFF0 wraps to a plausible 46, so offsets must be
// compared, not subtracted; reading scan 0 still fails, as the whole table is checked.
// ScanPastTheEndOfFile claims 60,000 bytes, below the single-scan limit, and so reaches the read.
// Seeking to 2^40 succeeds and the header read fails, whereas seeking to -1 fails at once.
const DamagedCase kDamaged[] = {
    {"HeaderCut", Bytes{1, 2, 3, 4, 5}, false, 0, kFrame9 + "Error reading 8-byte binary header."},
    {"ScanOffsetsCut", truncated(type1Block(offsetsFor({1, 1, 1, 1}), payload(4, 0)), 8 + 12), false, 0,
     kFrame9 + "Error reading binary scan offsets."},
    {"TooManyScans", type1Block(std::vector<std::uint32_t>(131074, 0), {}), false, 0,
     kFrame9 + "Maximum number of scans exceeded."},
    {"ScanOffsetsDecrease", type1Block({28, 31, 30, 33, 36}, payload(8, 0)), false, 0,
     kFrame9 + "Scan offsets not in ascending order."},
    {"ScanOffsetsWrapAround", type1Block({28, 0xFFFFFFF0u, 30, 33, 36}, payload(8, 0)), true, 0,
     kFrame9 + "Scan offsets not in ascending order."},
    {"PayloadPastTheEndOfFile", type1Block(offsetsFor({3, 3, 3, 3}), payload(5, 0)), false, 0,
     kFrame9 + "Error reading scan-range data."},
    {"ScanPastTheEndOfFile", type1Block(offsetsFor({60000, 3, 3, 3}), payload(5, 0)), true, 0,
     "CorruptScanDataError for FrameId=9, Scan=0: Error reading scan data."},
    {"NoBlock", {}, false, -1,
     kFrame9 + "Can't seek to binary header. Current position: -1. Error flags: good: 0, eof 0, fail 1, bad 0"},
    {"OffsetPastTheEndOfFile", {}, false, std::int64_t{1} << 40, kFrame9 + "Error reading 8-byte binary header."},
};
INSTANTIATE_TEST_SUITE_P(Blocks, ScanWiseDamage, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

// Faults planted by the generator: the damaged frame fails with a frame error, every other frame
// reads as encoded.
struct PlantedCase {
  const char* name;
  std::function<void(tdfsynth::DamageOptions&)> set;
  std::string message;  ///< after the prefix; empty: any frame error
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class ScanWisePlantedDamage : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(ScanWisePlantedDamage, DamagedFrameFailsOthersRead) {
  tdfsynth::Options o = smallOptions();
  o.compressionType = 1;
  GetParam().set(o.damage);
  Generated g(o);
  // The planned peaks are computed from the same options without the damage, so both sides
  // describe the same frames and the undamaged ones can be compared byte for byte.
  tdfsynth::Options clean = o;
  clean.damage = {};
  const tdfsynth::Synthesizer synth(clean);
  // at(0) throws if the generator planted nothing, which fails the test instead of letting it pass
  // without a damaged frame.
  const std::uint32_t damaged = g.result.truth.damage.at(0).frame;
  DataHolder holder(g.d(), true);
  FrameInfoCache frames(holder, true);
  TdfReaderCache cache(holder.getBinaryPath());
  tdfsynth::BlockEncoder encoder;
  Bytes block;
  for (const auto& f : g.result.truth.frames) {
    // Looked up outside the try, so an error from the lookup itself is not mistaken for the
    // expected frame error.
    const std::int64_t timsId = frames(f.id).timsId;
    if (f.id == damaged) {
      try {
        cache.fillScanRange(holder.getStream(), f.id, timsId, 0, o.scans);
        ADD_FAILURE() << "damaged frame " << f.id << " read";
      } catch (const CorruptFrameDataError& e) {
        const std::string prefix = "CorruptFrameDataError for FrameId=" + std::to_string(f.id) + ": ";
        if (!GetParam().message.empty()) {
          EXPECT_EQ(e.what(), prefix + GetParam().message);
        }
        EXPECT_EQ(*qarn::io::tims::attachedFilePath(e), holder.getBinaryPath());
      }
      continue;
    }
    encoder.encodeType1(synth.framePeaks(f.id), block);
    const auto& offsets = encoder.lastScanOffsets();
    // The same cache goes on after the damaged frame, so later frames also check that the failure
    // left no state behind.
    cache.fillScanRange(holder.getStream(), f.id, timsId, 0, o.scans);
    for (std::uint32_t s = 0; s < o.scans; ++s) {
      EXPECT_EQ(bytesOf(cache.get(s)), Bytes(block.begin() + offsets[s], block.begin() + offsets[s + 1]))
          << "frame " << f.id << " scan " << s;
    }
  }
}

const PlantedCase kPlanted[] = {
    {"ScanOffsets", [](tdfsynth::DamageOptions& d) { d.inconsistentScanOffsets = true; },
     "Scan offsets not in ascending order."},
    {"NumScansTooLarge", [](tdfsynth::DamageOptions& d) { d.inconsistentBlockSize = true; }, ""},
    // Where the cut falls (scan offsets or payload) depends on the frame.
    {"TruncatedBinaryFile", [](tdfsynth::DamageOptions& d) { d.truncateBinary = true; }, ""},
    {"NullTimsId", [](tdfsynth::DamageOptions& d) { d.nullTimsId = true; },
     "Can't seek to binary header. Current position: -1. Error flags: good: 0, eof 0, fail 1, bad 0"},
};
INSTANTIATE_TEST_SUITE_P(Generator, ScanWisePlantedDamage, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
