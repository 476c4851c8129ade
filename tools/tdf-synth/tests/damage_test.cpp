/*
 * Writes one acquisition for each planted fault and looks for the fault in the raw bytes or
 * database rows, using the plain readers. The truth names the damaged frame and gives the offset
 * and size of its block, which are handed to the check of that case. Afterwards the remaining
 * frames are decoded, so a fault that spills into its neighbours fails the test. A last test picks
 * the damaged frame by hand.
 */
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using tdfsynth::Options;

// One switch with its check. For damage that belongs to no frame, the check gets frame 0, offset
// -1 and size 0.
struct DamageCase {
  // Becomes part of the generated test name, so it must be unique and hold only letters and
  // digits.
  const char* name;
  int compression;
  std::function<void(tdfsynth::DamageOptions&)> set;
  /// Checks the planted fault through plain reading; gets the damaged frame's offset and size.
  std::function<void(fixtures::Written&, std::uint32_t frame, long long offset, std::uint64_t size)> check;
};

// GoogleTest finds this by argument lookup and prints the name in place of the object's raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class SynthDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(SynthDamage, PlantsExactlyTheNamedFault) {
  Options o;
  o.seed = 9;
  o.compressionType = GetParam().compression;
  GetParam().set(o.damage);
  fixtures::Written w(o);
  const auto& truth = w.result.truth;
  // Stops the test here on failure, since the next line reads the first entry.
  ASSERT_EQ(truth.damage.size(), 1u);
  const std::uint32_t frame = truth.damage[0].frame;
  long long offset = -1;
  std::uint64_t size = 0;
  // Frame 0 marks damage to the store as a whole and has no entry in truth.frames.
  if (frame != 0) {
    offset = truth.frames[frame - 1].timsId;
    size = truth.frames[frame - 1].blockSize;
  }
  GetParam().check(w, frame, offset, size);
  // Every other frame still decodes (unless the file was cut or a table dropped).
  if (truth.damage[0].kind != "truncated-bin" && truth.damage[0].kind != "missing-table") {
    for (const auto& f : truth.frames) {
      if (f.id != frame) {
        EXPECT_NO_THROW(w.frame(f.id)) << "frame " << f.id;
      }
    }
  }
}

