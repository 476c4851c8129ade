/*
 * Pins down the block encodings with small worked examples, from the word lists of a single scan
 * up to whole blocks of types 1, 2 and 3. Expected words are written out by hand, and whole blocks
 * are also read back through the separate plain decoders, so an encoder error cannot cancel itself
 * out in a shared decoder. The remaining tests cover input the formats cannot hold, empty scans
 * and frames, and the zstd and LZF compressors beneath the blocks.
 */
#include "plain_decoding.hpp"

#include <tdfsynth/block_encoding.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using tdfsynth::BlockEncoder;
using tdfsynth::FramePeaks;
using tdfsynth::ScanPeak;

// Joins the scans into one peak list. scanStart gets one entry more than there are scans, and an
// empty scan repeats the next start: scans of 2, 1 and 0 peaks give 0, 2, 3, 3. clear() comes
// first because the loop writes scanStart by index.
FramePeaks frameOf(const std::vector<std::vector<ScanPeak>>& scans) {
  FramePeaks f;
  f.clear(static_cast<std::uint32_t>(scans.size()));
  for (std::size_t s = 0; s < scans.size(); ++s) {
    f.scanStart[s] = static_cast<std::uint32_t>(f.peaks.size());
    f.peaks.insert(f.peaks.end(), scans[s].begin(), scans[s].end());
  }
  f.scanStart[scans.size()] = static_cast<std::uint32_t>(f.peaks.size());
  return f;
}

// A word that is not negative is the intensity of the current bin and moves on by one; a negative
// word skips that many bins. So 5 fills bin 0, -3 passes bins 1 to 3, 0 fills bin 4 and 7 fills
// bin 5. Reading back drops the stored zero.
TEST(SynthRunLengthWords, WorkedExampleWithAZeroIntensityBin) {
  // Peaks (0, 5) and (5, 7) with bin 4 holding a stored 0: words 5, -3, 0, 7.
  const std::vector<ScanPeak> peaks = {{0, 5}, {4, 0}, {5, 7}};
  EXPECT_EQ(tdfsynth::runLengthWords(peaks), (std::vector<std::int32_t>{5, -3, 0, 7}));
  const std::vector<ScanPeak> expected = {{0, 5}, {5, 7}};
  EXPECT_EQ(plain::fromRunLength({5, -3, 0, 7}), expected);
  // Without the zero the skip covers it.
  EXPECT_EQ(tdfsynth::runLengthWords(expected), (std::vector<std::int32_t>{5, -4, 7}));
  // A first peak beyond bin 0 starts with a skip; -3, 9 is the peak (3, 9).
  EXPECT_EQ(tdfsynth::runLengthWords(std::vector<ScanPeak>{{3, 9}}), (std::vector<std::int32_t>{-3, 9}));
}

// Bins must strictly increase, so a repeated bin and a step back are both refused. An intensity of
// 0x80000000 exceeds the largest positive 32-bit signed value and would read as a skip.
TEST(SynthRunLengthWords, RefusesWhatTheWordsCannotHold) {
  EXPECT_THROW(tdfsynth::runLengthWords(std::vector<ScanPeak>{{5, 1}, {5, 2}}), std::invalid_argument);
  EXPECT_THROW(tdfsynth::runLengthWords(std::vector<ScanPeak>{{5, 1}, {3, 2}}), std::invalid_argument);
  EXPECT_THROW(tdfsynth::runLengthWords(std::vector<ScanPeak>{{0, 0x80000000u}}), std::invalid_argument);
}

// Each difference counts from the previous bin, the first from -1: 0 + 1 = 1, 2 - 0 = 2, 5 - 2 =
// 3. A zero intensity keeps its pair. A repeated bin would give a difference of 0 and is refused.
TEST(SynthDeltaPairWords, WorkedExample) {
  // Pairs (1, 10), (2, 0), (3, 30) are the peaks (0, 10), (2, 0) and (5, 30).
  const std::vector<ScanPeak> peaks = {{0, 10}, {2, 0}, {5, 30}};
  EXPECT_EQ(tdfsynth::deltaPairWords(peaks), (std::vector<std::uint32_t>{1, 10, 2, 0, 3, 30}));
  EXPECT_THROW(tdfsynth::deltaPairWords(std::vector<ScanPeak>{{4, 1}, {4, 1}}), std::invalid_argument);
}

