/*
 * Each test generates a small acquisition on disk, walks one or more of its three files and
 * compares what the walk callbacks receive with the generator's own plan of the spectra. The main
 * walk hands over block headers, the index walk hands over entries that point into the main file,
 * and the extra walk hands over a reader together with the end of the record. The last test
 * truncates one file at a time and expects the walk to stop with a format error that carries that
 * file's path.
 */
#include "synth_fixture.hpp"

#include "qdx2sql/qdx_file_walks.hpp"
#include "qdx2sql/qdxlib/analysis_header_block.hpp"
#include "qdx2sql/qdxlib/compression_info_block.hpp"
#include "qdx2sql/qdxlib/instrument_info_block.hpp"
#include "qdx2sql/qdxlib/quick_info_entry_block.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/test_support/log_capture.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <qdxsynth/codec.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::QDXBlockedReader;
using qarn::io::QdxIndexEntry;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using synth_test::GeneratedAcquisition;
namespace QDX = QARN::io::QDX;

// The index test expects no WARN lines under this logger name. An outdated name would also match
// nothing, so it has to follow the logger's name.
constexpr const char* kGenerator = "qarn.io.qdx2sql.CacheGenerator";

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

TEST(GeneratedFiles, TheMainFileWalkSeesTheBlocksInTheirOrderAndTheHeadBlocksReadBack) {
  const GeneratedAcquisition a(GeneratedAcquisition::small());
  const auto& s = a.synth();
  QDXBlockedReader reader(a.mainFile());
  std::vector<std::uint16_t> types;
  QDX::AnalysisHeaderBlock header;
  QDX::CompressionInfoBlock compression;
  QDX::InstrumentInfoBlock instrument;
  // Returning true for each block, even 0x0008, keeps the walk going to the end of the file; the
  // counts of spectrum blocks further down depend on that.
  qarn::io::walkMainFile(reader, [&](const QDX::ResourceHeader& h, QDXBlockedReader& r) {
    types.push_back(h.type);
    if (h.type == 0x3001) header.Read(r);
    if (h.type == 0x4003) compression.Read(r);
    if (h.type == 0x0024) instrument.Read(r);
    return true;
  });

  // An ASSERT, because the fixed positions 0 to 2 are indexed right after it.
  ASSERT_GE(types.size(), 4u);
  EXPECT_EQ(types[0], 0x3001);
  EXPECT_EQ(types[1], 0x0024);
  EXPECT_EQ(types[2], 0x4003);
  const auto dataStart = std::find(types.begin(), types.end(), 0x0008);
  ASSERT_NE(dataStart, types.end());
  // Conditions before the data start, one per spectrum; spectrum blocks after it.
  EXPECT_EQ(static_cast<std::uint32_t>(std::count(types.begin(), dataStart, 0x2002)), s.spectrumCount());
  EXPECT_GE(std::count(types.begin(), dataStart, 0x2001), 1);
  std::uint32_t lines = 0;
  std::uint32_t profiles = 0;
  for (std::uint32_t id = 1; id <= s.spectrumCount(); ++id) {
    lines += s.spectrum(id).line ? 1 : 0;
    profiles += s.spectrum(id).profile ? 1 : 0;
  }
  EXPECT_EQ(static_cast<std::uint32_t>(std::count(dataStart, types.end(), 0x1002)), lines);
  EXPECT_EQ(static_cast<std::uint32_t>(std::count(dataStart, types.end(), 0x1001)), profiles);
  // The extra 1 is the 0x0008 block itself, where the distance starts. With 30 line and 20 profile
  // blocks the distance must be 51, so a block of any other type after the data start fails here.
  EXPECT_EQ(static_cast<std::size_t>(std::distance(dataStart, types.end())), 1u + lines + profiles);

  // Analysis header: time base, date, description, variable declarations, reference calibrations.
  EXPECT_EQ(header.timeBase, 100u);
  const auto& t = a.options().acquisitionTime;
  EXPECT_EQ(header.year, t.year);
  EXPECT_EQ(header.month, t.month);
  EXPECT_EQ(header.day, t.day);
  EXPECT_EQ(header.hours, t.hour);
  EXPECT_EQ(header.milliseconds, t.millisecond);
  EXPECT_EQ(header.timeZoneOffset, t.timeZoneMinutes);
  // Has to stop the test on failure, since the next lines dereference the description.
  ASSERT_TRUE(header.description);
  EXPECT_EQ(header.description->instrumentFamily, a.options().instrumentFamily);
  EXPECT_EQ(header.description->instrumentRevision, a.options().instrumentRevision);
  const auto references = s.referenceCalibrationBlobs();
  // Equal sizes are asserted first so that the loop can index both lists with the same k. The
  // order of the calibrations is therefore checked too.
  ASSERT_EQ(header.Calibrations().size(), references.size());
  for (std::size_t k = 0; k < references.size(); ++k) EXPECT_EQ(header.Calibrations()[k]->data, references[k]);
  ASSERT_TRUE(header.VariableDescriptions());
  const auto& declared = s.variableDeclarations();
  const auto& entries = header.VariableDescriptions()->entries;
  ASSERT_EQ(entries.size(), declared.size());
  for (std::size_t k = 0; k < declared.size(); ++k) {
    SCOPED_TRACE(declared[k].permanentName);
    EXPECT_EQ(entries[k]->fileIndex, declared[k].index);
    EXPECT_EQ(entries[k]->PermanentName(), declared[k].permanentName);
    EXPECT_EQ(entries[k]->typeCode, declared[k].typeCode);
    // Only the value 1 counts as a vector here; a flag of 2 would compare as a scalar.
    EXPECT_EQ(entries[k]->vectorFlag == 1, declared[k].vector);
    EXPECT_EQ(entries[k]->DisplayGroupName(), declared[k].displayGroupName);
    EXPECT_EQ(entries[k]->DisplayName(), declared[k].displayName);
    EXPECT_EQ(entries[k]->DisplayValueText(), declared[k].displayValueText);
    EXPECT_EQ(entries[k]->DisplayFormat(), declared[k].displayFormat);
    EXPECT_EQ(entries[k]->DisplayDimension(), declared[k].displayDimension);
  }

  ASSERT_EQ(compression.entries.size(), 1u);
  EXPECT_EQ(compression.entries[0].CompressorIdText(), lower(qdxsynth::codecIdentity(qdxsynth::Codec::Vlc).uuid));
  EXPECT_EQ(instrument.texts[0], "8255");
  EXPECT_EQ(instrument.texts[2], "10");
}

