/*
 * Checks how blocks that compress a whole frame at once are loaded and divided into scans.
 * TdfFrameReader::fill loads the block at an offset, after which get returns the buffer of the
 * whole frame with the word range of one scan; helpers written independently of the reader turn
 * that range into peaks. The reader keeps its last frame and its buffers between calls, so several
 * tests run good, damaged and repeated loads through one reader. Block files have to be written
 * before a stream is opened on them. The last part calls the functions for headers and
 * decompression directly, and then reads stores in which the generator planted a fault.
 */
#include "store_fixtures.hpp"

#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/frame_info_cache.hpp>
#include <tims-data-reader/tdf_frame_reader.hpp>

#include <tdfsynth/synthesizer.hpp>

#include <gtest/gtest.h>

#include <zstd.h>

#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

using namespace tims_test;
using qarn::io::tims::CorruptFrameDataError;
using qarn::io::tims::DataHolder;
using qarn::io::tims::FrameInfoCache;
using qarn::io::tims::TdfFrameReader;
using tdfsynth::ScanPeak;

/// Word i of the byte planes, written out here from the layout.
std::uint32_t word(const Bytes& data, std::size_t i) {
  // The low bytes of all n words come first, then their second, third and fourth bytes: with n =
  // 3, word 1 is made of bytes 1, 4, 7 and 10. The division rounds down, so up to three bytes at
  // the end belong to no word, yet the planes still start at multiples of n.
  const std::size_t n = data.size() / 4;
  return std::uint32_t{data[i]} | std::uint32_t{data[n + i]} << 8 | std::uint32_t{data[2 * n + i]} << 16 |
         std::uint32_t{data[3 * n + i]} << 24;
}

/// Peaks of the (index delta, intensity) pairs in words [begin, end); zero intensities dropped.
std::vector<ScanPeak> pairs(const Bytes& data, std::uint32_t begin, std::uint32_t end) {
  std::vector<ScanPeak> peaks;
  // Deltas count from one before index 0, hence the `index - 1` below: the words 1, 10, 2, 20 give
  // the peaks (0, 10) and (2, 20).
  std::uint32_t index = 0;
  // Tests w + 1 so that a pair is read only when both words lie in the range.
  for (std::uint32_t w = begin; w + 1 < end; w += 2) {
    // The index moves on before the intensity is tested, because a dropped pair still shifts all
    // later peaks of the scan.
    index += word(data, w);
    if (word(data, w + 1) != 0) peaks.push_back({index - 1, word(data, w + 1)});
  }
  return peaks;
}

// Brings planned peaks to the form that pairs() returns, which leaves out intensity 0.
std::vector<ScanPeak> nonZero(std::span<const ScanPeak> peaks) {
  std::vector<ScanPeak> out;
  for (const auto& p : peaks) {
    if (p.intensity != 0) out.push_back(p);
  }
  return out;
}

/// Checks every scan of a generated frame against the planned peaks.
void expectFrame(const TdfFrameReader& reader, const tdfsynth::Synthesizer& synth, std::uint32_t id) {
  const tdfsynth::FramePeaks planned = synth.framePeaks(id);
  // A wrong count ends this helper at once; going on could ask get for a scan that the reader does
  // not have, which throws.
  ASSERT_EQ(reader.numScans(), planned.numScans);
  for (std::uint32_t s = 0; s < planned.numScans; ++s) {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    // The reference points into the reader's own buffer, which the next fill reuses, so the peaks
    // are extracted before another frame is loaded.
    const Bytes& data = reader.get(s, begin, end);
    EXPECT_EQ(pairs(data, begin, end), nonZero(planned.scan(s))) << "frame " << id << " scan " << s;
  }
}

TEST(FrameWiseBlocks, GeneratedFramesDecodeToThePlannedPeaks) {
  tdfsynth::Options o = smallOptions();
  o.compressionType = 2;
  Generated g(o);
  const tdfsynth::Synthesizer synth(o);
  DataHolder holder(g.d(), true);
  FrameInfoCache frames(holder, true);
  // One reader takes all frames in turn, so data left from a longer frame would be noticed in a
  // shorter one.
  TdfFrameReader reader(holder.getBinaryPath());
  for (const auto& f : g.result.truth.frames) {
    reader.fill(holder.getStream(), f.id, frames(f.id).timsId);
    expectFrame(reader, synth, f.id);
  }
}