// The first word is the number of scans, which is also where the first scan starts; each later
// word is the length of the scan before. Running sums give the starts 3, 7 and 9. The last scan's
// length is not stored and follows from the total n, so one scan of 6 words yields just 1.
TEST(SynthScanIndexWords, WorkedExampleAndEdges) {
  // Three scans of 4, 2 and 0 words: index words 3, 4, 2; with n = 9 the scans are [3, 7),
  // [7, 9) and [9, 9).
  EXPECT_EQ(tdfsynth::scanIndexWords(std::vector<std::uint32_t>{4, 2, 0}), (std::vector<std::uint32_t>{3, 4, 2}));
  EXPECT_EQ(tdfsynth::scanIndexWords(std::vector<std::uint32_t>{6}), (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(tdfsynth::scanIndexWords(std::vector<std::uint32_t>{}).empty());
}

// The lowest bytes of all words come first, then the next higher ones: 1 and 5 from the two words,
// then 2 and 6.
TEST(SynthBytePlanes, ByteJOfWordIAtJTimesNPlusI) {
  std::vector<std::uint8_t> bytes;
  tdfsynth::toBytePlanes(std::vector<std::uint32_t>{0x04030201u, 0x08070605u}, bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 5, 2, 6, 3, 7, 4, 8}));
}

TEST(SynthType2Block, WorkedExampleFrameDecodes) {
  const FramePeaks frame = frameOf({{{0, 10}, {5, 30}}, {{7, 2}}, {}});
  BlockEncoder encoder;
  std::vector<std::uint8_t> block;
  encoder.encodeType2(frame, block);
  // An ASSERT, since the steps below take the payload's extent from the block size.
  ASSERT_EQ(plain::u32(block.data()), block.size());
  EXPECT_EQ(plain::u32(block.data() + 4), 3u);
  // Differences restart in each scan: the single peak at bin 7 of scan 1 is stored as 7 + 1 = 8,
  // not relative to bin 5 of scan 0.
  const auto words = plain::fromPlanes(plain::zstdDecompress(block.data() + 8, block.size() - 8));
  // Index 3, 4, 2, then the pairs of scans 0 and 1; scan 2 is empty and ends at n = 9.
  EXPECT_EQ(words, (std::vector<std::uint32_t>{3, 4, 2, 1, 10, 5, 30, 8, 2}));
  const FramePeaks decoded = plain::decodeType2(block.data(), block.size());
  EXPECT_EQ(decoded.peaks, frame.peaks);
  EXPECT_EQ(decoded.scanStart, frame.scanStart);
}

// With no peaks there is no compressed payload at all, yet the header still records the 5 scans.
TEST(SynthType2Block, FrameWithoutPeaksIsTheHeaderAlone) {
  BlockEncoder encoder;
  std::vector<std::uint8_t> block;
  encoder.encodeType2(frameOf({{}, {}, {}, {}, {}}), block);
  ASSERT_EQ(block.size(), 8u);
  EXPECT_EQ(plain::u32(block.data()), 8u);
  EXPECT_EQ(plain::u32(block.data() + 4), 5u);
}

TEST(SynthType1Block, OffsetsDelimitLzfScansAndEmptyScansHaveNoBytes) {
  const FramePeaks frame = frameOf({{{0, 5}, {5, 7}}, {}, {{100, 3}, {101, 4}, {400, 1}}});
  BlockEncoder encoder;
  std::vector<std::uint8_t> block;
  encoder.encodeType1(frame, block);
  EXPECT_EQ(plain::u32(block.data()), block.size());
  EXPECT_EQ(plain::u32(block.data() + 4), 3u);
  const std::uint32_t s0 = plain::u32(block.data() + 8);
  // Three scans need four offsets of 4 bytes after the 8-byte header, so the first payload starts
  // at 8 + 16 = 24.
  EXPECT_EQ(s0, 8u + 4u * 4u);
  EXPECT_EQ(plain::u32(block.data() + 12 + 4), plain::u32(block.data() + 12));  // scan 1 is empty
  // The fourth offset, at 8 + 3 * 4 = 20, closes the last scan and equals the block size.
  EXPECT_EQ(plain::u32(block.data() + 20), block.size());
  EXPECT_EQ(plain::lzfWords(block.data() + s0, plain::u32(block.data() + 12) - s0),
            (std::vector<std::int32_t>{5, -4, 7}));
  const FramePeaks decoded = plain::decodeType1(block.data(), block.size());
  EXPECT_EQ(decoded.peaks, frame.peaks);
  EXPECT_EQ(decoded.scanStart, frame.scanStart);
}

