// Arrays read through the facade by id: every stored field, the computed m/z arrays, lengths,
// native formats and the id errors.

#include "facade_fixture.hpp"

#include <qdx2sql/array_id.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using cache_test::Acquisition;
using facade_test::errorOf;
using qarn::io::ArrayId;
using qarn::io::Qdx2Sql;
using qarn::io::qdx2sql_detail::NativeType;

/// The array ids of one spectrum as the cache holds them (0 for NULL).
struct SpectrumIds {
  std::uint32_t id = 0;
  // Zero doubles as "no such array", so the tests skip a spectrum with a plain check of the id
  // they need.
  std::uint64_t profileMz = 0, profileIntensity = 0, lineIndex = 0, lineMz = 0, lineIntensity = 0, lineWidth = 0,
                lineArea = 0, lineSnr = 0;
};

// Reads the ids straight from the Spectra table, in order of Id. The columns of the SELECT and the
// pointer list in the loop must keep the same order, since they are matched by position alone.
std::vector<SpectrumIds> spectrumIds(Qdx2Sql& facade) {
  std::vector<SpectrumIds> out;
  CppSQLite3Query q = facade.getSQLiteDB()->execQuery(
      "SELECT Id, ProfileMzId, ProfileIntensityId, LineIndexId, LineMzId, LineIntensityId, LineIndexWidthId, "
      "LinePeakAreaId, LineSnrId FROM Spectra ORDER BY Id");
  for (; !q.eof(); q.nextRow()) {
    SpectrumIds s;
    s.id = static_cast<std::uint32_t>(q.getInt64Field(0));
    std::uint64_t* fields[] = {&s.profileMz, &s.profileIntensity, &s.lineIndex, &s.lineMz,
                               &s.lineIntensity, &s.lineWidth, &s.lineArea, &s.lineSnr};
    // Column 0 is the spectrum's Id, so array i comes from column i + 1, with 0 as the value for
    // NULL. SQLite integers are signed 64-bit; the cast gives back the unsigned id with the same
    // bits.
    for (int i = 0; i < 8; ++i) *fields[i] = static_cast<std::uint64_t>(q.getInt64Field(i + 1, 0));
    out.push_back(s);
  }
  return out;
}

// Rounds each value to the stored type and widens it again, which is what a reader gets back from
// a file holding that type. With float, 0.1 becomes about 0.100000001, so the tests can compare
// with == instead of a tolerance.
template <class Stored>
std::vector<double> narrowed(const std::vector<double>& values) {
  std::vector<double> out;
  for (double v : values) out.push_back(static_cast<double>(static_cast<Stored>(v)));
  return out;
}

// The tolerance scales with the expected value: 1e-9 at m/z 1000 allows a difference of 1e-6, and
// an expected 0 must be met exactly. A failing ASSERT leaves this helper only, the calling test
// goes on.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, double relative) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    ASSERT_NEAR(actual[i], expected[i], std::abs(expected[i]) * relative) << "at " << i;
  }
}

// One line layout with the native formats the facade has to report: one for the line positions,
// one for the values stored beside them (intensity, width and signal-to-noise).
struct LayoutCase {
  qdxsynth::LineLayout layout;
  NativeType positions;
  NativeType attributes;
};