/// A binary file made of blocks; offsets of each.
std::vector<std::uint32_t> starts(const TdfFrameReader& r) {
  // Returns two entries per scan, its first word and the word after its last. Three scans give,
  // for example, 3, 7, 7, 9, 9, 9: each end repeated as the next start shows that the scans
  // adjoin, and the equal pair at the end is an empty scan.
  std::vector<std::uint32_t> out;
  for (std::uint32_t s = 0; s < r.numScans(); ++s) {
    std::uint32_t b = 0;
    std::uint32_t e = 0;
    r.get(s, b, e);
    out.push_back(b);
    out.push_back(e);
  }
  return out;
}

TEST(FrameWiseBlocks, ScanIndexEmptyBlocksAndRemainderBytes) {
  BlockFile file;
  // A block size of 8 covers the two header words alone, so there is nothing to decompress and all
  // five scans are empty.
  const std::int64_t empty = file.add(block(8, 5, {}));
  // Words 3, 4, 2 start the scans at 3, 7 and 9 of n = 9 words.
  const std::int64_t example = file.add(type2Block(3, planes({3, 4, 2, 1, 10, 2, 20, 1, 30})));
  Bytes remainder = planes({1, 1, 5});
  // Twelve bytes of planes plus three make 15, which still hold 15 / 4 = 3 words. Taking the plane
  // length from anything but the rounded-down quotient would mix up the bytes.
  remainder.insert(remainder.end(), {0xAA, 0xBB, 0xCC});
  const std::int64_t withRemainder = file.add(type2Block(1, remainder));
  file.write();
  std::ifstream in(file.path, std::ios::binary);
  TdfFrameReader reader(file.path);

  reader.fill(in, 1, empty);
  EXPECT_EQ(reader.numScans(), 5u);
  EXPECT_EQ(starts(reader), std::vector<std::uint32_t>(10, 0)) << "five empty scans";

  reader.fill(in, 2, example);
  // Only word 0 is a position. Each further index word is the length of the scan before it, so the
  // starts are 3, 3 + 4 and 7 + 2. No length is stored for the last scan, which runs to the end of
  // the words.
  EXPECT_EQ(starts(reader), (std::vector<std::uint32_t>{3, 7, 7, 9, 9, 9}));
  std::uint32_t b = 0;
  std::uint32_t e = 0;
  const Bytes& frame = reader.get(0, b, e);
  EXPECT_EQ(pairs(frame, b, e), (std::vector<ScanPeak>{{0, 10}, {2, 20}}));

  reader.fill(in, 3, withRemainder);
  const Bytes& data = reader.get(0, b, e);
  EXPECT_EQ(data.size(), 15u);
  EXPECT_EQ(b, 1u);
  EXPECT_EQ(e, 3u) << "4 n + 3 bytes hold n words";

  expectThrow<std::invalid_argument>([&] { reader.get(1, b, e); }, "Scan number [1] out of range.");
  // The offset -1 stands for a frame without a block: fill succeeds and leaves no scans, so even
  // scan 0 is out of range.
  reader.fill(in, 4, -1);
  EXPECT_EQ(reader.numScans(), 0u);
  expectThrow<std::invalid_argument>([&] { reader.get(0, b, e); }, "Scan number [0] out of range.");
}

// Word 0 is where scan 0 starts, counted from word 0: at the end of the index, or beyond it with
// the words in between unused (whatever they hold), or at the end of the words (no pairs).
TEST(FrameWiseBlocks, WordsBetweenTheScanIndexAndTheFirstScanAreNotRead) {
  // `starts` lists begin and end of both scans as starts() returns them; `scan1` holds the peaks
  // of the second scan, whose position depends on word 0 and on the length in word 1.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> starts;
    std::vector<ScanPeak> scan1;
  };
  // In the second case word 0 is 4 while the index takes two words, so words 2 and 3 are skipped:
  // scan 0 covers words 4 and 5, scan 1 words 6 and 7 with the pair (3, 5), which is the peak (2,
  // 5). In the third, word 0 equals the word count, leaving both scans empty.
  const Case cases[] = {
      {"right after the index", {2, 2, 1, 7, 3, 5}, {2, 4, 4, 6}, {{2, 5}}},
      {"two unused words", {4, 2, 0xDEADBEEFu, 0x7, 1, 7, 3, 5}, {4, 6, 6, 8}, {{2, 5}}},
      {"every word unused", {5, 0, 9, 9, 9}, {5, 5, 5, 5}, {}},
  };
  BlockFile file;
  std::vector<std::int64_t> offsets;
  for (const Case& c : cases) offsets.push_back(file.add(type2Block(2, planes(c.words))));
  file.write();
  std::ifstream in(file.path, std::ios::binary);
  TdfFrameReader reader(file.path);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    reader.fill(in, static_cast<std::int64_t>(i) + 1, offsets[i], 2);
    EXPECT_EQ(starts(reader), cases[i].starts);
    std::uint32_t b = 0;
    std::uint32_t e = 0;
    const Bytes& data = reader.get(1, b, e);
    EXPECT_EQ(pairs(data, b, e), cases[i].scan1);
  }
}