TEST(GeneratedFiles, TheIndexWalkGivesEverySpectrumItsConditionAndBlocksWithoutWarnings) {
  const GeneratedAcquisition a(GeneratedAcquisition::small());
  const auto& s = a.synth();
  QDXBlockedReader index(a.indexFile());
  // A second reader is needed for the main file because the checks jump to each entry's offset.
  // The index reader has finished its walk by then, and the entries were collected beforehand.
  QDXBlockedReader main(a.mainFile());
  std::vector<QdxIndexEntry> entries;
  const std::string log =
      capturedLog([&] { qarn::io::walkIndexFile(index, [&](const QdxIndexEntry& e) { entries.push_back(e); }); });
  EXPECT_EQ(linesOf(log, "WARN ", kGenerator), "");

  // The entries carry the spectrum implicitly: a 0x2002 entry opens the next spectrum, and the
  // 0x1002 and 0x1001 entries after it belong to that one. For the types 0x2002, 0x1002, 0x1001,
  // 0x2002, current runs 1, 1, 1, 2 and expected ends at 3, one past the last spectrum.
  std::uint32_t expected = 1;
  std::uint32_t current = 0;
  for (const auto& e : entries) {
    // Every entry points at a block of its own type in the main file.
    main.SeekFromBeg(e.offset);
    EXPECT_EQ(QDX::ResourceHeader::read(main).type, e.entryType);
    if (e.entryType == 0x2002) {
      // Entry numbers start at 0 and spectrum numbers at 1, so entry 0 is spectrum 1.
      EXPECT_EQ(e.entryIndexNo + 1, expected);
      current = expected++;
    } else if (e.entryType == 0x1002) {
      EXPECT_TRUE(s.spectrum(current).line) << current;
    } else if (e.entryType == 0x1001) {
      EXPECT_TRUE(s.spectrum(current).profile) << current;
    }
  }
  EXPECT_EQ(expected - 1, s.spectrumCount());
}

