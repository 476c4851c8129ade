/*
 * Builds blocks and containers in memory and reads them back at byte offsets worked out by hand,
 * so that a moved, widened or padded field shows up as a wrong number. Each test makes its own
 * bytes and shares nothing with the others. Many stored offsets are relative: they count from the
 * start of a block, an entry or a section, and the tests add that start themselves.
 */
#include "plain_reader.hpp"

#include <qdxsynth/blocks.hpp>
#include <qdxsynth/spectrum_blocks.hpp>
#include <qdxsynth/variable_tables.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using plain::Bytes;
using plain::le16;
using plain::le32;

// The table starts with its own total size, and the word at 8 gives the first entry's offset. An
// entry is an 8-byte head, whose third 16-bit word counts values rather than bytes, followed by
// the texts.
TEST(QdxBlocks, TypedTextEntriesAreNulTerminatedTexts) {
  // Value count 2 with the payload a, b, NUL, c, d, NUL; count 3 with a, NUL, NUL, b, NUL.
  const Bytes t = qdxsynth::typedStringTable({{7, {"ab", "cd"}}, {9, {"a", "", "b"}}});
  EXPECT_EQ(le16(t, 4), 0x0013);
  EXPECT_EQ(le16(t, 6), 0xBFA0);
  EXPECT_EQ(le32(t, 0), t.size());
  EXPECT_EQ(le32(t, 8), 16u);
  EXPECT_EQ(le16(t, 12), 2);
  const std::size_t first = 16;
  EXPECT_EQ(le16(t, first), 14);  // 8 + 6 payload bytes
  EXPECT_EQ(le16(t, first + 2), 7);
  EXPECT_EQ(le16(t, first + 4), 2);
  EXPECT_EQ(Bytes(t.begin() + first + 8, t.begin() + first + 14), (Bytes{'a', 'b', 0, 'c', 'd', 0}));
  // 16 + 14 = 30. The second payload has 5 bytes, so the table ends at 30 + 8 + 5 = 43; comparing
  // up to t.end() also shows that no padding follows.
  const std::size_t second = first + 14;
  EXPECT_EQ(le16(t, second + 4), 3);
  EXPECT_EQ(Bytes(t.begin() + static_cast<std::ptrdiff_t>(second + 8), t.end()), (Bytes{'a', 0, 0, 'b', 0}));

  // The four key bytes sit between the 16-byte head and the entries, which moves the first entry
  // from 16 to 20.
  const Bytes e = qdxsynth::typedIntTable({{3, {}}}, qdxsynth::TableKey{1, 2, 3, 4});
  EXPECT_EQ(le16(e, 4), 0x0021);
  EXPECT_EQ(le32(e, 8), 20u);
  EXPECT_EQ(Bytes(e.begin() + 16, e.begin() + 20), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(le16(e, 20), 8);  // an entry without values still has its size
  EXPECT_EQ(le16(e, 24), 0);
}

TEST(QdxBlocks, ValueAndStringEntries) {
  // An entry is a 2-byte number and 8 bytes for the value, so the second entry starts at 26 and
  // its double at 28.
  const Bytes v = qdxsynth::valueTable({qdxsynth::ValueEntry::ofInt(4, 42), qdxsynth::ValueEntry::ofDouble(5, 2.5)});
  EXPECT_EQ(v.size(), 16u + 2 * 10u);
  EXPECT_EQ(le16(v, 16), 4);
  EXPECT_EQ(Bytes(v.begin() + 18, v.begin() + 22), (Bytes{0x2A, 0, 0, 0}));
  EXPECT_EQ(plain::f64(v, 28), 2.5);
  const Bytes s = qdxsynth::stringTable({{6, "ESI"}, {8, ""}}, qdxsynth::TableKey{0, 1, 0, 0});
  EXPECT_EQ(le16(s, 4), 0x000E);
  const std::size_t entry = 20;
  EXPECT_EQ(le16(s, entry + 4), 4);  // three characters and their NUL
  EXPECT_EQ(plain::text(s, entry + 8, le16(s, entry + 4)), "ESI");
  const std::size_t empty = entry + le16(s, entry);
  EXPECT_EQ(le16(s, empty + 2), 8);
  EXPECT_EQ(le16(s, empty + 4), 0);  // an empty text has length 0
  EXPECT_EQ(qdxsynth::valueTable({}).size(), 16u);
}

// Ten offsets start at byte 8, and 0 marks an absent text. Text 0 therefore ends where text 3
// begins, not at slot 1, and text 9 ends with the block.
TEST(QdxBlocks, DescriptionTextsRunToTheNextPresentOffset) {
  qdxsynth::AnalysisDescription d;
  d.texts[0] = "zero";
  d.texts[3] = "three";
  d.texts[9] = "nine";
  const Bytes b = qdxsynth::analysisDescriptionBlock(d);
  std::vector<std::size_t> offsets;
  for (int k = 0; k < 10; ++k) offsets.push_back(le32(b, 8 + 4 * static_cast<std::size_t>(k)));
  EXPECT_EQ(offsets[0], 64u);
  EXPECT_EQ(offsets[1], 0u);
  const auto texts = plain::textsByOffsets(b, 0, offsets, b.size());
  EXPECT_EQ(texts[0], "zero");
  EXPECT_EQ(texts[3], "three");
  EXPECT_EQ(texts[9], "nine");
  EXPECT_TRUE(texts[5].empty());
  const Bytes c = qdxsynth::compressionInfoBlock(qdxsynth::Codec::None);
  EXPECT_EQ(c.size(), 12u);
  EXPECT_EQ(c[10], 0);
}

TEST(QdxBlocks, QuickInfoRecordAndIndexEntryContainers) {
  qdxsynth::QuickInfo q;
  q.ticks = 123456789012ull;
  q.spectrumNumber = 17;
  q.polarity = 1;
  q.acquisitionMode = 1;
  q.msLevel = 1;
  q.scanMode = 2;
  q.parentMasses = {523.25f};
  q.calibrationBlob = {1, 0, 0, 0, 9, 8, 7};
  const Bytes c = qdxsynth::quickInfoContainer(q);
  EXPECT_EQ(le16(c, 4), 0x5001);
  EXPECT_EQ(le32(c, 8), c.size());
  const std::size_t e = 12 + le16(c, 12 + 4);
  EXPECT_EQ(le16(c, e), 60 + 4 + 3);       // end of the record's data
  EXPECT_EQ(le16(c, e + 2), 60);           // parent masses
  EXPECT_EQ(le16(c, e + 4), 64);           // calibration bytes
  EXPECT_EQ(plain::le64(c, e + 8), 123456789012ull);
  EXPECT_EQ(le32(c, e + 20), 17u);
  EXPECT_EQ(Bytes(c.begin() + static_cast<std::ptrdiff_t>(e + 48), c.begin() + static_cast<std::ptrdiff_t>(e + 52)),
            (Bytes{1, 1, 1, 2}));
  EXPECT_EQ(le32(c, e + 56), 1u);          // the blob's first four bytes
  EXPECT_EQ(plain::f32(c, e + 60), 523.25f);
  EXPECT_EQ(Bytes(c.begin() + static_cast<std::ptrdiff_t>(e + 64), c.begin() + static_cast<std::ptrdiff_t>(e + 67)),
            (Bytes{9, 8, 7}));

  // With no masses and a blob of just four bytes, nothing follows the fixed 60 bytes, and both
  // offsets are 0 instead of pointing at the end.
  q.msLevel = 0;
  q.parentMasses.clear();
  q.calibrationBlob = {1, 0, 0, 0};
  const Bytes bare = qdxsynth::quickInfoContainer(q);
  const std::size_t f = 12 + 12;
  EXPECT_EQ(le16(bare, f), 60);
  EXPECT_EQ(le16(bare, f + 2), 0);
  EXPECT_EQ(le16(bare, f + 4), 0);
  q.msLevel = 2;  // the MS level is the number of parent masses
  EXPECT_THROW(qdxsynth::quickInfoContainer(q), std::invalid_argument);

  // The offset 0x123456789 needs more than 32 bits, so a writer that cut it short would fail here.
  const Bytes i = qdxsynth::indexEntry(0x2002, 41, 0x123456789ull);
  EXPECT_EQ(i.size(), 48u);
  EXPECT_EQ(le32(i, 8), 48u);  // contained data size: 24 bytes of entry
  EXPECT_EQ(le16(i, 12), 0x2002);
  EXPECT_EQ(le32(i, 24), 41u);
  EXPECT_EQ(plain::le64(i, 28), 0x123456789ull);
}

// Field offsets count from byte 52. For two lines, layout 1 gives 52 + 40 + 8 + 2 * 8 = 116 bytes
// and layout 2 gives 52 + 44 + 16 + 2 * 16 = 144.
TEST(QdxBlocks, LineBlockFieldOffsetsFollowTheLayout) {
  const std::vector<double> pos = {10.25, 20.5}, intensity = {100.0, 200.0}, width = {1.5, 1.75};
  for (const auto layout : {qdxsynth::LineLayout::Float32, qdxsynth::LineLayout::Float64,
                            qdxsynth::LineLayout::Float64Positions}) {
    Bytes b;
    qdxsynth::LineArrays a;
    a.positions = pos;
    a.intensities = intensity;
    a.widths = width;
    qdxsynth::appendLineSpectrumBlock(b, layout, a);
    const std::uint32_t l = static_cast<std::uint32_t>(layout);
    const std::size_t extended = l == 2 ? 44 : 40;
    const std::size_t posBytes = l == 1 ? 8 : 16, attrBytes = l == 2 ? 16 : 8;
    EXPECT_EQ(le32(b, 20), l);
    EXPECT_EQ(le32(b, 24), 2u);
    EXPECT_EQ(le32(b, 52 + 4), extended);
    EXPECT_EQ(le32(b, 52 + 8), extended + posBytes);
    EXPECT_EQ(le32(b, 52 + 12), extended + posBytes + attrBytes);
    EXPECT_EQ(le32(b, 52 + 16), 0u);  // no areas
    EXPECT_EQ(b.size(), 52 + extended + posBytes + 2 * attrBytes);
    const plain::LineSpectrum read = plain::readLine(b, 0);
    // Exact comparison works in the 32-bit layout too, because 10.25, 20.5, 1.5 and 1.75 have
    // exact float values.
    EXPECT_EQ(read.position, pos);
    EXPECT_EQ(read.width, width);
  }
}

}  // namespace
