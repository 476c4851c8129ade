/*
 * Generates small acquisitions with one planted fault each and confirms, from the files
 * themselves, that the fault is where the truth data says. A row of kCases pairs a damage switch
 * with a codec and a check; the parameterized test turns the switch on, runs generate, compares
 * the recorded fault and hands the directory to the row's check. A last test covers option sets
 * that have to be refused. Spectrum numbers start at 1, while index entries and truth frames are
 * counted from 0.
 */
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using qdxsynth::Options;

/// The size word of a spectrum's condition block, found through the index file.
std::uint32_t conditionSize(const std::filesystem::path& d, std::uint32_t spectrum) {
  const plain::Bytes main = plain::readBytes(d / "analysis.qdx");
  // Reads just the four size bytes at the entry's offset, without building a plain::Acquisition
  // from files whose block sizes are wrong.
  for (const plain::IndexEntry& e : plain::indexEntries(plain::readBytes(d / "analysis.qdx_idx"))) {
    if (e.type == 0x2002 && e.entryIndex + 1 == spectrum) return plain::le32(main, e.offset);
  }
  throw std::runtime_error("no condition entry");
}

/// The offset of the damaged spectrum's condition block, read through the index file.
std::uint64_t conditionOf(const plain::Acquisition& a, std::uint32_t spectrum) {
  for (const plain::IndexEntry& e : a.entries) {
    if (e.type == 0x2002 && e.entryIndex + 1 == spectrum) return e.offset;
  }
  throw std::runtime_error("no condition entry");
}