// A content above what readers keep (32 MiB) is looked into before it is decompressed: its first
// word, whose four bytes lie a quarter of the content apart, must start a scan.
TEST(FrameWiseBlocks, ALargeContentIsReadWhenItsFirstWordStartsAScan) {
  // 9,000,000 words are 36,000,000 bytes, more than the 33,554,432 of 32 MiB.
  constexpr std::uint32_t n = 9'000'000;
  constexpr std::uint32_t unused = 70'001;
  // The sum is 70004 or 0x11174, so its bytes 0x74, 0x11 and 0x01 have to be collected from three
  // different planes; a smaller start could come out right with a plane missed.
  constexpr std::uint32_t first = 3 + unused;  // three bytes of it are not 0
  std::vector<std::uint32_t> words(n, 0);
  words[0] = first;
  words[1] = 2;
  words[2] = 2;
  // Values other than 0 make a scan that wrongly begins in the unused words show up.
  for (std::uint32_t i = 3; i < first; ++i) words[i] = 0x11;
  const std::vector<std::uint32_t> peaks = {1, 10, 2, 20};
  std::copy(peaks.begin(), peaks.end(), words.begin() + first);
  // Behind the four peak words an even number of words is left (8,929,992), so the last scan
  // consists of whole pairs.
  for (std::uint32_t i = first + 4; i < n; i += 2) words[i] = 1;  // pairs (1, 0) fill the last scan
  // Works on a copy, so the three blocks differ in word 0 alone.
  const auto withFirst = [&](std::uint32_t word0) {
    std::vector<std::uint32_t> w = words;
    w[0] = word0;
    return type2Block(3, planes(w));
  };
  BlockFile file;
  const std::int64_t good = file.add(withFirst(first));
  const std::int64_t inside = file.add(withFirst(2));
  // One more than the largest accepted start: n itself would be valid and mean that no scan has
  // data.
  const std::int64_t beyond = file.add(withFirst(n + 1));
  file.write();
  std::ifstream in(file.path, std::ios::binary);
  TdfFrameReader reader(file.path);

  reader.fill(in, 1, good, 3);
  EXPECT_EQ(starts(reader), (std::vector<std::uint32_t>{first, first + 2, first + 2, first + 4, first + 4, n}));
  std::uint32_t b = 0;
  std::uint32_t e = 0;
  const Bytes& data = reader.get(1, b, e);
  EXPECT_EQ(pairs(data, b, e), (std::vector<ScanPeak>{{1, 20}}));

  expectThrow<CorruptFrameDataError>(
      [&] { reader.fill(in, 2, inside, 3); },
      "CorruptFrameDataError for FrameId=2: Scan index: the first scan starts at word 2, inside the 3 index words.");
  expectThrow<CorruptFrameDataError>([&] { reader.fill(in, 3, beyond, 3); },
                                     "CorruptFrameDataError for FrameId=3: Scan index decreasing or beyond the frame data.");
  // -2 says that no frame is loaded. It differs from -1, which is the offset of a frame without a
  // block and counts as a successful load.
  EXPECT_EQ(reader.loadedOffset(), -2);
}