TEST(SynthType1Block, ScanPayloadAbove64KiBIsRefused) {
  // 20000 peaks of distinct, irregular intensities: far more than 65536 bytes after LZF.
  std::vector<ScanPeak> peaks;
  // A fixed start value makes the generated peaks the same on each run.
  std::uint32_t state = 12345;
  for (std::uint32_t i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    // The top two bits add 0 to 3 to 4 * i, so bins are irregular but still strictly increasing.
    // Intensities stay within 24 bits, so neither rule of the run-length words refuses them before
    // the size limit is reached.
    peaks.push_back({4 * i + (state >> 30), (state >> 8) & 0xffffff});
  }
  BlockEncoder encoder;
  std::vector<std::uint8_t> block;
  try {
    encoder.encodeType1(frameOf({peaks}), block);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The message must name the limit, so another runtime_error does not pass for this one.
    EXPECT_NE(std::string(e.what()).find("65536"), std::string::npos) << e.what();
  }
}

TEST(SynthType3Block, LinePartThenProfilePart) {
  BlockEncoder encoder;
  std::vector<std::uint8_t> block;
  const std::vector<double> mz = {100.5, 200.25, 300.125};
  const std::vector<float> intensity = {1.0f, 2.0f, 3.0f};
  const std::vector<float> width = {0.1f, 0.2f, 0.3f};
  const std::vector<std::uint32_t> profile = {0, 7, 70000, 1};
  encoder.encodeType3(mz, intensity, width, true, profile, block);
  const std::uint32_t total = plain::u32(block.data());
  const std::uint32_t line = plain::u32(block.data() + 4);
  EXPECT_EQ(total, block.size());
  EXPECT_GT(line, 0u);
  // The decoder is told the number of line peaks and whether widths are present, matching the
  // arguments of the encoder call.
  const plain::Spectrum s = plain::decodeType3(block.data(), 3, true);
  EXPECT_EQ(s.mz, mz);
  EXPECT_EQ(s.intensity, intensity);
  EXPECT_EQ(s.width, width);
  EXPECT_EQ(s.profile, profile);

  // No line peaks: L = 0 and the profile follows the header at once.
  encoder.encodeType3({}, {}, {}, false, profile, block);
  // The buffer still held the first block, whose line length was above 0, so reading 0 here also
  // shows that encoding replaces old content.
  EXPECT_EQ(plain::u32(block.data() + 4), 0u);
  EXPECT_EQ(plain::decodeType3(block.data(), 0, false).profile, profile);
}

TEST(SynthZstd, ContentSizeIsRecordedUnlessAskedNotTo) {
  BlockEncoder encoder;
  const std::vector<std::uint8_t> data(1000, 7);
  std::vector<std::uint8_t> with;
  std::vector<std::uint8_t> without;
  encoder.zstdCompress(data.data(), data.size(), true, with);
  encoder.zstdCompress(data.data(), data.size(), false, without);
  EXPECT_EQ(ZSTD_getFrameContentSize(with.data(), with.size()), 1000u);
  EXPECT_EQ(ZSTD_getFrameContentSize(without.data(), without.size()), ZSTD_CONTENTSIZE_UNKNOWN);
  // Both are valid frames of the same content.
  std::vector<std::uint8_t> out(1000);
  // The output buffer is sized by hand because this frame does not say how much it holds.
  EXPECT_EQ(ZSTD_decompress(out.data(), out.size(), without.data(), without.size()), 1000u);
  EXPECT_EQ(out, data);
}

// A match table that kept entries from an earlier call could change which matches are found, and
// so the bytes. Compressing the reversed input in between would bring that to light.
TEST(SynthLzf, SameInputGivesSameBytesWhateverWasCompressedBefore) {
  std::vector<std::uint8_t> input(4000);
  for (std::size_t i = 0; i < input.size(); ++i) {
    // The pattern repeats every 13 bytes, which gives the compressor matches to find.
    input[i] = static_cast<std::uint8_t>((i * 7) % 13);
  }
  std::vector<std::uint8_t> first;
  tdfsynth::lzfCompress(input.data(), input.size(), first);
  std::vector<std::uint8_t> other(input.rbegin(), input.rend());
  std::vector<std::uint8_t> scratch;
  tdfsynth::lzfCompress(other.data(), other.size(), scratch);
  std::vector<std::uint8_t> second;
  tdfsynth::lzfCompress(input.data(), input.size(), second);
  EXPECT_EQ(first, second);
  std::vector<std::uint8_t> back(input.size());
  // lzf_decompress returns the number of bytes written, or 0 on failure, so comparing with the
  // input size catches both errors and short output.
  EXPECT_EQ(lzf_decompress(first.data(), static_cast<unsigned>(first.size()), back.data(),
                           static_cast<unsigned>(back.size())),
            input.size());
  EXPECT_EQ(back, input);
}

}  // namespace
