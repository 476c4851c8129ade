/*
 * Checks the calibrator file encoding through byte offsets and size differences. Most cases encode
 * a record, change its version and compare the sizes, which shows the fields a version adds or
 * drops without a full parser. The sums are built from recurring parts: a record head or an array
 * head takes 8 bytes, an empty text 9. The last case goes through the disk and compares the file
 * with encodeFile.
 */
#include <qdxsynth-ami/calibrator_file.hpp>
#include <qdxsynth-ami/record_tags.hpp>

#include <qdxsynth/byte_writer.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>

namespace qdxsynth::ami {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(AmiCalibratorFile, Version2HeaderFramesTheOrganizerBlob) {
  CalibratorFile f;
  f.calibratorCount = 3;
  f.trailing = {0xEE};
  const Bytes blob = encodeBlob(f);
  const Bytes file = encodeFile(f);
  // Twelve bytes of format version, calibrator count and blob length, then the blob and one
  // trailing byte.
  ASSERT_EQ(file.size(), 12u + blob.size() + 1u);
  EXPECT_EQ(readU32(file, 0), 2u);
  EXPECT_EQ(readU32(file, 4), 3u);
  EXPECT_EQ(readU32(file, 8), blob.size());
  EXPECT_TRUE(std::equal(blob.begin(), blob.end(), file.begin() + 12));
  EXPECT_EQ(file.back(), 0xEE);
  // Organizer 1.2 without references: head, false, the lock-mass manager, the use-lock-mass flag.
  EXPECT_EQ(readU32(blob, 0), tags::kOrganizer);
  // Major 1 is written before minor 2, each as 16 little-endian bits, so a 32-bit read has the
  // minor number in its upper half.
  EXPECT_EQ(readU32(blob, 4), 0x00020001u);
  EXPECT_EQ(blob[8], 0);
  EXPECT_EQ(readU32(blob, 9), tags::kLockMassManager);
  f.blobLengthOverride = 1000;
  EXPECT_EQ(readU32(encodeFile(f), 8), 1000u);
}

TEST(AmiCalibratorFile, Version1FileHoldsPlainRecords) {
  CalibratorFile f;
  f.formatVersion = 1;
  f.records = {{7, -8, "ab", std::nullopt}, {1, 2, "xyz", -5}};
  const Bytes file = encodeFile(f);
  // Eight header bytes, then for each record three int32 values and its text without a terminator.
  ASSERT_EQ(file.size(), 8u + (12u + 2u) + (12u + 3u));
  EXPECT_EQ(readU32(file, 4), 2u);
  EXPECT_EQ(readU32(file, 8), 7u);
  EXPECT_EQ(readU32(file, 16), 2u);
  EXPECT_EQ(file[20], 'a');
  // The first record fills bytes 8 to 21, so the second starts at 22 and its length field is at
  // 30. The override -5 replaces the true length 3, but all three characters are still written, as
  // the size above shows.
  EXPECT_EQ(static_cast<std::int32_t>(readU32(file, 30)), -5);
}

TEST(AmiCalibratorFile, OrganizerAndManagerVersionsCarryTheirFields) {
  Organizer o;
  o.manager = CalibratorManager{1, {1, 1}, {{1, 2}, {3}}};  // every member given
  o.version = {1, 2};
  // The manager is set but version 1.2 does not write it, so this size is the baseline without it.
  const std::size_t v12 = encode(o).size();
  o.version = {1, 1};  // + manager bool, type, multi record (head, n, two arrays)
  // In order: the bool, the type, the record head, the array count, and two byte arrays with an
  // 8-byte array head each.
  EXPECT_EQ(encode(o).size(), v12 + 1 + 4 + 8 + 4 + (8 + 2) + (8 + 1));
  o.version = {1, 0};  // no use-lock-mass flag
  EXPECT_EQ(encode(o).size(), v12 + 1 + 4 + 8 + 4 + (8 + 2) + (8 + 1) - 1);

  LockMassManager m;
  m.version = {1, 0};
  const std::size_t m10 = encode(m).size();
  m.version = {1, 1};
  EXPECT_EQ(encode(m).size(), m10 + 16);  // empty status container: head and array head
  LockMassEntry e;
  e.calibrator.blob = {9, 9};
  e.version = {1, 3};
  const std::size_t e13 = encode(e).size();
  e.version = {1, 2};
  EXPECT_EQ(encode(e).size(), e13 + 4);  // status presence value
  e.present = 0;
  // Head, presence value and status presence value remain; the two-byte blob is still set but
  // skipped.
  EXPECT_EQ(encode(e).size(), 8u + 4u + 4u);

  ReferenceCalibrators r;
  ReferenceCalibratorEntry textEntry;
  textEntry.version = {0, 1};
  r.entries.assign(2, textEntry);  // head, two int32, an empty text
  r.version = {0, 1};
  // The first 16 bytes are the container's record head and array head; an entry takes 16 bytes
  // before its text.
  EXPECT_EQ(encode(r).size(), 16u + 2 * (16u + 9u));
  r.version = {0, 2};
  EXPECT_EQ(encode(r).size(), 16u + 2 * (16u + 9u) + 16u);  // and the status container
  r.entries.assign(1, ReferenceCalibratorEntry{});  // 0.3: a reference-transformation record 1.0
  // The entry's second 16 bytes are the nested record's head and the array head of its empty blob.
  EXPECT_EQ(encode(r).size(), 16u + (16u + 16u) + 16u);
}

TEST(AmiCalibratorFile, IsPlacedIntoAnAcquisitionDirectory) {
  qarn::test_support::TempDir dir("qdx-ami");
  CalibratorFile f;
  const std::filesystem::path path = placeCalibratorFile(dir.path().string(), f);
  EXPECT_EQ(path.filename(), "Calibrator.ami");
  const std::string content = qarn::test_support::readFile(path.string());
  const Bytes bytes = encodeFile(f);
  EXPECT_EQ(content, std::string(bytes.begin(), bytes.end()));
  // The directory is not created on demand; a missing one is an error.
  EXPECT_THROW(placeCalibratorFile(dir.path() .string() + "/missing.d", f), std::runtime_error);
}

}  // namespace
}  // namespace qdxsynth::ami