TEST(FrameWiseBlocks, FrameReadOnceAndBuffersReused) {
  BlockFile file;
  const std::int64_t first = file.add(type2Block(2, planes({2, 2, 1, 7})));
  const std::int64_t second = file.add(type2Block(1, planes({1, 3, 9, 1, 4})));
  file.write();
  // Counts the reads that reach the file, which shows whether a fill used the stream at all.
  CountingStream s(file.path);
  TdfFrameReader reader(file.path);
  std::uint32_t b = 0;
  std::uint32_t e = 0;

  reader.fill(s.in, 1, first);
  const std::uint8_t* buffer = reader.get(0, b, e).data();
  const int reads = s.file.reads;
  reader.fill(s.in, 1, first);
  EXPECT_EQ(s.file.reads, reads) << "the loaded frame is not read again";
  reader.fill(s.in, 2, second);
  // The second frame has five words and the first only four, so the unchanged address means that
  // the buffer had room to spare.
  EXPECT_EQ(reader.get(0, b, e).data(), buffer) << "no new buffer for the next frame";
  EXPECT_EQ(reader.loadedOffset(), second);
}

struct BadBlock {
  const char* name;
  Bytes bytes;          ///< the damaged block, placed behind a good one
  std::string message;  ///< after "CorruptFrameDataError for FrameId=9: "
  // Set where the message ends in text that the table does not fix; only the part up to there is
  // compared.
  bool prefixOnly = false;
};

// GoogleTest finds this through the argument's namespace and prints the name of a case instead of
// its bytes.
void PrintTo(const BadBlock& c, std::ostream* os) { *os << c.name; }

class FrameWiseDamage : public ::testing::TestWithParam<BadBlock> {};

TEST_P(FrameWiseDamage, FailsClearlyAndTheNextFrameReads) {
  const BadBlock& c = GetParam();
  BlockFile file;
  const std::int64_t good = file.add(type2Block(2, planes({2, 2, 1, 7})));
  // The damaged block has to come last: several cases rely on the file ending right behind it,
  // such as the cut header and the size that reaches beyond the file.
  const std::int64_t bad = file.add(c.bytes);
  file.write();
  std::ifstream in(file.path, std::ios::binary);
  TdfFrameReader reader(file.path);
  const std::string expected = "CorruptFrameDataError for FrameId=9: " + c.message;

  for (int attempt = 0; attempt < 2; ++attempt) {  // a failed load is retried, not taken as loaded
    try {
      reader.fill(in, 9, bad);
      ADD_FAILURE() << "damaged block read";
    } catch (const CorruptFrameDataError& e) {
      if (c.prefixOnly) {
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
      } else {
        EXPECT_EQ(std::string(e.what()), expected);
      }
      // The path travels with the exception separately from its text, which names only the frame.
      EXPECT_EQ(*qarn::io::tims::attachedFilePath(e), file.path);
    }
    // After a failure neither the damaged frame nor the one loaded before it may be offered as
    // current.
    EXPECT_EQ(reader.loadedOffset(), -2);
    EXPECT_EQ(reader.numScans(), 0u);
    // In the second round the damaged block is thus read with a good frame loaded, in the first
    // with none.
    reader.fill(in, 1, good);
    EXPECT_EQ(starts(reader), (std::vector<std::uint32_t>{2, 4, 4, 4}));
  }
}

Bytes withTrailingBytes() {
  Bytes z = zstdFrame(planes({1, 1, 5}));
  z.insert(z.end(), {0, 0, 0});
  // The size in the header includes the three extra bytes, so the block is consistent in itself
  // and only the end of the zstd frame gives them away.
  return block(static_cast<std::uint32_t>(8 + z.size()), 1, z);
}