// The expected peaks come from a synthesizer with the options of the acquisition, not from a
// second read through the facade. Position and attribute precision vary separately, as the third
// layout mixes double positions with float attributes.
TEST(FacadeArrays, LineFieldsAndTheirMzReadAsTheBlocksHoldThemInEveryLayout) {
  const LayoutCase cases[] = {
      {qdxsynth::LineLayout::Float32, NativeType::Float32, NativeType::Float32},
      {qdxsynth::LineLayout::Float64, NativeType::Float64, NativeType::Float64},
      {qdxsynth::LineLayout::Float64Positions, NativeType::Float64, NativeType::Float32},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layout));
    qdxsynth::Options o = Acquisition::small();
    o.lineLayout = c.layout;
    Acquisition a(o);
    const qdxsynth::Synthesizer synth(a.options());
    Qdx2Sql facade = facade_test::open(a.directory());
    // Counts the spectra that were really compared. Without the check after the loop, a cache with
    // no line ids would pass with nothing tested.
    int lineSpectra = 0;
    for (const SpectrumIds& s : spectrumIds(facade)) {
      if (!s.lineIndex) continue;
      ++lineSpectra;
      const qdxsynth::LinePeaks peaks = synth.linePeaks(s.id);
      const bool f32Positions = c.positions == NativeType::Float32;
      const bool f32Attributes = c.attributes == NativeType::Float32;
      // These are the positions as the file holds them. The expected m/z further down must start
      // from them too: rounding to float can move a position by about 6e-8 of its value, more than
      // the m/z tolerance of 1e-9 is meant to absorb.
      const std::vector<double> positions = f32Positions ? narrowed<float>(peaks.position) : peaks.position;
      EXPECT_EQ(facade.getNativeStorageFormat(s.lineIndex), c.positions);
      EXPECT_EQ(facade.getNativeStorageFormat(s.lineIntensity), c.attributes);
      // The m/z array is computed, so its format is double in every layout, even when the
      // positions behind it are floats. Its length is that of the positions.
      EXPECT_EQ(facade.getNativeStorageFormat(s.lineMz), NativeType::Float64);
      EXPECT_EQ(facade.getArrayLength(s.lineMz), facade.getArrayLength(s.lineIndex));
      EXPECT_EQ(facade.getArrayLength(s.lineIndex), peaks.position.size());

      std::vector<double> values;
      ASSERT_TRUE(facade.readArrayData(s.lineIndex, values));
      EXPECT_EQ(values, positions);
      ASSERT_TRUE(facade.readArrayData(s.lineIntensity, values));
      EXPECT_EQ(values, f32Attributes ? narrowed<float>(peaks.intensity) : peaks.intensity);
      ASSERT_TRUE(facade.readArrayData(s.lineWidth, values));
      EXPECT_EQ(values, f32Attributes ? narrowed<float>(peaks.width) : peaks.width);
      ASSERT_TRUE(facade.readArrayData(s.lineSnr, values));
      EXPECT_EQ(values, f32Attributes ? narrowed<float>(peaks.snr) : peaks.snr);

      std::vector<double> mz;
      ASSERT_TRUE(facade.readArrayData(s.lineMz, mz));
      std::vector<double> expected;
      for (double p : positions) expected.push_back(synth.storedIndexToMz(s.id, p));
      expectNear(mz, expected, 1e-9);
      // As float: computed in double, then narrowed.
      std::vector<float> mzFloat;
      ASSERT_TRUE(facade.readArrayData(s.lineMz, mzFloat));
      ASSERT_EQ(mzFloat.size(), mz.size());
      // Exact equality is right here, because both reads go through the same double computation
      // and only the last step, the rounding to float, is added.
      for (std::size_t i = 0; i < mz.size(); ++i) EXPECT_EQ(mzFloat[i], static_cast<float>(mz[i]));
    }
    EXPECT_GT(lineSpectra, 0);
  }
}

// One way of storing profile intensities, codec and value type, with the native format the facade
// should report for it.
struct ProfileCase {
  qdxsynth::Codec codec;
  qdxsynth::ValueType values;
  NativeType native;
};

