/*
 * Checks how the block types of a QDX file are parsed, using small byte images, some damaged at
 * chosen positions. readBlock writes such an image to a file, opens a blocked reader on it and
 * lets the block read itself; failureOf runs the same path and turns a format error into its text.
 * Accepting cases check decoded fields or where the reader stops. Rejecting cases plant a bad
 * size, count, offset or type, so their byte offsets and expected messages depend on the layout
 * the builders write.
 */
#include "qdx_test_bytes.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/analysis_description_block.hpp"
#include "qdx2sql/qdxlib/analysis_header_block.hpp"
#include "qdx2sql/qdxlib/calibration_block.hpp"
#include "qdx2sql/qdxlib/compression_info_block.hpp"
#include "qdx2sql/qdxlib/instrument_info_block.hpp"
#include "qdx2sql/qdxlib/var_tab_desc_block.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <gtest/gtest.h>

namespace {

using namespace qdx_test;
using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::QDXBlockedReader;
using namespace QARN::io::QDX;

/// Reads a block of type B from the start of a file holding `bytes`.
template <class B>
B readBlock(const Bytes& bytes) {
  // The fixture and the reader are gone once this returns, so the block has to hold its own texts
  // and data.
  FileFixture f(bytes);
  QDXBlockedReader reader(f.path());
  B block;
  block.Read(reader);
  return block;
}

// Catches the format error type alone: another exception escapes and fails the test, and "no
// error" stands for a block that was read without complaint.
template <class B>
std::string failureOf(const Bytes& bytes) {
  try {
    readBlock<B>(bytes);
  } catch (const Qdx2SqlFileFormatError& e) {
    return e.what();
  }
  return "no error";
}

// --- analysis description --------------------------------------------------------------------

/// A description block of `size` bytes with the given text offsets and 'a'.. filled texts.
Bytes descriptionWithOffsets(const std::array<std::uint32_t, 10>& offsets, std::uint32_t size) {
  // The fixed part is 8 header bytes, ten offsets of 4 bytes and 16 zero bytes, 64 in all; the
  // filler begins there. A `size` below 64 still yields 64 bytes, which lets a test declare less
  // than the fixed part.
  ByteWriter w;
  w.u32(size).u16(0x3003).u16(kVersion);
  for (auto o : offsets) w.u32(o);
  w.zeros(16);
  Bytes b = w.take();
  for (std::uint32_t i = 64; i < size; ++i) b.push_back(static_cast<std::uint8_t>('a' + i % 26));
  return b;
}

TEST(AnalysisDescription, TextLengthsFollowFromTheOffsets) {
  const auto block = readBlock<AnalysisDescriptionBlock>(
      descriptionWithOffsets({100, 0, 0, 120, 0, 0, 0, 0, 0, 0}, 130));
  // An offset of 0 means no text. The others end at the next non-zero offset or at the block's
  // end: 100 to 120 gives 20 bytes, and 120 to 130 gives 10.
  EXPECT_EQ(block.texts[0].size(), 20u);
  EXPECT_EQ(block.texts[3].size(), 10u);
  for (std::size_t k : {1, 2, 4, 5, 6, 7, 8, 9}) EXPECT_TRUE(block.texts[k].empty()) << k;

  // The last offset at the block's end gives an empty text; a text pointing behind its
  // successor is empty too.
  const auto atEnd = readBlock<AnalysisDescriptionBlock>(descriptionWithOffsets({70, 0, 0, 0, 0, 0, 0, 0, 0, 80}, 80));
  EXPECT_EQ(atEnd.texts[0].size(), 10u);
  EXPECT_TRUE(atEnd.texts[9].empty());
  // Text 0 starts at 90 but its successor at 70, so its length would be negative and is taken as
  // empty; text 1 runs from 70 to the end at 100.
  const auto backwards = readBlock<AnalysisDescriptionBlock>(descriptionWithOffsets({90, 70, 0, 0, 0, 0, 0, 0, 0, 0}, 100));
  EXPECT_TRUE(backwards.texts[0].empty());
  EXPECT_EQ(backwards.texts[1].size(), 30u);
}

TEST(AnalysisDescription, NamedTextsAndFieldsWithNulsStripped) {
  const auto block = readBlock<AnalysisDescriptionBlock>(analysisDescription(
      {"zero", "maXis", "op", "otof", "4.1", "method.m", "", "", "sample 1", "desc"}, 7, 12.9f, 3, 2, 3));
  EXPECT_EQ(block.InstrumentName(), "maXis");
  EXPECT_EQ(block.OperatorName(), "op");
  EXPECT_EQ(block.AcquisitionSoftware(), "otof");
  EXPECT_EQ(block.AcquisitionSoftwareVersion(), "4.1");
  EXPECT_EQ(block.AcquisitionMethod(), "method.m");
  EXPECT_EQ(block.SampleName(), "sample 1");
  EXPECT_EQ(block.Description(), "desc");
  EXPECT_TRUE(block.texts[6].empty());
  EXPECT_EQ(block.instrumentFamily, 7);
  EXPECT_FLOAT_EQ(block.serialNumber, 12.9f);
  EXPECT_EQ(block.instrumentRevision, 3);
  EXPECT_EQ(block.instrumentSourceType, 2);
}

TEST(AnalysisDescription, TextsRunningPastTheBlockAreRejected) {
  // Text 0 would run from 100 to the next offset 200, behind the block's end at 150.
  EXPECT_EQ(failureOf<AnalysisDescriptionBlock>(descriptionWithOffsets({100, 200, 0, 0, 0, 0, 0, 0, 0, 0}, 150)),
            "QDX: text field (100 x 1 bytes at position 100) runs past the end of its block at position 150");
  // A size below the fixed part.
  EXPECT_EQ(failureOf<AnalysisDescriptionBlock>(descriptionWithOffsets({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 63)),
            "QDX: block of type 12291 at position 0 has size 63, less than its fixed part of 64 bytes");
}

// --- calibration -------------------------------------------------------------------------------

TEST(CalibrationBlockRead, KeepsTheBlobAndEndsAtTheBlock) {
  const Bytes blob = {1, 2, 3, 4, 5};
  FileFixture f(concat({calibrationBlock(blob), calibrationBlock({})}));
  QDXBlockedReader reader(f.path());
  CalibrationBlock first;
  first.Read(reader);
  EXPECT_EQ(first.data, blob);
  // Twelve header bytes plus five of data end at 17, where the next block starts; the empty one
  // adds its 12 bytes and ends at 29.
  EXPECT_EQ(reader.tell(), 17u);
  CalibrationBlock empty;
  empty.Read(reader);
  EXPECT_TRUE(empty.data.empty());
  EXPECT_EQ(reader.tell(), 29u);
}

TEST(CalibrationBlockRead, ASizeBeyondTheFileFailsBeforeAllocating) {
  Bytes b = calibrationBlock({1, 2});
  // The size field is the first four bytes. It now claims 2147483647 bytes in a file of 14, and
  // must be compared with the file length before it is used to reserve memory.
  setU32(b, 0, 0x7FFFFFFF);
  EXPECT_EQ(failureOf<CalibrationBlock>(b),
            "QDX: block of type 6 at position 0 with size 2147483647 runs past the end of the file (14 bytes)");
  Bytes wrongType = calibrationBlock({});
  setU16(wrongType, 4, 0x0005);
  EXPECT_EQ(failureOf<CalibrationBlock>(wrongType),
            "QDX: expected resource type: 6, got: 5 current offset: 12; expected version: 49056, got: 49056");
}

// --- compression information -----------------------------------------------------------------

TEST(CompressionInfo, TheIdReadsInMixedEndianOrder) {
  // The explicit length 5 keeps the two trailing NULs in the string, where a plain literal would
  // be cut at the first one; the name must come back as "VLC".
  const auto block = readBlock<CompressionInfoBlock>(compressionInfo({compressionEntry(vlcIdBytes(), std::string("VLC\0\0", 5))}));
  ASSERT_EQ(block.entries.size(), 1u);
  EXPECT_EQ(block.entries[0].CompressorIdText(), "4f1ea0cb-5a6a-43ed-9562-d6d873034577");
  EXPECT_EQ(block.entries[0].name, "VLC");
}

TEST(CompressionInfo, NamesAndEntrySizes) {
  // No name; then an entry with 5 bytes beyond its name, which the next entry's start skips.
  const auto block = readBlock<CompressionInfoBlock>(
      compressionInfo({compressionEntry(Bytes(16, 0x11), ""), compressionEntry(vlcIdBytes(), "n", 5),
                       compressionEntry(Bytes(16, 0x22), "last")}));
  ASSERT_EQ(block.entries.size(), 3u);
  EXPECT_TRUE(block.entries[0].name.empty());
  EXPECT_EQ(block.entries[1].name, "n");
  EXPECT_EQ(block.entries[2].name, "last");
  // Sixteen equal bytes give this text in any byte order, so the check is about position: the
  // reader must advance by the second entry's stated size, past its five extra bytes, to find this
  // entry.
  EXPECT_EQ(block.entries[2].CompressorIdText(), "22222222-2222-2222-2222-222222222222");
  EXPECT_TRUE(readBlock<CompressionInfoBlock>(compressionInfo({})).entries.empty());
}

TEST(CompressionInfo, DamagedEntriesAreRejected) {
  Bytes longName = compressionInfo({compressionEntry(vlcIdBytes(), "abc")});
  // The name length sits 2 bytes into the entry at 12. The name starts behind the 24-byte fixed
  // part at 36 and the block ends at 39, which leaves 3 bytes for the 4000 claimed.
  setU16(longName, 12 + 2, 4000);
  EXPECT_EQ(failureOf<CompressionInfoBlock>(longName),
            "QDX: text field (4000 x 1 bytes at position 36) runs past the end of its block at position 39");
  Bytes smallEntry = compressionInfo({compressionEntry(vlcIdBytes(), "abc"), compressionEntry(vlcIdBytes(), "")});
  // An entry size of 0 would leave the reader at the same position for the next entry, so sizes
  // below the fixed part are refused.
  setU16(smallEntry, 12, 0);
  EXPECT_EQ(failureOf<CompressionInfoBlock>(smallEntry),
            "QDX: compression info entry at position 12 has size 0, less than its fixed part of 24 bytes");
  Bytes manyEntries = compressionInfo({compressionEntry(vlcIdBytes(), "")});
  // The count is held against the space left in the block: 255 x 24 is 6120 bytes, and 24 remain
  // between 12 and 36.
  manyEntries[10] = 255;
  EXPECT_EQ(failureOf<CompressionInfoBlock>(manyEntries),
            "QDX: compression info entries (255 x 24 bytes at position 12) runs past the end of its block at position "
            "36");
}

// --- instrument information --------------------------------------------------------------------

TEST(InstrumentInfo, TextsAndExtensionEntries) {
  FileFixture f(concat({instrumentInfo({std::string("ABC\0", 4), "second", "12"}, 3), plainBlock(0x4001)}));
  QDXBlockedReader reader(f.path());
  InstrumentInfoBlock block;
  block.Read(reader);
  EXPECT_EQ(block.texts[0], "ABC");
  EXPECT_EQ(block.texts[1], "second");
  EXPECT_EQ(block.texts[2], "12");
  EXPECT_EQ(block.extensionCount, 3);
  // The sum is 124: 40 fixed bytes, "ABC" and its NUL, "second", "12" and three extension entries
  // of 24 bytes.
  EXPECT_EQ(reader.tell(), 40u + 3 + 1 + 6 + 2 + 72);  // behind the last extension entry
}

TEST(InstrumentInfo, DamagedCountsAndSizesAreRejected) {
  Bytes tooMany = instrumentInfo({"a", "", ""}, 1);
  setU16(tooMany, 38, 1000);
  EXPECT_EQ(failureOf<InstrumentInfoBlock>(tooMany),
            "QDX: extension entries (1000 x 24 bytes at position 41) runs past the end of its block at position 65");
  Bytes zeroEntry = instrumentInfo({"a", "", ""}, 2);
  setU16(zeroEntry, 41, 0);
  EXPECT_EQ(failureOf<InstrumentInfoBlock>(zeroEntry),
            "QDX: extension entry at position 41 has size 0, less than its fixed part of 24 bytes");
  Bytes longText = instrumentInfo({"a", "", ""});
  setU16(longText, 32, 2);
  EXPECT_EQ(failureOf<InstrumentInfoBlock>(longText),
            "QDX: text field (2 x 1 bytes at position 40) runs past the end of its block at position 41");
}

// --- variable description table ----------------------------------------------------------------

TEST(VarTabDesc, EntriesWithTheirTexts) {
  const auto block = readBlock<VarTabDescBlock>(varDescTable(
      {varDescEntry(3, 5, 0, {"Perm", "Group", "Disp", "Val", "%d", "\xB5s"}, 4), varDescEntry(9, 10, 1, {"Only"})}));
  // The two entries differ in length, so the second is found through the size of the first. Texts
  // left out at the end of an entry read as empty.
  ASSERT_EQ(block.entries.size(), 2u);
  const auto& a = *block.entries[0];
  EXPECT_EQ(a.fileIndex, 3);
  EXPECT_EQ(a.typeCode, 5);
  EXPECT_EQ(a.vectorFlag, 0);
  EXPECT_EQ(a.PermanentName(), "Perm");
  EXPECT_EQ(a.DisplayGroupName(), "Group");
  EXPECT_EQ(a.DisplayName(), "Disp");
  EXPECT_EQ(a.DisplayValueText(), "Val");
  EXPECT_EQ(a.DisplayFormat(), "%d");
  EXPECT_EQ(a.DisplayDimension(), "\xB5s");  // as stored; its NUL and the padding behind it are stripped
  const auto& b = *block.entries[1];
  EXPECT_EQ(b.PermanentName(), "Only");
  EXPECT_TRUE(b.DisplayName().empty());
  EXPECT_EQ(b.vectorFlag, 1);
}

TEST(VarTabDesc, EntrySizesBelowTheFixedPartAndCountsBeyondTheBlockAreRejected) {
  Bytes small = varDescTable({varDescEntry(1, 5, 0, {"A"}), varDescEntry(2, 5, 0, {"B"})});
  // One byte less than the fixed part, the largest size that must be refused.
  setU16(small, 12, 19);
  EXPECT_EQ(failureOf<VarTabDescBlock>(small),
            "QDX: variable description entry at position 12 has size 19, less than its fixed part of 20 bytes");
  Bytes many = varDescTable({varDescEntry(1, 5, 0, {"A"})});
  // 60000 entries would need at least 1200000 bytes; the block holds 22 behind position 12, the
  // fixed 20 and "A" with its NUL.
  setU16(many, 10, 60000);
  EXPECT_EQ(failureOf<VarTabDescBlock>(many),
            "QDX: variable description entries (60000 x 20 bytes at position 12) runs past the end of its block at "
            "position 34");
}

// --- analysis header ---------------------------------------------------------------------------

TEST(AnalysisHeader, FieldsTextDescriptionAndPool) {
  const Bytes description = analysisDescription({"", "name", "", "", "", "", "", "", "", ""}, 2);
  // The header carries three blocks of different types, and the description, the variable table
  // and the calibrations must each be found among them.
  const auto block = readBlock<AnalysisHeaderBlock>(
      analysisHeader({calibrationBlock({9}), description, varDescTable({varDescEntry(1, 5, 0, {"X"})})}, "hello",
                     250));
  EXPECT_EQ(block.text, "hello");
  EXPECT_EQ(block.timeBase, 250u);
  EXPECT_EQ(block.day, 24);
  EXPECT_EQ(block.month, 12);
  EXPECT_EQ(block.year, 2003);
  EXPECT_EQ(block.timeZoneOffset, 60);
  EXPECT_EQ(block.milliseconds, 250);
  EXPECT_EQ(block.seconds, 59);
  EXPECT_EQ(block.minutes, 58);
  EXPECT_EQ(block.hours, 23);
  ASSERT_TRUE(block.description);
  EXPECT_EQ(block.description->InstrumentName(), "name");
  EXPECT_EQ(block.description->instrumentFamily, 2);
  ASSERT_TRUE(block.VariableDescriptions());
  EXPECT_EQ(block.VariableDescriptions()->entries.at(0)->PermanentName(), "X");
  ASSERT_EQ(block.Calibrations().size(), 1u);
}

TEST(AnalysisHeader, DamagedTextAndTypeAreRejected) {
  Bytes longText = analysisHeader({}, "abc");
  // The text length is at byte 24 and the text starts behind the fixed 60 bytes; "abc" ends the
  // block at 63.
  setU16(longText, 24, 500);
  EXPECT_EQ(failureOf<AnalysisHeaderBlock>(longText),
            "QDX: text field (500 x 1 bytes at position 60) runs past the end of its block at position 63");
  Bytes wrongType = analysisHeader({});
  // 0x3002 is 12290, one above the expected 12289. The message reports offset 0 here, where a
  // calibration block of the wrong type reports 12.
  setU16(wrongType, 4, 0x3002);
  EXPECT_EQ(failureOf<AnalysisHeaderBlock>(wrongType),
            "QDX: expected resource type: 12289, got: 12290 current offset: 0; expected version: 49056, got: 49056");
}

}  // namespace