// Each entry breaks one rule and keeps the earlier ones, so that the intended check is the one to
// fail. In ScanStartsDecrease the starts run 3, 7 and then 7 + 0xFFFFFFFF, which wraps to 6 in 32
// bits: within the nine words but lower than its predecessor. In ScanStartBeyondTheData the second
// start is 3 + 10 = 13.
const BadBlock kBadBlocks[] = {
    {"HeaderCut", {7, 0, 0, 0}, "Error reading binary header."},
    {"SizeBelow8", block(7, 1, {}), "Compressed frame size too small."},
    {"SizeAbove2To30", block((1u << 30) + 1, 1, Bytes(16, 0)), "Compressed scan size too large."},
    {"SizeBeyondTheFile", block(8 + 4096, 1, Bytes(16, 0)), "Error reading frame data."},
    {"ScanIndexLongerThanTheData", type2Block(5, planes({5, 0, 0})), "Scan index longer than the frame data."},
    // Scan 0 would read the index words as its pairs.
    {"FirstScanInsideTheIndex", type2Block(2, planes({0, 2, 1, 7, 3, 5})),
     "Scan index: the first scan starts at word 0, inside the 2 index words."},
    {"FirstScanBeyondTheData", type2Block(2, planes({7, 0, 1, 7, 3, 5})), "Scan index decreasing or beyond the frame data."},
    {"ScanStartsDecrease", type2Block(3, planes({3, 4, 0xFFFFFFFFu, 1, 1, 1, 1, 1, 1})),
     "Scan index decreasing or beyond the frame data."},
    {"ScanStartBeyondTheData", type2Block(3, planes({3, 10, 0, 1, 1, 1, 1, 1, 1})),
     "Scan index decreasing or beyond the frame data."},
    {"ZstdFrameWithoutContentSize", type2Block(1, planes({1, 1, 5}), false),
     std::string("Error decompressing frame data: ") + ZSTD_getErrorName(ZSTD_CONTENTSIZE_UNKNOWN)},
    {"ZstdContentSizeAbove2To30", block(8 + 16, 1, forgedZstdFrame((1ull << 30) + 1)),
     "Error decompressing frame data: recorded content size above 1073741824 bytes."},
    {"ZstdContentSizeNotHeld", block(8 + 16, 1, forgedZstdFrame(64)), "Error decompressing frame data: ", true},
    {"DataAfterTheZstdFrame", withTrailingBytes(), "Error decompressing frame data: the block holds data after its zstd frame."},
    {"NotZstd", block(8 + 12, 1, Bytes(12, 0x55)), "Error decompressing frame data: ", true},
};
// The case names become parts of test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Blocks, FrameWiseDamage, ::testing::ValuesIn(kBadBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

// The block functions on their own: large frames through buffers without capacity, and sizes
// that the data do not back, which must not cost memory.
TEST(BlockFunctions, LargeFrameGrowsFreshBuffers) {
  Bytes raw(3'000'000);
  // The cast keeps the low eight bits of the mixed index. The pattern is repeatable and varies, so
  // a chunk written to the wrong place would not go unnoticed as it could in constant data.
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  const Bytes z = zstdFrame(raw);
  std::istringstream in(std::string(z.begin(), z.end()));
  qarn::io::tims::binary::ZStdDeompressionHandler zstd;
  Bytes compressed;
  Bytes decompressed;
  qarn::io::tims::binary::readAndDecompress(static_cast<std::uint32_t>(z.size()), 1, in, zstd, compressed,
                                            decompressed);
  EXPECT_EQ(decompressed, raw);
  // Both buffers end at the exact data size, with no slack from growing in steps.
  EXPECT_EQ(compressed, z);
}

TEST(BlockFunctions, SizesTheDataDoNotBackAllocateLittle) {
  qarn::io::tims::binary::ZStdDeompressionHandler zstd;
  Bytes compressed;
  Bytes decompressed;
  {
    const Bytes z = zstdFrame(Bytes(100, 1));
    std::istringstream in(std::string(z.begin(), z.end()));
    expectThrow<CorruptFrameDataError>(
        [&] { qarn::io::tims::binary::readAndDecompress(1u << 29, 1, in, zstd, compressed, decompressed); },
        "CorruptFrameDataError for FrameId=1: Error reading frame data.");
    EXPECT_LE(compressed.capacity(), std::size_t{2} << 20);
  }
  {
    // 512 MiB stays below the limit of 1 GiB for a recorded content size, so that check does not
    // stop it; the failure has to come from the missing data.
    const Bytes z = forgedZstdFrame(std::uint64_t{1} << 29);
    std::istringstream in(std::string(z.begin(), z.end()));
    EXPECT_THROW(qarn::io::tims::binary::readAndDecompress(static_cast<std::uint32_t>(z.size()), 1, in, zstd,
                                                           compressed, decompressed),
                 CorruptFrameDataError);
    EXPECT_LE(decompressed.capacity(), std::size_t{2} << 20) << "the recorded size alone allocates nothing big";
  }
}