TEST(FacadeArrays, ProfilesAndTheirMzReadWithEveryCodecAndValueType) {
  // Not every codec is paired with every value type: the four rows are enough to run each of these
  // codecs once and each of these types at least once.
  const ProfileCase cases[] = {
      {qdxsynth::Codec::Vlc, qdxsynth::ValueType::UInt32, NativeType::UInt32},
      {qdxsynth::Codec::Vli2, qdxsynth::ValueType::UInt32, NativeType::UInt32},
      {qdxsynth::Codec::Zlib, qdxsynth::ValueType::Float32, NativeType::Float32},
      {qdxsynth::Codec::None, qdxsynth::ValueType::Float64, NativeType::Float64},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(qdxsynth::toString(c.values));
    qdxsynth::Options o = Acquisition::small();
    o.codec = c.codec;
    o.profileValues = c.values;
    // Fixes the length of every profile, which is why the length checks and the m/z loop below can
    // use 3000 directly.
    o.bins = 3000;
    Acquisition a(o);
    const qdxsynth::Synthesizer synth(a.options());
    Qdx2Sql facade = facade_test::open(a.directory());
    int profiles = 0;
    for (const SpectrumIds& s : spectrumIds(facade)) {
      if (!s.profileIntensity) continue;
      ++profiles;
      EXPECT_EQ(facade.getNativeStorageFormat(s.profileIntensity), c.native);
      EXPECT_EQ(facade.getNativeStorageFormat(s.profileMz), NativeType::Float64);
      EXPECT_EQ(facade.getArrayLength(s.profileMz), 3000u);
      EXPECT_EQ(facade.getArrayLength(s.profileIntensity), 3000u);
      std::vector<double> intensities;
      ASSERT_TRUE(facade.readArrayData(s.profileIntensity, intensities));
      const std::vector<double> truth = synth.profile(s.id);
      // Only the float case loses precision in storage. The integer and double profiles have to
      // return the synthesized numbers unchanged.
      EXPECT_EQ(intensities, c.values == qdxsynth::ValueType::Float32 ? narrowed<float>(truth) : truth);
      std::vector<float> asFloat;
      ASSERT_TRUE(facade.readArrayData(s.profileIntensity, asFloat));
      EXPECT_EQ(std::vector<double>(asFloat.begin(), asFloat.end()), narrowed<float>(intensities));

      std::vector<double> mz;
      ASSERT_TRUE(facade.readArrayData(s.profileMz, mz));
      std::vector<double> expected;
      // A profile has no stored positions: the bin number itself, 0 to 2999, is the index that is
      // turned into m/z.
      for (int i = 0; i < 3000; ++i) expected.push_back(synth.storedIndexToMz(s.id, i));
      expectNear(mz, expected, 1e-9);
    }
    EXPECT_GT(profiles, 0);
  }
}

TEST(FacadeArrays, AFieldTheBlockDoesNotHoldReadsAsAbsentAndLeavesTheVector) {
  qdxsynth::Options o = Acquisition::small();
  // The blocks are written without line widths, yet the cache still gives the width an id, as the
  // check for a nonzero id below confirms. That the field is missing only shows when the id is
  // used.
  o.lineWidths = false;
  Acquisition a(o);
  Qdx2Sql facade = facade_test::open(a.directory());
  // Takes the first spectrum with lines, returned as a copy because the vector it came from ends
  // with the loop. If there is none, the default ids are all 0 and the next assertion stops the
  // test.
  const SpectrumIds s = [&] {
    for (const SpectrumIds& x : spectrumIds(facade)) {
      if (x.lineIndex) return x;
    }
    return SpectrumIds{};
  }();
  ASSERT_NE(s.lineWidth, 0u);
  // Recognizable content, so that a read which cleared or resized the vector before giving up
  // would be noticed.
  std::vector<double> values = {1.0, 2.0};
  const std::string log = qarn::test_support::capturedLog([&] { EXPECT_FALSE(facade.readArrayData(s.lineWidth, values)); });
  EXPECT_EQ(values, (std::vector<double>{1.0, 2.0}));
  EXPECT_NE(log.find("Requested component not available."), std::string::npos);
  EXPECT_EQ(facade.getNativeStorageFormat(s.lineWidth), NativeType::NotAvailable);
  EXPECT_EQ(facade.getArrayLength(s.lineWidth), 0u);
  // The other fields of the same block still read.
  EXPECT_TRUE(facade.readArrayData(s.lineIntensity, values));
  EXPECT_FALSE(values.empty());
}

