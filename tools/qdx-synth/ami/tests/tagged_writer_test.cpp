/*
 * Checks the primitive forms and the version-dependent record layouts. Tags are recomputed from
 * the type names and compared with the constants, strings and arrays are read back at fixed
 * offsets, and records are encoded under neighbouring versions to compare their sizes. Since
 * default records have empty lists and texts, each size difference can be traced to the fields in
 * question.
 */
#include <qdxsynth-ami/lock_mass_records.hpp>
#include <qdxsynth-ami/record_tags.hpp>
#include <qdxsynth-ami/status_records.hpp>

#include <qdxsynth/byte_writer.hpp>

#include <gtest/gtest.h>

namespace qdxsynth::ami {
namespace {

TEST(AmiTaggedWriter, NameTagsAgreeWithTheListedRecordTags) {
  EXPECT_EQ(nameTag("abc"), 0xBFA02463u);
  EXPECT_EQ(nameTag(""), 0xBFA00000u);
  // kArray is not listed because it is not a name tag: the length 6 of "CArray" would give a last
  // hex digit of 6, not 1.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"CDataFileCalibrationOrganizer", tags::kOrganizer},
      {"CLockMassCalibrationMgr", tags::kLockMassManager},
      {"CLockMassCalibrationMgr::CCalibrationData", tags::kLockMassEntry},
      {"CSingleCalibratorManager", tags::kSingleCalibratorManager},
      {"CMultiCalibratorManager", tags::kMultiCalibratorManager},
      {"CCalibrationStati", tags::kCalibrationStati},
      {"CCalibrationStatus", tags::kCalibrationStatus},
      {"CalibrationData", tags::kCalibrationData},
      {"CalibrationQualityCheck", tags::kQualityCheck},
      {"CDateTimeTZI", tags::kDateTimeTZI},
      {"CDateTime", tags::kDateTime},
      {"CReferenceCalibrators", tags::kReferenceCalibrators},
      {"ReferenceCalibrator", tags::kReferenceCalibrator},
      {"CDAMethodMSLockMassRecalibrationParams", tags::kLockMassParams},
      {"CReferenceMassList", tags::kReferenceMassList},
  };
  for (const auto& [name, tag] : cases) EXPECT_EQ(nameTag(name), tag) << name;
}

TEST(AmiTaggedWriter, StringsAndArraysHaveTheirFramings) {
  std::vector<std::uint8_t> out;
  TaggedWriter w(out);
  w.text("ab");
  // Tag, count, then two characters and the zero byte, which the count of 3 includes.
  ASSERT_EQ(out.size(), 4u + 4u + 3u);
  EXPECT_EQ(readU32(out, 0), nameTag("CString-ASCII"));
  EXPECT_EQ(readU32(out, 4), 3u);
  EXPECT_EQ(out[8], 'a');
  EXPECT_EQ(out[10], 0);
  // The writer appends to this same vector, so clearing it makes the next form start at offset 0.
  out.clear();
  w.legacyText("ab");
  ASSERT_EQ(out.size(), 4u + 4u + 2u);
  EXPECT_EQ(readU32(out, 4), 2u);
  out.clear();
  w.f64Array({1.5, 2.5});
  ASSERT_EQ(out.size(), 4u + 4u + 16u);
  EXPECT_EQ(readU32(out, 0), 0xBFA00001u);
  // The second value follows the 8-byte array head and one 8-byte value.
  EXPECT_EQ(readF64(out, 16), 2.5);
}

TEST(AmiTaggedWriter, RecordsCarryTheFieldsOfTheirVersion) {
  CalibrationData d;
  d.input4 = {1.5, 2.25};
  d.version = {0, 2};
  const std::size_t old = encode(d).size();
  d.version = {0, 3};
  // Two values shrink from 8 to 4 bytes each.
  EXPECT_EQ(encode(d).size(), old - 8);  // float32 list
  d.version = {1, 0};
  EXPECT_EQ(encode(d).size(), old - 8 + 16);  // coverage factors

  LockMassRecalibrationParams p;
  p.version = {0, 1};
  const std::size_t v01 = encode(p).size();
  p.version = {0, 2};
  EXPECT_EQ(encode(p).size(), v01 + 1);
  p.version = {0, 3};
  // The 12 bytes are a float64 and an int32; the single byte is the bool that 0.2 introduced.
  EXPECT_EQ(encode(p).size(), v01 + 1 + 12);
  p.version = {1, 0};
  // Version 1.0 keeps the 12 bytes but not the bool. The nested list has its own version, which
  // stays the same throughout, so it adds no difference.
  EXPECT_EQ(encode(p).size(), v01 + 12);

  CalibrationStatus s;
  s.version = {1, 2};
  const std::size_t v12 = encode(s).size();
  s.version = {1, 3};
  // An empty text still takes 9 bytes: tag, a count of 1 and the zero byte.
  EXPECT_EQ(encode(s).size(), v12 + 2 * 9);  // two empty strings
}

}  // namespace
}  // namespace qdxsynth::ami