TEST(GeneratedFiles, TheExtraWalkGivesEverySpectrumItsRecord) {
  qdxsynth::Options o = GeneratedAcquisition::small();
  // Mixed polarity lets the polarity comparison below see more than one value.
  o.polarity = qdxsynth::Polarity::Mixed;
  const GeneratedAcquisition a(o);
  const auto& s = a.synth();
  QDXBlockedReader extra(a.extraFile());
  std::uint32_t next = 1;
  qarn::io::walkExtraFile(extra, [&](QDXBlockedReader& r, std::uint64_t end) {
    QDX::QuickInfoEntryBlock q;
    // The record is read with an explicit end, which the walk supplies for each one.
    q.Read(r, end);
    const auto d = s.spectrum(next);
    SCOPED_TRACE(next);
    EXPECT_EQ(q.spectrumNumber(), next);
    // The stored time counts steps of 100e-6 in the unit of rt, so 12345 stands for 1.2345. The
    // tolerance is far below one step and absorbs only floating-point rounding.
    EXPECT_NEAR(static_cast<double>(q.time()) * 100e-6, d.rt, 1e-9);
    EXPECT_EQ(q.polarity(), d.polarity);
    EXPECT_EQ(q.acquisitionMode(), d.acquisitionMode);
    EXPECT_EQ(q.msLevel(), d.msLevel);
    EXPECT_EQ(q.scanMode(), d.scanMode);
    std::vector<float> parents;
    q.GetParentMasses(parents);
    EXPECT_EQ(parents.size(), d.msLevel == 0 ? 0u : 1u);
    EXPECT_EQ(q.getCalibBlob(), s.spectrumCalibrationBlob(next));
    ++next;
  });
  EXPECT_EQ(next - 1, s.spectrumCount());
}

/// The format error a walk over the file raises, with the file attached to it.
struct Failure {
  std::string message;
  std::string file;
};

// Runs a walk over a freshly opened file and turns a format error into plain values. Opening
// happens inside the try, so an error raised there is reported as well; exceptions of other types
// pass through to the test framework.
template <class Walk>
Failure failureOf(const std::string& path, Walk walk) {
  try {
    QDXBlockedReader reader(path);
    walk(reader);
  } catch (const Qdx2SqlFileFormatError& e) {
    // The pointer is null when no path is attached to the error, and the text "no file" then makes
    // the path comparison fail with a readable value.
    const std::string* file = qarn::io::tims::attachedFilePath(e);
    return {e.what(), file ? *file : "no file"};
  }
  return {"no error", ""};
}

TEST(GeneratedFiles, TruncatedFilesEndTheirWalksWithAFormatErrorNamingTheFile) {
  struct Case {
    const char* name;
    void (*damage)(qdxsynth::DamageOptions&);
    int file;  // 0 main, 1 index, 2 extra
    const char* start;
  };
  const std::vector<Case> cases = {
      {"truncated main file", [](qdxsynth::DamageOptions& d) { d.truncatedMain = true; }, 0,
       "Error while verifying block size: "},
      {"truncated index file", [](qdxsynth::DamageOptions& d) { d.truncatedIndex = true; }, 1,
       "Error while verifying contained_data_size: "},
      {"truncated extra file", [](qdxsynth::DamageOptions& d) { d.truncatedExtra = true; }, 2,
       "Error while verifying contained_data_size: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qdxsynth::Options o = GeneratedAcquisition::small();
    // Damage has to be set before the acquisition is constructed, because the constructor writes
    // the files.
    c.damage(o.damage);
    const GeneratedAcquisition a(o);
    // The order must match the numbers in Case::file, which index this array and also select the
    // walk.
    const std::string files[] = {a.mainFile(), a.indexFile(), a.extraFile()};
    const Failure f = failureOf(files[c.file], [&](QDXBlockedReader& r) {
      if (c.file == 0) qarn::io::walkMainFile(r, [](const QDX::ResourceHeader&, QDXBlockedReader&) { return true; });
      if (c.file == 1) qarn::io::walkIndexFile(r, [](const QdxIndexEntry&) {});
      if (c.file == 2) {
        qarn::io::walkExtraFile(r, [](QDXBlockedReader& rr, std::uint64_t end) {
          QDX::QuickInfoEntryBlock q;
          q.Read(rr, end);
        });
      }
    });
    // rfind with position 0 can match only at the start, so this is a prefix test. The part of the
    // message after the prefix is left unchecked but printed on failure.
    EXPECT_EQ(f.message.rfind(c.start, 0), 0u) << f.message;
    EXPECT_EQ(f.file, files[c.file]);
  }
}

}  // namespace