// One row of the table. The name has to equal the kind that the truth data records, and flag is a
// pointer to member, so that one test body can set whichever switch the row selects.
struct DamageCase {
  const char* name;
  bool qdxsynth::DamageOptions::*flag;
  qdxsynth::Codec codec;
  /// Checks the fault on the files; `spectrum` is the damaged spectrum.
  std::function<void(const std::filesystem::path& d, std::uint32_t spectrum, const qdxsynth::GenerationResult& r)> check;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class QdxDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(QdxDamage, PlantsTheFaultAtTheDamagedSpectrumAndNamesIt) {
  const DamageCase& c = GetParam();
  Options o = fixtures::small();
  // With both kinds the damaged spectrum has a line block and a profile block, so one setup serves
  // the whole table.
  o.spectraKind = qdxsynth::SpectraKind::Both;
  // The codec-count row relies on this number: it expects 20000 and 20000 + 5.
  o.bins = 20000;
  o.resolvingPower = 5000;
  o.codec = c.codec;
  o.damage.*c.flag = true;
  qarn::test_support::TempDir dir("qdx-synth");
  const auto r = qdxsynth::generate(o, dir.path().string() + "/run.d");
  const auto spectrum = static_cast<std::uint32_t>(std::stoul(r.truth.infoValue("damage-spectrum-used")));
  ASSERT_EQ(r.truth.damage.size(), 1u);
  EXPECT_EQ(r.truth.damage.front().kind, c.name);
  // A file without compression info is not tied to one spectrum, so its frame is not compared.
  if (std::string(c.name) != "no-compression-info") {
    EXPECT_EQ(r.truth.damage.front().frame, spectrum);
    // The middle MS1 spectrum of the run.
    EXPECT_EQ(r.truth.frames[spectrum - 1].msmsType, 0);
    EXPECT_GT(spectrum, r.truth.frames.size() / 4);
  }
  c.check(r.dDirectory, spectrum, r);
}

// The zlib-short row needs the zlib codec, since validate refuses the switch with vlc. A new row
// needs a name that stays unique after its hyphens become underscores.
const DamageCase kCases[] = {
    {"zero-size", &qdxsynth::DamageOptions::zeroBlockSize, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto&) { EXPECT_EQ(conditionSize(d, s), 0u); }},
    {"short-size", &qdxsynth::DamageOptions::shortBlockSize, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto&) { EXPECT_EQ(conditionSize(d, s), 20u); }},
    {"pool-zero-size", &qdxsynth::DamageOptions::poolZeroBlockSize, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto&) {
       const plain::Acquisition a(d);
       const std::uint64_t c = conditionOf(a, s);
       // The word at 8 leads from the condition block to its pool; the size word of the first
       // block there is the zeroed one.
       EXPECT_EQ(plain::le32(a.main, c + plain::le32(a.main, c + 8)), 0u);
     }},
    {"entry-short-size", &qdxsynth::DamageOptions::entryShortSize, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto&) {
       const plain::Acquisition a(d);
       const std::uint64_t c = conditionOf(a, s);
       const plain::Block k = plain::blockAt(a.main, c);
       bool found = false;
       for (const plain::Block& sub : plain::pool(a.main, c + 40, c + k.size)) {
         if (sub.type == 0x0011) {
           found = true;
           // The word at 8 leads to the table's first entry, whose size now reads 4, less than the
           // 8-byte head an entry has even without values.
           EXPECT_EQ(plain::le16(a.main, sub.offset + plain::le32(a.main, sub.offset + 8)), 4);
         }
       }
       EXPECT_TRUE(found);
     }},
    {"version", &qdxsynth::DamageOptions::wrongVersion, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto&) {
       const plain::Acquisition a(d);
       EXPECT_EQ(plain::blockAt(a.main, conditionOf(a, s)).version, 0xBFA1);
       EXPECT_EQ(plain::blockAt(a.main, a.blockOf(s, 0x1002)).version, 0xBFA0);
     }},
    {"line-version", &qdxsynth::DamageOptions::wrongLineVersion, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto&) {
       const plain::Acquisition a(d);
       EXPECT_EQ(plain::blockAt(a.main, a.blockOf(s, 0x1002)).version, 0xBFA1);
       EXPECT_EQ(plain::blockAt(a.main, a.blockOf(s + 1, 0x1002)).version, 0xBFA0);
     }},
    {"disordered-lines", &qdxsynth::DamageOptions::disorderedLines, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto& r) {
       const plain::Acquisition a(d);
       const auto damaged = plain::readLine(a.main, a.blockOf(s, 0x1002)).position;
       ASSERT_GE(damaged.size(), 2u);
       EXPECT_GT(damaged[0], damaged[1]);
       // From the second position on the order is intact: 20, 10, 30 would pass, 30, 20, 10 would
       // not.
       EXPECT_TRUE(std::is_sorted(damaged.begin() + 1, damaged.end()));
       const auto next = plain::readLine(a.main, a.blockOf(s + 1, 0x1002)).position;
       EXPECT_TRUE(std::is_sorted(next.begin(), next.end()));
       EXPECT_EQ(r.truth.damage.front().kind, "disordered-lines");
     }},
    {"truncated-qdx", &qdxsynth::DamageOptions::truncatedMain, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto& r) {
       // The main file ends inside the damaged spectrum's line block.
       const synthcommon::FrameTruth& f = r.truth.frames[s - 1];
       // timsId serves as the block's file offset here. The cut falls after the block's first 8
       // bytes but before its end, so its size can still be read while its data runs out.
       const auto size = std::filesystem::file_size(d / "analysis.qdx");
       EXPECT_GT(size, static_cast<std::uint64_t>(f.timsId) + 8);
       EXPECT_LT(size, static_cast<std::uint64_t>(f.timsId) + f.blockSize);
       EXPECT_EQ(r.truth.damage.front().detail, "analysis.qdx cut to " + std::to_string(size) + " bytes");
     }},
    {"truncated-idx", &qdxsynth::DamageOptions::truncatedIndex, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t, const auto&) {
       EXPECT_THROW(plain::indexEntries(plain::readBytes(d / "analysis.qdx_idx")), std::out_of_range);
       EXPECT_NO_THROW(plain::quickInfos(plain::readBytes(d / "analysis.qdx_xtr")));
     }},
    {"truncated-xtr", &qdxsynth::DamageOptions::truncatedExtra, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t, const auto&) {
       EXPECT_THROW(plain::quickInfos(plain::readBytes(d / "analysis.qdx_xtr")), std::out_of_range);
     }},
    {"codec-count", &qdxsynth::DamageOptions::codecCountExceedsData, qdxsynth::Codec::Vli2,
     [](const auto& d, std::uint32_t s, const auto&) {
       const plain::Acquisition a(d);
       const std::uint64_t scan = a.blockOf(s, 0x1001);
       // The count claims five more points than the profile's 20000, so decoding has to give up
       // rather than return an array of the wrong length.
       EXPECT_EQ(plain::le32(a.main, scan + 44 + 4), 20000u + 5u);
       EXPECT_THROW(plain::readProfile(a.main, scan, a.codec), std::runtime_error);
       EXPECT_EQ(plain::readProfile(a.main, a.blockOf(s + 1, 0x1001), a.codec).size(), 20000u);
     }},
    {"zlib-short", &qdxsynth::DamageOptions::zlibCutShort, qdxsynth::Codec::Zlib,
     [](const auto& d, std::uint32_t s, const auto&) {
       const plain::Acquisition a(d);
       const std::uint64_t scan = a.blockOf(s, 0x1001);
       // The block size agrees with the shortened stream length at offset 24, so the head looks
       // consistent and the fault comes out when the profile is decoded.
       EXPECT_EQ(plain::blockAt(a.main, scan).size, 44u + plain::le32(a.main, scan + 24));
       EXPECT_THROW(plain::readProfile(a.main, scan, a.codec), std::runtime_error);
     }},
    {"line-count-low", &qdxsynth::DamageOptions::lineCountLow, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto& r) {
       const plain::Acquisition a(d);
       const std::uint64_t line = a.blockOf(s, 0x1002);
       EXPECT_EQ(plain::le32(a.main, line + 24), 7u);
       EXPECT_EQ(plain::blockAt(a.main, line).size, r.truth.frames[s - 1].blockSize) << "the block keeps its size";
       EXPECT_GT(r.truth.frames[s - 1].numPeaks, 7);
     }},
    {"idx-swapped-conditions", &qdxsynth::DamageOptions::indexSwappedConditions, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto&) {
       std::vector<std::uint32_t> conditions;
       for (const plain::IndexEntry& e : plain::indexEntries(plain::readBytes(d / "analysis.qdx_idx"))) {
         if (e.type == 0x2002) conditions.push_back(e.entryIndex + 1);
       }
       // Guards conditions[s] below. With s = 5, positions 3, 4 and 5 of the list have to read 4,
       // 6, 5.
       ASSERT_GT(conditions.size(), s);
       EXPECT_EQ(conditions[s - 1], s + 1);
       EXPECT_EQ(conditions[s], s);
       EXPECT_EQ(conditions[s - 2], s - 1);
     }},
    {"idx-swapped-lines", &qdxsynth::DamageOptions::indexSwappedLines, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto&) {
       // The line entry after the damaged spectrum's condition entry is the next line spectrum's.
       const auto entries = plain::indexEntries(plain::readBytes(d / "analysis.qdx_idx"));
       std::uint32_t condition = 0;
       std::vector<std::pair<std::uint32_t, std::uint32_t>> mismatched;  // (condition, line entry)
       // A line entry is compared with the latest condition entry before it. If s = 5 and the next
       // line spectrum is 6, the pairs are (5, 6) and (6, 5).
       for (const plain::IndexEntry& e : entries) {
         if (e.type == 0x2002) condition = e.entryIndex + 1;
         if (e.type == 0x1002 && e.entryIndex + 1 != condition) mismatched.emplace_back(condition, e.entryIndex + 1);
       }
       ASSERT_EQ(mismatched.size(), 2u);
       EXPECT_EQ(mismatched[0].first, s);
       EXPECT_EQ(mismatched[0].second, mismatched[1].first);
       EXPECT_EQ(mismatched[1].second, s);
     }},
    {"idx-duplicate-condition", &qdxsynth::DamageOptions::indexDuplicateCondition, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto&) {
       std::size_t copies = 0;
       for (const plain::IndexEntry& e : plain::indexEntries(plain::readBytes(d / "analysis.qdx_idx"))) {
         if (e.type == 0x2002 && e.entryIndex + 1 == s) ++copies;
       }
       EXPECT_EQ(copies, 2u);
     }},
    {"idx-condition-offset", &qdxsynth::DamageOptions::indexConditionOffset, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t s, const auto&) {
       const plain::Acquisition a(d);
       // The condition number the block at the entry's offset carries.
       EXPECT_EQ(plain::le32(a.main, conditionOf(a, s) + 16), s + 1);
       // The neighbour's own entry still leads to condition s + 1, so both entries now give the
       // same number.
       EXPECT_EQ(plain::le32(a.main, conditionOf(a, s + 1) + 16), s + 1);
     }},
    {"no-compression-info", &qdxsynth::DamageOptions::noCompressionInfo, qdxsynth::Codec::Vlc,
     [](const auto& d, std::uint32_t, const auto&) {
       const plain::Acquisition a(d);
       for (const plain::Block& k : a.blocks) {
         EXPECT_NE(k.type, 0x4003);
       }
       // The order right after the first block is checked too, so the info block has to be left
       // out and not just given another type.
       EXPECT_EQ(a.blocks[1].type, 0x0024);
       EXPECT_EQ(a.blocks[2].type, 0x2001);
     }},
};