TEST(BlockFunctions, HeaderSeekAndShortReads) {
  // The explicit length 11 is needed because the string contains zero bytes and would otherwise
  // end after the first byte. It holds two header words and three bytes of data.
  std::istringstream in(std::string("\x10\0\0\0\x02\0\0\0xyz", 11));
  const auto words = qarn::io::tims::binary::readBlockHeader<2>(in, 0, 3);
  EXPECT_EQ(words[0], 16u);
  EXPECT_EQ(words[1], 2u);
  // The stream is left right behind the header, where the data of the block begin.
  EXPECT_EQ(in.tellg(), 8);
  // From offset 4 only seven bytes are left for a header of eight.
  expectThrow<CorruptFrameDataError>([&] { qarn::io::tims::binary::readBlockHeader<2>(in, 4, 3); },
                                     "CorruptFrameDataError for FrameId=3: Error reading binary header.");
  // The flags of the failure are cleared before the next seek.
  EXPECT_EQ(qarn::io::tims::binary::readBlockHeader<2>(in, 0, 3)[0], 16u);
  // Here -1 is an ordinary failed seek; only TdfFrameReader::fill gives it the meaning of a frame
  // without a block. The other two are the extremes of the offset type.
  for (std::int64_t offset : {std::int64_t{-1}, std::numeric_limits<std::int64_t>::max(),
                              std::numeric_limits<std::int64_t>::min()}) {
    try {
      qarn::io::tims::binary::readBlockHeader<2>(in, offset, 3);
      ADD_FAILURE() << offset;
    } catch (const CorruptFrameDataError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("CorruptFrameDataError for FrameId=3: Can't seek to binary header. Current "
                                            "position: ",
                                            0),
                0u)
          << e.what();
    }
  }
}

// Faults planted by the generator.
struct PlantedCase {
  const char* name;
  // Switches on one fault in otherwise default damage options.
  std::function<void(tdfsynth::DamageOptions&)> set;
  std::string message;  ///< after the prefix; empty: any frame error
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class FrameWisePlantedDamage : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(FrameWisePlantedDamage, DamagedFrameFailsOthersRead) {
  tdfsynth::Options o = smallOptions();
  o.compressionType = 2;
  GetParam().set(o.damage);
  Generated g(o);
  tdfsynth::Options clean = o;
  // The same options without the fault yield the peaks that the undamaged frames must still have.
  clean.damage = {};
  const tdfsynth::Synthesizer synth(clean);
  // at(0) throws if the generator planted nothing, so the test cannot pass on an undamaged store.
  const std::uint32_t damaged = g.result.truth.damage.at(0).frame;
  DataHolder holder(g.d(), true);
  FrameInfoCache frames(holder, true);
  TdfFrameReader reader(holder.getBinaryPath());
  for (const auto& f : g.result.truth.frames) {
    const std::int64_t timsId = frames(f.id).timsId;
    if (f.id != damaged) {
      reader.fill(holder.getStream(), f.id, timsId);
      expectFrame(reader, synth, f.id);
      continue;
    }
    // "no scans" is a marker of this table and not an error text: the load is expected to succeed
    // with an empty frame.
    if (GetParam().message == "no scans") {
      reader.fill(holder.getStream(), f.id, timsId);
      EXPECT_EQ(reader.numScans(), 0u) << "a NULL TimsId is a frame without block";
      continue;
    }
    // The loop goes on with the same reader after the failure, so the frames behind the damaged
    // one show that it recovered.
    try {
      reader.fill(holder.getStream(), f.id, timsId);
      ADD_FAILURE() << "damaged frame " << f.id << " read";
    } catch (const CorruptFrameDataError& e) {
      if (!GetParam().message.empty()) {
        EXPECT_EQ(e.what(), "CorruptFrameDataError for FrameId=" + std::to_string(f.id) + ": " + GetParam().message);
      }
      EXPECT_EQ(*qarn::io::tims::attachedFilePath(e), holder.getBinaryPath());
    }
  }
}

// The empty message of the first case accepts any CorruptFrameDataError, since which check notices
// a wrong block size depends on the bytes that follow the block.
const PlantedCase kPlanted[] = {
    {"BlockSizeTooLarge", [](tdfsynth::DamageOptions& d) { d.inconsistentBlockSize = true; }, ""},
    {"TruncatedBinaryFile", [](tdfsynth::DamageOptions& d) { d.truncateBinary = true; }, "Error reading frame data."},
    {"ZstdWithoutContentSize", [](tdfsynth::DamageOptions& d) { d.zstdWithoutContentSize = true; },
     std::string("Error decompressing frame data: ") + ZSTD_getErrorName(ZSTD_CONTENTSIZE_UNKNOWN)},
    {"NullTimsId", [](tdfsynth::DamageOptions& d) { d.nullTimsId = true; }, "no scans"},
};
INSTANTIATE_TEST_SUITE_P(Generator, FrameWisePlantedDamage, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
