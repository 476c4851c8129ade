// Caches generated from qdx-synth acquisitions, checked with plain SQL against the generator's
// truth and plan.

#include "cache_fixture.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdx_file_walks.hpp"
#include "qdx2sql/windows1252.hpp"

#include <qdxsynth/blocks.hpp>
#include <qdxsynth/mz_axis.hpp>
#include <qdxsynth/variable_tables.hpp>

#include <qdx2sql/array_id.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

namespace {

using namespace cache_test;
namespace fs = boost::filesystem;
using qarn::io::ArrayId;
using qarn::io::qdx2sql::VariablesPrefs;

// A named change to the base options. `adjust` is a plain function pointer, so the lambdas in the
// table may not capture anything; each edits the options object in place.
struct Scenario {
  const char* name;
  void (*adjust)(qdxsynth::Options&);
};

// Every entry starts from `Acquisition::small()` and sets only what differs from it, so the first
// one runs the base options unchanged. The tests below derive their expected values from the
// options and the plan, so a new entry has to be one that those rules cover.
const std::vector<Scenario> kScenarios = {
    {"vlc, line and profile, supported family", [](qdxsynth::Options&) {}},
    {"vli2, profile only",
     [](qdxsynth::Options& o) {
       o.codec = qdxsynth::Codec::Vli2;
       o.spectraKind = qdxsynth::SpectraKind::Profile;
     }},
    {"zlib, line only, two segments, mixed polarity",
     [](qdxsynth::Options& o) {
       o.codec = qdxsynth::Codec::Zlib;
       o.spectraKind = qdxsynth::SpectraKind::Line;
       o.segments = 2;
       o.polarity = qdxsynth::Polarity::Mixed;
     }},
    {"no codec, unsupported family, calibration segment, profile every third",
     [](qdxsynth::Options& o) {
       o.codec = qdxsynth::Codec::None;
       o.instrumentFamily = 3;
       o.calibrants = qdxsynth::CalibrantMode::Segment;
       o.profileEvery = 3;
     }},
    {"FTMS, Windows-1252 texts, no instrument info, offset -90",
     [](qdxsynth::Options& o) {
       o.instrumentFamily = 512;
       o.windows1252 = true;
       o.instrumentInfo = false;
       // A negative offset that is not a whole number of hours exercises both the sign and the
       // minutes of the zone text, which has to come out as "-01:30".
       o.acquisitionTime.timeZoneMinutes = -90;
     }},
    {"profile only, every third spectrum without any block",
     [](qdxsynth::Options& o) {
       o.spectraKind = qdxsynth::SpectraKind::Profile;
       o.profileEvery = 3;
     }},
    {"all MS1, tof2 without temperature compensation",
     [](qdxsynth::Options& o) {
       o.msmsPerCycle = 0;
       o.tofGeneration = 2;
       o.temperatureCompensation = false;
     }},
};

/// Runs `check` on the options, acquisition and generated cache file of every scenario, each
/// traced by its name.
template <class Check>
void forEachScenarioCache(const Check& check) {
  for (const auto& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    qdxsynth::Options o = Acquisition::small();
    scenario.adjust(o);
    const Acquisition a(o);
    // The cache has to be generated before `check` runs, because the checks query the finished
    // file. A failing ASSERT inside `check` only returns from that call, so the remaining
    // scenarios still run.
    a.generateCache();
    check(o, a, a.cacheFile());
  }
}

bool supported(const qdxsynth::Options& o) { return o.supportedFamily(); }

// The cache stores an array's position and type packed into one number. Query results are compared
// as text, so the expected id is turned into decimal text too.
std::string idText(std::uint64_t offset, std::uint8_t type) { return std::to_string(ArrayId(offset, type).value()); }

/// The acquisition keys of the plan with their ids in order of first appearance.
std::map<std::tuple<int, int, int, int>, long long> plannedKeys(const qdxsynth::Synthesizer& s) {
  std::map<std::tuple<int, int, int, int>, long long> keys;
  for (std::uint32_t id = 1; id <= s.spectrumCount(); ++id) {
    const auto d = s.spectrum(id);
    // The size is read before the insertion, so a new key gets the next number from 1, and
    // `try_emplace` leaves a key that is already present alone. For keys A, B, A the ids are A = 1
    // and B = 2; the third call offers 3 and it is dropped.
    keys.try_emplace({d.polarity, d.scanMode, d.acquisitionMode, d.msLevel}, static_cast<long long>(keys.size()) + 1);
  }
  return keys;
}

TEST(CacheGenerator, SpectraOfGeneratedAcquisitionsMatchTheTruth) {
  forEachScenarioCache([](const qdxsynth::Options& o, const Acquisition& a, const std::string& c) {
    const auto& s = a.synth();
    const auto& truth = a.result().truth;
    const std::uint32_t n = s.spectrumCount();
    // This has to be an ASSERT: the loop below reads `spectra[id - 1]` for every id up to `n` and
    // would run past the end of a shorter result. Together with the minimum of 1 and the maximum
    // of `n`, distinct ids leave no gap.
    ASSERT_EQ(integer(c, "SELECT COUNT(*) FROM Spectra"), n);
    EXPECT_EQ(integer(c, "SELECT MIN(Id) FROM Spectra"), 1);
    EXPECT_EQ(integer(c, "SELECT MAX(Id) FROM Spectra"), n);

    // Acquisition keys: one row per distinct key, ids by first appearance.
    const auto keys = plannedKeys(s);
    // The tuple order (polarity, scan mode, acquisition mode, MS level) must be the one used in
    // `plannedKeys`, otherwise the two maps cannot be equal.
    std::map<std::tuple<int, int, int, int>, long long> stored;
    for (const auto& r : rows(c, "SELECT Polarity, ScanMode, AcquisitionMode, MsLevel, Id FROM AcquisitionKeys")) {
      stored[{std::stoi(*r[0]), std::stoi(*r[1]), std::stoi(*r[2]), std::stoi(*r[3])}] = std::stoll(*r[4]);
    }
    EXPECT_EQ(stored, keys);

    // The checks address the columns by their place in this SELECT: 5 to 8 are the range and
    // intensities, 9 the calibration, 10 to 15 the line arrays, 16 and 17 the profile arrays.
    // Inserting a column shifts all later indices. The ordering by Id is what makes row `id - 1`
    // belong to spectrum `id`.
    const Rows spectra = rows(c,
                              "SELECT Id, Rt, Segment, AcquisitionKey, Parent, MzAcqRangeLower, MzAcqRangeUpper, "
                              "SumIntensity, MaxIntensity, TransformatorId, LineIndexId, LineIntensityId, "
                              "LineIndexWidthId, LinePeakAreaId, LineSnrId, LineMzId, ProfileIntensityId, "
                              "ProfileMzId FROM Spectra ORDER BY Id");
    for (std::uint32_t id = 1; id <= n; ++id) {
      SCOPED_TRACE(id);
      const auto& r = spectra[id - 1];
      const auto d = s.spectrum(id);
      const auto& f = truth.frames[id - 1];
      EXPECT_NEAR(std::stod(*r[1]), d.rt, 1e-9);
      EXPECT_EQ(r[2], Field(std::to_string(d.segment)));
      EXPECT_EQ(std::stoll(*r[3]), keys.at({d.polarity, d.scanMode, d.acquisitionMode, d.msLevel}));
      // A parent is expected only for an MS/MS spectrum of a supported instrument family. MS1
      // spectra, and all spectra of other families, must have an empty field and not a zero.
      EXPECT_EQ(r[4], d.msLevel != 0 && supported(o) ? Field(std::to_string(d.parent)) : Field());
      if (d.line || d.profile) {
        EXPECT_EQ(r[5], Field(std::to_string(std::lround(o.mzLow))));
        EXPECT_EQ(r[6], Field(std::to_string(std::lround(o.mzHigh))));
        // The tolerance is one count plus a millionth of the value, so it works for small and
        // large sums: for 5,000,000 it allows 1 + 5 = 6.
        EXPECT_NEAR(std::stod(*r[7]), static_cast<double>(f.summedIntensity), 1.0 + 1e-6 * f.summedIntensity);
        EXPECT_NEAR(std::stod(*r[8]), static_cast<double>(f.maxIntensity), 1.0 + 1e-6 * f.maxIntensity);
      } else {
        // No array data: no m/z range and no intensities; time, key and calibration are kept.
        for (int i = 5; i <= 8; ++i) EXPECT_FALSE(r[i]) << i;
      }
      // The spectrum's own calibration blob, byte for byte.
      const Field blob = field(c, "SELECT Blob FROM Transformators WHERE Id = " + *r[9]);
      // Each spectrum refers to a calibration row of its own, even where blobs might be equal; the
      // row count at the end of this test relies on that.
      const auto expectedBlob = s.spectrumCalibrationBlob(id);
      EXPECT_EQ(blob, Field(bytesOf(expectedBlob.data(), expectedBlob.size())));
      if (d.line) {
        const auto offset = static_cast<std::uint64_t>(f.timsId);
        // The types stand in the order of columns 10 to 15, so `LineIndexId` is 16 and `LineMzId`
        // is 22; 21 is not among them. All six ids share the line block's offset and differ only
        // in the type.
        const std::uint8_t types[] = {16, 17, 18, 19, 20, 22};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(r[10 + i], Field(idText(offset, types[i]))) << i;
      } else {
        for (int i = 10; i < 16; ++i) EXPECT_FALSE(r[i]) << i;
      }
      if (d.profile) {
        // The profile ids are taken apart instead of being compared with ready-made text, because
        // with a line block present the truth gives only that block's position. The type of each
        // id and the relation between the positions can still be checked.
        const ArrayId intensity = ArrayId::fromValue(std::stoull(*r[16]));
        const ArrayId mz = ArrayId::fromValue(std::stoull(*r[17]));
        EXPECT_EQ(intensity.type(), 66);
        EXPECT_EQ(mz.type(), 67);
        // Both arrays come from one block, so their ids must point to the same position and differ
        // in type alone.
        EXPECT_EQ(intensity.position(), mz.position());
        // Without a line block the truth names the scan block; with one it follows the line block.
        if (d.line) {
          EXPECT_GT(intensity.position(), static_cast<std::uint64_t>(f.timsId));
        } else {
          EXPECT_EQ(intensity.position(), static_cast<std::uint64_t>(f.timsId));
        }
      } else {
        EXPECT_FALSE(r[16]);
        EXPECT_FALSE(r[17]);
      }
    }

    // Steps: the isolation m/z of every MS/MS spectrum.
    std::multiset<std::tuple<std::string, std::string, std::string, std::string, std::string, float>> steps;
    // The mass is narrowed to `float` here and in the expected set, so both sides round the same
    // way and can be compared exactly. A multiset ignores the row order but still notices a step
    // written twice.
    for (const auto& r : rows(c, "SELECT TargetSpectrum, Number, IsolationType, ReactionType, MsLevel, Mass FROM Steps")) {
      steps.emplace(*r[0], *r[1], *r[2], *r[3], *r[4], static_cast<float>(std::stod(*r[5])));
    }
    decltype(steps) expectedSteps;
    // For an unsupported family the isolation type, reaction type and MS level of a step are all
    // -1; only the mass is still filled in.
    const std::string one = supported(o) ? "1" : "-1";
    for (std::uint32_t id = 1; id <= n; ++id) {
      const auto d = s.spectrum(id);
      // A precursor id of 0 means that the spectrum has none, so no step is expected for it.
      if (d.precursor == 0) continue;
      for (const auto& p : truth.precursors) {
        if (p.id == d.precursor) {
          expectedSteps.emplace(std::to_string(id), "0", one, one, one, static_cast<float>(p.storedIsolationMz));
        }
      }
    }
    EXPECT_EQ(steps, expectedSteps);
    // Without MS/MS spectra the comparison above is between two empty sets if all is well. These
    // checks state that outcome outright and also require that no spectrum has a parent.
    if (o.msmsPerCycle == 0) {
      EXPECT_TRUE(steps.empty());
      EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM Spectra WHERE Parent IS NOT NULL"), 0);
    }

    // Reference calibrations: the used ones follow the spectra's blobs, keyed by their MS1 key.
    std::set<std::string> referenceBlobs;
    for (const auto& b : s.referenceCalibrationBlobs()) referenceBlobs.insert(bytesOf(b.data(), b.size()));
    std::set<std::string> storedReferences;
    for (const auto& r : rows(c,
                              "SELECT t.Id, t.Blob, k.Polarity, k.ScanMode, k.MsLevel FROM ReferenceTransformators r "
                              "JOIN Transformators t ON t.Id = r.TransformatorId JOIN AcquisitionKeys k ON "
                              "k.Id = r.AcquisitionKey")) {
      // Ids 1 to `n` belong to the spectra's own calibrations, so a reference must have a higher
      // one.
      EXPECT_GT(std::stoll(*r[0]), n);
      EXPECT_EQ(*r[3], "0");
      EXPECT_EQ(*r[4], "0");
      storedReferences.insert(*r[1]);
    }
    EXPECT_EQ(storedReferences, referenceBlobs);
    // The set comparison would hide a reference stored twice, and the join would hide a row whose
    // key or calibration is missing. The plain row count reveals both.
    EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM ReferenceTransformators"), referenceBlobs.size());
    EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM Transformators"), n + referenceBlobs.size());
    // Fourier transform acquisitions have no reference calibrations, so for them the checks above
    // require the reference table to be empty.
    if (o.fourierTransform()) {
      EXPECT_TRUE(referenceBlobs.empty());
    }
  });
}

TEST(CacheGenerator, InfoAndPropertiesOfGeneratedAcquisitions) {
  forEachScenarioCache([](const qdxsynth::Options& o, const Acquisition& a, const std::string& c) {
    const auto& truth = a.result().truth;

    // Values are fetched as text, which would make a number and its text form look alike. The
    // `typeof` columns tell whether the sizes are stored as integers and the compressor as text.
    const Rows info = rows(c, "SELECT SchemaVersion, Compressor, QDXSize, IDXSize, XTRSize, AllVariables, "
                              "typeof(QDXSize), typeof(Compressor) FROM Info");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0][0], Field("1.6.2d"));
    // The compressor's id in canonical lower-case form.
    std::string uuid = truth.infoValue("codec-uuid");
    // The cast to `unsigned char` is required because `std::tolower` is undefined for negative
    // values, which a plain `char` can hold.
    for (char& ch : uuid) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(info[0][1], Field(uuid));
    EXPECT_EQ(info[0][2], Field(std::to_string(boost::filesystem::file_size(a.mainFile()))));
    EXPECT_EQ(info[0][3], Field(std::to_string(boost::filesystem::file_size(a.indexFile()))));
    EXPECT_EQ(info[0][4], Field(std::to_string(boost::filesystem::file_size(a.extraFile()))));
    EXPECT_EQ(info[0][5], Field("0"));
    EXPECT_EQ(info[0][6], Field("integer"));
    EXPECT_EQ(info[0][7], Field("text"));

    std::map<std::string, std::string> properties;
    for (const auto& r : rows(c, "SELECT Key, Value, typeof(Value) FROM Properties")) {
      EXPECT_EQ(*r[2], "text") << *r[0];
      properties[*r[0]] = *r[1];
    }
    const auto& t = o.acquisitionTime;
    char zone[8];
    // The sign is printed separately and the digits come from the absolute value. For -90 this
    // gives '-', 90 / 60 = 1 and 90 % 60 = 30, hence "-01:30"; dividing the signed value would put
    // a second minus before the minutes. The six characters and the terminator fit into the eight
    // bytes.
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", t.timeZoneMinutes < 0 ? '-' : '+', std::abs(t.timeZoneMinutes) / 60,
                  std::abs(t.timeZoneMinutes) % 60);
    // Comparing whole maps also finds a property that should not be there. Operator, description,
    // sample name and method are taken over from the stored values, so this comparison does not
    // judge their text; the sample name is checked on its own below. The local time 06:37:06.500
    // with offset -01:30 is 08:07:06.500 UTC.
    const std::map<std::string, std::string> expected = {
        {"SchemaType", "Qdx2Sql"},
        {"AcquisitionSoftware", "qdx-synth"},
        {"AcquisitionSoftwareVendor", "Talvek"},
        {"AcquisitionSoftwareVersion", "1.0"},
        {"InstrumentVendor", "Talvek"},
        {"InstrumentFamily", std::to_string(o.instrumentFamily)},
        {"InstrumentName", o.fourierTransform() ? "qdx-synth FTMS" : "qdx-synth TOF"},
        {"InstrumentRevision", std::to_string(o.instrumentRevision)},
        {"InstrumentSourceType", "1"},
        {"OperatorName", properties["OperatorName"]},
        {"Description", properties["Description"]},
        {"SampleName", properties["SampleName"]},
        {"AcquisitionMethod", properties["AcquisitionMethod"]},
        {"AcquisitionDateTime", std::string(t.timeZoneMinutes < 0 ? "2014-03-05T06:37:06.500" : "2014-03-05T09:07:06.500") + zone},
        {"InstrumentSerialNumber", o.instrumentInfo ? "8255.10" : "-1.8255"},
    };
    EXPECT_EQ(properties, expected);
    // Texts of the files keep their bytes: the sample name is the truth's text in Windows-1252.
    EXPECT_EQ(qarn::io::qdx2sql::windows1252ToUtf8(properties["SampleName"]), truth.infoValue("sample-name"));
    // The stored bytes must differ from the UTF-8 truth here. This shows that the sample name
    // really contains characters the two encodings write differently, so the conversion check
    // above is not passed by plain ASCII.
    if (o.windows1252) {
      EXPECT_NE(properties["SampleName"], truth.infoValue("sample-name"));
    }
    EXPECT_EQ(integer(c, "SELECT Value FROM Properties WHERE Key = 'InstrumentFamily'"), o.instrumentFamily);
  });
}