TEST(FacadeArrays, BadIdsAndRequestsFailWithTheirTexts) {
  qdxsynth::Options o = Acquisition::small();
  o.codec = qdxsynth::Codec::None;
  o.profileValues = qdxsynth::ValueType::Int32;
  o.bins = 2000;
  Acquisition a(o);
  Qdx2Sql facade = facade_test::open(a.directory());
  SpectrumIds s;
  for (const SpectrumIds& x : spectrumIds(facade)) {
    // Keeps the last spectrum that has both a profile and lines, as both ids are needed below.
    // Without a match all ids stay 0 and the assertion after the loop ends the test.
    if (x.profileIntensity && x.lineIndex) s = x;
  }
  ASSERT_NE(s.profileIntensity, 0u);
  std::vector<double> values;
  std::vector<float> floats;
  // A 64-bit id cut to 32 bits.
  const std::uint64_t truncated = s.lineIndex & 0xFFFFFFFFu;
  // The type of an array sits in the upper 8 bits of its id. Masking with 0xFFFFFFFF clears them,
  // and an id without a type is what the error text explains to the caller.
  EXPECT_THROW(facade.readArrayData(truncated, values), qarn::io::Qdx2SqlCacheError);
  EXPECT_EQ(errorOf([&] { facade.getArrayLength(truncated); }),
            "Requested array with non-existing Id " + qarn::io::asDecAndHex(truncated) +
                " - upper 8 bits of the 64-bit Id shouldn't be zero; could be a type-conversion error in user's code "
                "(accidental truncation to 32 bits).");
  EXPECT_EQ(qarn::io::asDecAndHex(0x1234), "4660 (0x1234)");
  // A real position combined with a type the facade does not know: the position alone must not be
  // enough to get a length or a format.
  const std::uint64_t unknownType = ArrayId(ArrayId::fromValue(s.lineIndex).position(), 0x30).value();
  EXPECT_EQ(errorOf([&] { facade.getArrayLength(unknownType); }), "Shouldn't happen.");
  EXPECT_EQ(errorOf([&] { facade.getNativeStorageFormat(unknownType); }), "Shouldn't happen.");
  EXPECT_EQ(errorOf([&] { facade.readNativeArrayData(s.lineMz, floats); }),
            "ProfileMZ and LineMZ have no on-disk representation.");
  // Signed 32-bit profile values have a length but no supported format.
  EXPECT_EQ(facade.getArrayLength(s.profileIntensity), 2000u);
  EXPECT_EQ(errorOf([&] { facade.readArrayData(s.profileIntensity, values); }), "ScanSpectrumBlock unsupported format 5");
  // An id beyond the main file names the cache.
  const std::uint64_t beyond = ArrayId(ArrayId::kPositionMask, ArrayId::kLinePositions).value();
  // All position bits are set and the type is a valid one, so the request gets past the type check
  // and fails on the position.
  const std::string beyondError = errorOf([&] { facade.readArrayData(beyond, values); });
  EXPECT_NE(beyondError.find("The SQLite cache '" + a.cacheFile() + "'"), std::string::npos) << beyondError;
  EXPECT_NE(beyondError.find("beyond the end of the main file"), std::string::npos) << beyondError;
  // The facade stays usable.
  EXPECT_TRUE(facade.readArrayData(s.lineIndex, values));
}

TEST(FacadeArrays, IsMzIdHoldsForTheComputedTypesOnly) {
  for (int type = 0; type < 256; ++type) {
    const std::uint64_t id = ArrayId(16, static_cast<std::uint8_t>(type)).value();
    // The two m/z types are written as numbers, not taken from ArrayId. Ids are stored in the
    // cache, so renumbering the types would change the meaning of stored ids, and this test would
    // fail.
    EXPECT_EQ(Qdx2Sql::isMzId(id), type == 22 || type == 67) << type;
  }
}

TEST(FacadeArrays, ClonesShareTheCacheAndReadTheSameArrays) {
  Acquisition a(Acquisition::small());
  Qdx2Sql facade = facade_test::open(a.directory());
  Qdx2Sql clone = facade.clone();
  // The same database pointer, not just the same file: a clone does not open a connection of its
  // own.
  EXPECT_EQ(clone.getSQLiteDB(), facade.getSQLiteDB());
  EXPECT_EQ(clone.getSQLiteDBFileName(), facade.getSQLiteDBFileName());
  for (const SpectrumIds& s : spectrumIds(facade)) {
    for (const std::uint64_t id : {s.lineMz, s.profileMz, s.profileIntensity}) {
      if (!id) continue;
      std::vector<double> fromFacade, fromClone;
      // Interleaved, so that each reads with its own held blocks.
      ASSERT_TRUE(facade.readArrayData(id, fromFacade));
      ASSERT_TRUE(clone.readArrayData(id, fromClone));
      EXPECT_EQ(fromFacade, fromClone);
    }
  }
  std::uint64_t stored = 0, decoded = 0;
  // Reads back both byte counts through references. They start at 0, so the checks below fail if
  // the reads above were not counted.
  qarn::io::getCurrentScanSpectrumStats(facade, stored, decoded);
  EXPECT_GT(decoded, 0u);
  EXPECT_GT(stored, 0u);
}

}  // namespace