// GoogleTest allows letters, digits and underscores in these names and wants them unique, so
// zero-size becomes zero_size.
INSTANTIATE_TEST_SUITE_P(Switches, QdxDamage, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (ch == '-') ch = '_';
  }
  return name;
});

// The first steps remove one obstacle at a time. Line spectra alone offer no profile to cut, vlc
// offers no zlib stream, and with both changed the options pass.
TEST(QdxDamage, SwitchesRefuseWhatTheyCannotDamage) {
  Options o = fixtures::small();
  o.damage.zlibCutShort = true;  // line spectra only, codec vlc
  EXPECT_THROW(qdxsynth::validate(o), std::invalid_argument);
  o.spectraKind = qdxsynth::SpectraKind::Both;
  EXPECT_THROW(qdxsynth::validate(o), std::invalid_argument);
  o.codec = qdxsynth::Codec::Zlib;
  EXPECT_NO_THROW(qdxsynth::validate(o));
  o.damage.spectrum = 2;  // an MS/MS spectrum without a profile block
  o.profileEvery = 10;
  // The refusal is expected on construction, before generate is called. The variable needs its
  // name, since Synthesizer(o) as a statement would declare a new o.
  EXPECT_THROW(qdxsynth::Synthesizer s(o), std::invalid_argument);
}

}  // namespace