/// The main file's first blocks (analysis header, instrument information, compression
/// information) in another order; the blocks after them keep their positions.
void reorderHead(const Acquisition& a, const std::vector<std::uint16_t>& order) {
  auto bytes = fileBytes(a.mainFile());
  std::map<std::uint16_t, std::vector<std::uint8_t>> blocks;
  std::size_t at = 0;
  // The loop ends once as many different block types have been collected as `order` names. The
  // first blocks must therefore be exactly those types, each once: a repeated type would make it
  // read further, and a type that was not found makes `blocks.at` throw below.
  while (blocks.size() < order.size()) {
    // The size is a little-endian 32-bit number that counts the whole block including these bytes,
    // so adding it to `at` reaches the next block. For example, 10 01 00 00 is 0x110, or 272
    // bytes. The top byte is cast first because shifting it as an `int` could reach the sign bit.
    const std::uint32_t size = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    const auto type = static_cast<std::uint16_t>(bytes[at + 4] | bytes[at + 5] << 8);
    blocks[type].assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  std::size_t out = 0;
  for (const std::uint16_t type : order) {
    // All blocks were copied out before, so writing over their old places loses nothing. The same
    // blocks go back, their total length stays the same, and the offsets held in the index file
    // remain valid.
    std::copy(blocks.at(type).begin(), blocks.at(type).end(), bytes.begin() + static_cast<std::ptrdiff_t>(out));
    out += blocks.at(type).size();
  }
  writeBytes(a.mainFile(), bytes);
}

TEST(CacheGenerator, TheFirstPassEndsAfterTheHeaderAndTheCompressionInfo) {
  // Compression information first: the pass still reads the header after it, and then ends, so
  // the instrument information behind both is not read.
  const Acquisition a(Acquisition::small());
  reorderHead(a, {0x4003, 0x3001, 0x0024});
  const std::string log = a.generateCache();
  // "-1.8255" is the value written when no instrument information was read, the same one expected
  // for acquisitions that lack the block.
  EXPECT_EQ(field(a.cacheFile(), "SELECT Value FROM Properties WHERE Key = 'InstrumentSerialNumber'"), Field("-1.8255"));
  EXPECT_EQ(field(a.cacheFile(), "SELECT Compressor FROM Info"), Field("4f1ea0cb-5a6a-43ed-9562-d6d873034577"));
  // The second pass goes on behind the header and still finds every condition.
  EXPECT_EQ(integer(a.cacheFile(), "SELECT COUNT(DISTINCT Spectrum) FROM PerSpectrumVariables"), a.synth().spectrumCount());
  EXPECT_EQ(qarn::test_support::countOf(log, "INSTRUMENT_INFO found."), 0u);

  // In the written order the instrument information comes between the two and is read.
  const Acquisition b(Acquisition::small());
  reorderHead(b, {0x3001, 0x0024, 0x4003});
  b.generateCache();
  EXPECT_EQ(field(b.cacheFile(), "SELECT Value FROM Properties WHERE Key = 'InstrumentSerialNumber'"), Field("8255.10"));
}

TEST(CacheGenerator, AnEntryAfterTheConditionEntryOfAnotherSpectrumIsRefused) {
  qdxsynth::Options o = Acquisition::small();
  o.spectraKind = qdxsynth::SpectraKind::Line;
  const Acquisition a(o);
  const auto& s = a.synth();
  // The condition entry of an MS/MS spectrum becomes an ignored entry: its line entry, which
  // names that spectrum, then follows the condition entry of the spectrum before it, which would
  // take it over. The entry is refused, named by its place in the index file.
  std::uint32_t k = 0;
  // Finds the first MS/MS spectrum whose predecessor has a line block. The search starts at 2
  // because spectrum 1 has no predecessor, and `k` stays 0 if there is no match.
  for (std::uint32_t id = 2; id <= s.spectrumCount() && k == 0; ++id) {
    if (s.spectrum(id).msLevel != 0 && s.spectrum(id - 1).line) k = id;
  }
  ASSERT_NE(k, 0u);
  auto bytes = fileBytes(a.indexFile());
  int patched = 0;
  for (std::size_t i = 0; i + 16 <= bytes.size(); ++i) {
    // Matches the start of one index entry: type 0x2002 in little-endian order, ten zero bytes,
    // then the zero-based number of the spectrum in four bytes. For spectrum 2 that number is 1,
    // so the last four bytes are 01 00 00 00.
    if (bytes[i] == 0x02 && bytes[i + 1] == 0x20 &&
        std::all_of(bytes.begin() + i + 2, bytes.begin() + i + 12, [](std::uint8_t b) { return b == 0; }) &&
        (bytes[i + 12] | bytes[i + 13] << 8) == static_cast<int>(k - 1) && bytes[i + 14] == 0 && bytes[i + 15] == 0) {
      // Changing the low byte turns the type into 0x2003, an entry that is ignored. The entry
      // keeps its length, so everything behind it stays in place.
      bytes[i] = 0x03;
      ++patched;
    }
  }
  // The scan looks at every byte position and not only at entry starts, so it must be certain that
  // exactly one place matched before the file is written back.
  ASSERT_EQ(patched, 1);
  writeBytes(a.indexFile(), bytes);
  // The cache file is created beforehand so that its absence at the end proves it was removed
  // after the error.
  createCacheFile(a.cacheFile());
  try {
    qarn::test_support::capturedLog(
        [&] { qarn::io::qdx2sql::generateSQLiteCache(a.mainFile(), a.cacheFile(), VariablesPrefs{}); });
    ADD_FAILURE() << "no error";
  } catch (const qarn::io::Qdx2SqlFileFormatError& e) {
    const std::string what = e.what();
    const std::string head = "'" + fs::canonical(a.indexFile()).string() + "': the line-spectrum entry of spectrum " +
                             std::to_string(k) + " (EntryIndexNo " + std::to_string(k - 1) + ") at offset ";
    // Only the beginning of the message is compared, up to the offset, whose value the test does
    // not know. The reference to the preceding spectrum's condition entry is searched for
    // separately.
    EXPECT_EQ(what.substr(0, head.size()), head);
    EXPECT_NE(what.find(" follows the spectrum-condition entry of spectrum " + std::to_string(k - 1) + " (at offset "),
              std::string::npos)
        << what;
  }
  EXPECT_FALSE(fs::exists(a.cacheFile()));
}

/// Replaces the analysis header at the start of the main file by one whose pool holds a
/// description (when `description`), the given calibration blocks and the acquisition's variable
/// descriptions (when `variables`). The index file's entries are moved along with the blocks
/// behind it.
void replaceHeader(const Acquisition& a, bool description, const std::vector<qdxsynth::Bytes>& calibrations,
                   bool variables, const std::vector<qdxsynth::VariableDeclaration>* declarations = nullptr) {
  qdxsynth::AnalysisDescription d;
  d.texts[0] = "qdx-synth";
  d.instrumentFamily = a.options().instrumentFamily;
  std::vector<qdxsynth::Bytes> pool;
  if (description) pool.push_back(qdxsynth::analysisDescriptionBlock(d));
  pool.insert(pool.end(), calibrations.begin(), calibrations.end());
  if (variables) {
    pool.push_back(qdxsynth::variableDescriptionBlock(declarations ? *declarations : a.synth().variableDeclarations()));
  }
  const qdxsynth::Bytes header = qdxsynth::analysisHeaderBlock("header", 100, a.options().acquisitionTime, pool);
  auto bytes = fileBytes(a.mainFile());
  // Makes sure the file starts with an analysis header (type 0x3001, low byte first) before its
  // size is used to cut it off. A failure here leaves both files untouched, but returns only from
  // this helper, not from the calling test.
  ASSERT_EQ(bytes[4], 0x01);
  ASSERT_EQ(bytes[5], 0x30);
  const std::uint32_t oldSize =
      bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  bytes.erase(bytes.begin(), bytes.begin() + oldSize);
  bytes.insert(bytes.begin(), header.begin(), header.end());
  writeBytes(a.mainFile(), bytes);
  std::vector<qarn::io::QdxIndexEntry> entries;
  {
    // The entries are collected first, and the reader goes out of scope before the index file is
    // loaded and rewritten.
    qarn::io::QDXBlockedReader reader(a.indexFile());
    qarn::io::walkIndexFile(reader, [&](const qarn::io::QdxIndexEntry& e) { entries.push_back(e); });
  }
  auto index = fileBytes(a.indexFile());
  for (const auto& e : entries) {
    // Every block behind the header moves by the difference of the header sizes. With an old
    // header of 1000 bytes and a new one of 1200, a block at 5000 is now at 5200.
    const std::uint64_t moved = e.offset - oldSize + header.size();
    // The offset is stored as eight bytes, lowest first, 28 bytes into the entry. Without this
    // update the entries would still point to the old positions.
    for (int i = 0; i < 8; ++i) index[e.position + 28 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(moved >> (8 * i));
  }
  writeBytes(a.indexFile(), index);
}

TEST(CacheGenerator, MsMsSpectraUseTheReferenceOfTheirOwnKeyWhenThereIsOne) {
  // The run with two MS/MS spectra per cycle uses the added reference. The run with none has the
  // same reference in the file but no spectrum of its key, which shows that unused references are
  // left out.
  for (const std::uint32_t msmsPerCycle : {2u, 0u}) {
    SCOPED_TRACE(msmsPerCycle);
    qdxsynth::Options o = Acquisition::small();
    o.temperatureCompensation = false;
    o.msmsPerCycle = msmsPerCycle;
    const Acquisition a(o);
    const auto& s = a.synth();
    // A second reference calibration for the MS/MS key (positive, acquisition mode 1, MS/MS level
    // 1, scan mode 2) whose m/z are 1 % above the MS1 one. The main file gets a new analysis header
    // holding it; the blocks behind the header are read in order, not by position.
    synthcommon::TofCalibration shifted = s.storedAxis().tof();
    shifted.coefficients.c1 *= 1.01;
    const auto msmsReference =
        qdxsynth::MzAxis::timeOfFlight(shifted, o.tofGeneration, false).referenceBlob({0, 1, 1, 2});
    // The new header replaces the old one completely, so the acquisition's existing references
    // have to be put into the pool again next to the added one.
    std::vector<qdxsynth::Bytes> calibrations;
    for (const auto& blob : s.referenceCalibrationBlobs()) calibrations.push_back(qdxsynth::calibrationBlock(blob));
    calibrations.push_back(qdxsynth::calibrationBlock(msmsReference));
    replaceHeader(a, true, calibrations, true);

    a.generateCache();
    const std::string c = a.cacheFile();
    for (std::uint32_t id = 1; id <= s.spectrumCount(); ++id) {
      SCOPED_TRACE(id);
      const bool msms = s.spectrum(id).msLevel != 0;
      // The range is computed with the reference of the spectrum's own key, so for MS/MS spectra
      // the limits are 1 % higher before rounding: a limit of 100 would become 101. Had the MS1
      // reference been used, it would still be 100.
      EXPECT_EQ(field(c, "SELECT MzAcqRangeLower FROM Spectra WHERE Id = " + std::to_string(id)),
                Field(std::to_string(std::lround(o.mzLow * (msms ? 1.01 : 1.0)))));
      EXPECT_EQ(field(c, "SELECT MzAcqRangeUpper FROM Spectra WHERE Id = " + std::to_string(id)),
                Field(std::to_string(std::lround(o.mzHigh * (msms ? 1.01 : 1.0)))));
    }
    // The references used are written, each under its key; one no spectrum used is not.
    EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM ReferenceTransformators"), msmsPerCycle == 0 ? 1 : 2);
    EXPECT_EQ(integer(c, "SELECT COUNT(*) FROM Transformators"), s.spectrumCount() + (msmsPerCycle == 0 ? 1 : 2));
    if (msmsPerCycle == 0) continue;
    // The values given to `referenceBlob` are in the order polarity, acquisition mode, MS level,
    // scan mode, which differs from the order in `plannedKeys`. Level 1 and scan mode 2 therefore
    // select the added reference.
    EXPECT_EQ(field(c, "SELECT t.Blob FROM ReferenceTransformators r JOIN AcquisitionKeys k ON k.Id = r.AcquisitionKey "
                       "JOIN Transformators t ON t.Id = r.TransformatorId WHERE k.MsLevel = 1 AND k.ScanMode = 2"),
              Field(bytesOf(msmsReference.data(), msmsReference.size())));
  }
}

// A documented variable declared twice gets its fixed id twice: the SQLite error is a cache error
// with the wrapper's text, and the cache file is removed.
TEST(CacheGenerator, AnSQLiteErrorBecomesACacheErrorWithTheWrappersText) {
  const Acquisition a(Acquisition::small());
  std::vector<qdxsynth::VariableDeclaration> declarations = a.synth().variableDeclarations();
  const auto marked = std::find_if(declarations.begin(), declarations.end(),
                                   [](const auto& d) { return d.permanentName == "Collision_Energy_Act"; });
  ASSERT_NE(marked, declarations.end());
  qdxsynth::VariableDeclaration twice = *marked;
  // The copy gets an index one above the highest in use, so it does not clash with another
  // declaration by index. With indices up to 5 it becomes 6, and the repeated variable is the only
  // conflict.
  for (const auto& d : declarations) twice.index = std::max<std::uint16_t>(twice.index, d.index + 1);
  declarations.push_back(twice);
  std::vector<qdxsynth::Bytes> calibrations;
  for (const auto& blob : a.synth().referenceCalibrationBlobs()) calibrations.push_back(qdxsynth::calibrationBlock(blob));
  replaceHeader(a, true, calibrations, true, &declarations);
  createCacheFile(a.cacheFile());
  try {
    qarn::test_support::capturedLog(
        [&] { qarn::io::qdx2sql::generateSQLiteCache(a.mainFile(), a.cacheFile(), VariablesPrefs{}); });
    ADD_FAILURE() << "no error";
  } catch (const qarn::io::Qdx2SqlCacheError& e) {
    // The full text is compared, including the result code and the column, so an error from
    // another table or constraint does not pass.
    EXPECT_EQ(std::string(e.what()),
              "Caught unexpected CppSQLite3Exception: SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: "
              "SupportedVariables.Variable");
  }
  EXPECT_FALSE(fs::exists(a.cacheFile()));
}

TEST(CacheGenerator, MessagesAboutMsMsMetadataAndCalibrationsAreWrittenOnce) {
  using qarn::test_support::countOf;
  using qarn::test_support::linesOf;
  const std::string channel = "qarn.io.qdx2sql.CacheGenerator";
  {
    const Acquisition a(Acquisition::small());
    const std::string log = a.generateCache();
    EXPECT_EQ(countOf(linesOf(log, "TRACE", channel), "Instrument family 9: assuming Auto-MS/MS measurement.\n"), 1u);
    EXPECT_EQ(countOf(log, "Can't find reference transformator"), 0u);
    // This line is looked up under the parent channel, not under the generator's own as above. A
    // count of exactly 1 fails both when it is missing and when it is repeated for each spectrum.
    EXPECT_EQ(countOf(linesOf(log, "TRACE", "qarn.io.qdx2sql"),
                      "Populating RefTrafos for [ pol=0, scanmode=0, acqmode=1, mslevel=0 ]\n"),
              1u);
  }
  {
    qdxsynth::Options o = Acquisition::small();
    o.instrumentFamily = 512;
    const Acquisition a(o);
    const std::string log = a.generateCache();
    // No reference calibration: every spectrum uses its own, and the line is written once.
    EXPECT_EQ(linesOf(log, "DEBUG", channel),
              "Can't find reference transformator for [ pol=0, scanmode=0, acqmode=1, mslevel=0 ]. Using spectrum "
              "transformator.\n"
              "Can't interpret MS/MS metadata; unsupported instrument family 512 - filling only masses in 'Steps' "
              "table, leaving 'Spectra.Parent' empty.\n");
  }
}

}  // namespace