// The number after the name is the compression type, chosen because the fault exists only in that
// block layout or, for the last two cases, in the database.
const DamageCase kCases[] = {
    {"TruncatedBinary", 2, [](auto& d) { d.truncateBinary = true; },
     [](fixtures::Written& w, std::uint32_t frame, long long offset, std::uint64_t size) {
       EXPECT_EQ(frame, w.options.frames);  // the last frame by default
       // The file ends halfway through the last block: a block of 1001 bytes keeps its first 500.
       EXPECT_EQ(w.bin.size(), static_cast<std::size_t>(offset) + size / 2);
     }},
    {"Type2BlockSize", 2, [](auto& d) { d.inconsistentBlockSize = true; },
     [](fixtures::Written& w, std::uint32_t, long long offset, std::uint64_t size) {
       // The truth keeps the real size, while the block's first word claims 64 bytes more.
       EXPECT_EQ(plain::u32(w.bin.data() + offset), size + 64);
     }},
    {"Type1NumScans", 1, [](auto& d) { d.inconsistentBlockSize = true; },
     [](fixtures::Written& w, std::uint32_t, long long offset, std::uint64_t) {
       EXPECT_EQ(plain::u32(w.bin.data() + offset + 4), w.options.scans + 3);
     }},
    {"Type1ScanOffsets", 1, [](auto& d) { d.inconsistentScanOffsets = true; },
     [](fixtures::Written& w, std::uint32_t, long long offset, std::uint64_t) {
       const std::uint8_t* block = w.bin.data() + offset;
       bool decreasing = false;
       // The offsets start at byte 8, one per scan plus a final end offset. Entry s is at 8 + 4 *
       // s and its successor at 12 + 4 * s, so the last step reads the end offset.
       for (std::uint32_t s = 0; s < w.options.scans; ++s) {
         decreasing = decreasing || plain::u32(block + 12 + 4 * s) < plain::u32(block + 8 + 4 * s);
       }
       EXPECT_TRUE(decreasing);
       EXPECT_THROW(plain::decodeType1(block, w.bin.size() - offset), std::runtime_error);
     }},
    {"ZstdWithoutContentSize", 2, [](auto& d) { d.zstdWithoutContentSize = true; },
     [](fixtures::Written& w, std::uint32_t, long long offset, std::uint64_t size) {
       // The zstd frame begins after the two header words, hence offset + 8 and size - 8.
       EXPECT_EQ(ZSTD_getFrameContentSize(w.bin.data() + offset + 8, size - 8), ZSTD_CONTENTSIZE_UNKNOWN);
     }},
    {"ZstdBomb", 2, [](auto& d) { d.zstdBomb = true; },
     [](fixtures::Written& w, std::uint32_t, long long offset, std::uint64_t size) {
       // A block under 65536 bytes declares 1 << 30 = 1073741824 bytes of content. Its size word,
       // scan count and compressed length all agree with the block, so the declared content size
       // is what gives the fault away.
       EXPECT_LT(size, 64u * 1024u);
       EXPECT_EQ(plain::u32(w.bin.data() + offset), size);
       EXPECT_EQ(plain::u32(w.bin.data() + offset + 4), w.options.scans);
       EXPECT_EQ(ZSTD_getFrameContentSize(w.bin.data() + offset + 8, size - 8), 1ull << 30);
       EXPECT_EQ(ZSTD_findFrameCompressedSize(w.bin.data() + offset + 8, size - 8), size - 8);
     }},
    {"Type2ScanIndex", 2, [](auto& d) { d.scanIndexBeyondContent = true; },
     [](fixtures::Written& w, std::uint32_t, long long offset, std::uint64_t size) {
       const std::uint8_t* block = w.bin.data() + offset;
       ASSERT_GT(size, 8u);
       const auto words = plain::fromPlanes(plain::zstdDecompress(block + 8, size - 8));
       // Scan starts are sums of index words: from the middle scan on they pass the last word.
       std::uint64_t start = 0;
       // The scan count means "none found" and also keeps the loop running. The comparison is
       // strict because an empty last scan may start exactly at the end: words 3, 4, 2 of 9 give
       // starts 3, 7 and 9, none beyond.
       std::uint32_t firstBeyond = w.options.scans;
       for (std::uint32_t k = 0; k < w.options.scans && firstBeyond == w.options.scans; ++k) {
         start += words.at(k);
         if (start > words.size()) firstBeyond = k;
       }
       EXPECT_EQ(firstBeyond, w.options.scans / 2);
     }},
    {"NullTimsId", 2, [](auto& d) { d.nullTimsId = true; },
     [](fixtures::Written& w, std::uint32_t frame, long long, std::uint64_t) {
       EXPECT_EQ(plain::integer(*w.db, "SELECT count(*) FROM Frames WHERE TimsId IS NULL"), 1);
       EXPECT_EQ(plain::integer(*w.db, "SELECT Id FROM Frames WHERE TimsId IS NULL"), frame);
       // COALESCE turns NULL into -1, which cannot be confused with a real offset, 0 included.
       EXPECT_EQ(plain::integer(*w.db, "SELECT COALESCE(TimsId, -1) FROM Frames WHERE Id = " + std::to_string(frame)), -1);
     }},
    {"MissingTable", 2, [](auto& d) { d.missingTable = "TimsCalibration"; },
     [](fixtures::Written& w, std::uint32_t frame, long long, std::uint64_t) {
       EXPECT_EQ(frame, 0u);
       EXPECT_FALSE(w.db->tableExists("TimsCalibration"));
       // Another calibration table must survive, which shows that the drop was confined to the
       // named one.
       EXPECT_TRUE(w.db->tableExists("MzCalibration"));
     }},
};

// Names each test after its case, in place of a running number.
INSTANTIATE_TEST_SUITE_P(Switches, SynthDamage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SynthDamageFrame, ChosenFrameIsHonoured) {
  Options o;
  o.damage.nullTimsId = true;
  o.damage.frame = 3;
  fixtures::Written w(o);
  EXPECT_EQ(plain::integer(*w.db, "SELECT Id FROM Frames WHERE TimsId IS NULL"), 3);
}

}  // namespace
