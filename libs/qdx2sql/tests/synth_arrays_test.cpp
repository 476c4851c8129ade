/*
 * Checks the readers and codecs against the qdxsynth generator, which knows the true values behind
 * the files it writes. One test compares encoders directly on random integers. The others build a
 * GeneratedAcquisition from Options, take block positions from its index file with blocksOf, and
 * read the arrays at those positions from its main file. Profiles also need the codec that codecOf
 * finds in the main file. Options, including damage, must be set before the acquisition is built
 * from them.
 */
#include "codec_test_support.hpp"
#include "synth_fixture.hpp"

#include "compression/compress_variable_vli2_impl.hpp"
#include "compression/compress_vlc_impl.hpp"
#include "qdx2sql/qdx_file_walks.hpp"
#include "qdx2sql/qdxlib/compression_info_block.hpp"
#include "qdx2sql/spectrum_arrays.hpp"

#include <qdx2sql/compressor_factory.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qdxsynth/codec.hpp>
#include <qdxsynth/vli2_encoder.hpp>
#include <qdxsynth/vlc_encoder.hpp>
#include <qdxsynth/zlib_encoder.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace {

using codec_test::Bytes;
using qarn::compression::ICompressorPtr;
using qarn::io::ArrayId;
using qarn::io::Qdx2SqlFileFormatError;
using qarn::io::QDXBlockedReader;
using qarn::io::QdxIndexEntry;
using synth_test::GeneratedAcquisition;
namespace QDX = QARN::io::QDX;

// --- the generator's encoders and the codecs agree ------------------------------------------

std::vector<std::int32_t> randomWalk(std::mt19937& rng, std::size_t n) {
  std::vector<std::int32_t> v(n);
  // The walk is kept in 64 bits, so adding steps of up to 2^30 a few thousand times cannot
  // overflow a signed type.
  std::int64_t x = static_cast<std::int32_t>(rng());
  // A power of two from 2^0 to 2^30, drawn once per walk, so some inputs have tiny differences and
  // others very large ones.
  const int spread = 1 << (rng() % 31);
  for (auto& e : v) {
    // About one value in three repeats the one before, which gives the encoders runs of equal
    // values. The other steps lie between -spread and +spread.
    if (rng() % 3 != 0) x += static_cast<std::int64_t>(rng() % (2 * static_cast<std::uint32_t>(spread) + 1)) - spread;
    // Going through the unsigned type wraps the walk into 32 bits: 2147483648 becomes -2147483648.
    e = static_cast<std::int32_t>(static_cast<std::uint32_t>(x));
  }
  return v;
}

TEST(GeneratedArrays, TheGeneratorsEncodersWriteTheCodecsBytes) {
  // The fixed seed makes every run test the same arrays, so a failing round number can be
  // reproduced.
  std::mt19937 rng(7373);
  qarn::compression::CompressVLCImpl vlc;
  qarn::compression::CompressVariableVLI2Impl vli2;
  const ICompressorPtr zlib = qarn::compression::createCompressor(
      boost::uuids::uuid{{0x6B, 0xB2, 0xE6, 0x4A, 0x27, 0xA0, 0x45, 0x75, 0xA6, 0x6A, 0x4E, 0x31, 0x2C, 0x8B, 0x9A, 0xD7}});
  for (int round = 0; round < 30; ++round) {
    // The length runs from 0 to 2999, so an empty array is a possible input.
    const std::vector<std::int32_t> values = randomWalk(rng, rng() % 3000);
    Bytes theirs;
    qdxsynth::encodeVlc(values, theirs);
    EXPECT_EQ(codec_test::compressed(vlc, values), theirs) << round;
    // Cleared before each use, so the comparison does not depend on whether an encoder appends to
    // its output or replaces it.
    theirs.clear();
    qdxsynth::encodeVli2(values, theirs);
    EXPECT_EQ(codec_test::compressed(vli2, values), theirs) << round;
    std::vector<std::int32_t> decoded;
    vli2.Decompress(theirs, decoded);
    EXPECT_EQ(decoded, values);
    // Zlib is checked by decoding alone, because different valid streams can hold the same data.
    // Level 0 stores it without compression, 6 and 9 compress it. The decoded vector is reused, so
    // each call must replace its contents.
    for (const int level : {0, 6, 9}) {
      theirs.clear();
      qdxsynth::encodeZlib({reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * 4}, level, theirs);
      zlib->Decompress(theirs, decoded);
      EXPECT_EQ(decoded, values) << round << " " << level;
    }
  }
}

// --- profiles and lines of generated acquisitions ----------------------------------------------

/// The acquisition's codec as its compression information names it, or null without an entry.
ICompressorPtr codecOf(const std::string& mainFile) {
  QDXBlockedReader reader(mainFile);
  ICompressorPtr codec;
  qarn::io::walkMainFile(reader, [&](const QDX::ResourceHeader& h, QDXBlockedReader& r) {
    // Returning true goes on to the next block. The walk ends at the first block of type 0x4003,
    // whether or not it has entries.
    if (h.type != 0x4003) return true;
    QDX::CompressionInfoBlock block;
    block.Read(r);
    // Only the first entry counts; the acquisition is taken to use one codec throughout.
    if (!block.entries.empty()) codec = qarn::compression::createCompressor(block.entries[0].CompressorId());
    return false;
  });
  return codec;
}

/// The line and scan block positions of each spectrum, from the index file.
std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> blocksOf(const std::string& indexFile) {
  std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> blocks;
  QDXBlockedReader reader(indexFile);
  std::uint32_t current = 0;
  qarn::io::walkIndexFile(reader, [&](const QdxIndexEntry& e) {
    // The block entries carry no spectrum number here and belong to the last 0x2002 entry seen, so
    // the order of the index matters. Entry numbers start at 0 and spectrum ids at 1, so entry 0
    // gives spectrum 1.
    if (e.entryType == 0x2002) current = e.entryIndexNo + 1;
    // The map creates a missing pair as zeros, so a spectrum with just one kind of block keeps 0
    // as the position of the other.
    if (e.entryType == 0x1002) blocks[current].first = e.offset;
    if (e.entryType == 0x1001) blocks[current].second = e.offset;
  });
  return blocks;
}

TEST(GeneratedArrays, ProfilesOfEveryCodecAndValueTypeDecodeToTheGeneratorsValues) {
  using qdxsynth::Codec;
  using qdxsynth::ValueType;
  // The integer codecs are paired with integer types only, zlib also with floats, and doubles are
  // written without a codec.
  const std::vector<std::pair<Codec, ValueType>> cases = {
      {Codec::Vlc, ValueType::UInt32},  {Codec::Vlc, ValueType::Int32},   {Codec::Vli2, ValueType::UInt32},
      {Codec::Vli2, ValueType::Int32},  {Codec::Zlib, ValueType::UInt32}, {Codec::Zlib, ValueType::Float32},
      {Codec::Zlib, ValueType::Int32},  {Codec::None, ValueType::Float64}, {Codec::None, ValueType::Float32},
      {Codec::None, ValueType::UInt32}};
  for (const auto& [codecKind, type] : cases) {
    SCOPED_TRACE(qdxsynth::toString(codecKind) + " " + qdxsynth::toString(type));
    qdxsynth::Options o = GeneratedAcquisition::small();
    o.codec = codecKind;
    o.profileValues = type;
    o.spectra = 12;
    const GeneratedAcquisition a(o);
    const ICompressorPtr codec = codecOf(a.mainFile());
    // An acquisition without compression must name no codec, and the others must name one.
    EXPECT_EQ(codec == nullptr, codecKind == Codec::None);
    QDXBlockedReader reader(a.mainFile());
    QDX::ScanSpectrumBlock block;
    std::size_t profiles = 0;
    for (const auto& [id, positions] : blocksOf(a.indexFile())) {
      // Position 0 means that the index lists no scan block for this spectrum.
      if (positions.second == 0) continue;
      std::vector<double> values;
      qarn::io::readProfileIntensities(reader, ArrayId(positions.second, ArrayId::kProfileIntensities), codec, block,
                                       values);
      const std::vector<double> counts = a.synth().profile(id);
      ASSERT_EQ(values.size(), counts.size()) << id;
      for (std::size_t i = 0; i < counts.size(); ++i) {
        // The generator's counts are doubles, so the expected value goes through the same loss as
        // the stored one: none for doubles, rounding to float for floats, and rounding to the
        // nearest integer for integer types.
        const double expected = type == ValueType::Float64   ? counts[i]
                                : type == ValueType::Float32 ? static_cast<double>(static_cast<float>(counts[i]))
                                                             : static_cast<double>(std::llround(counts[i]));
        ASSERT_EQ(values[i], expected) << id << " " << i;
      }
      ++profiles;
    }
    // Without this the test would pass if every spectrum had been skipped.
    EXPECT_GT(profiles, 0u);
  }
}

TEST(GeneratedArrays, LineFieldsOfEveryLayoutReadBackTheGeneratorsLines) {
  using qdxsynth::LineLayout;
  for (const LineLayout layout : {LineLayout::Float32, LineLayout::Float64, LineLayout::Float64Positions}) {
    SCOPED_TRACE(static_cast<int>(layout));
    qdxsynth::Options o = GeneratedAcquisition::small();
    o.lineLayout = layout;
    o.spectraKind = qdxsynth::SpectraKind::Line;
    // The Float64 layout is written without widths, so that the case of an absent field is covered
    // too.
    o.lineWidths = layout != LineLayout::Float64;
    const GeneratedAcquisition a(o);
    QDXBlockedReader reader(a.mainFile());
    QDX::LineSpectrumBlock block;
    for (const auto& [id, positions] : blocksOf(a.indexFile())) {
      const qdxsynth::LinePeaks peaks = a.synth().linePeaks(id);
      // The order follows the field ids: index 0 is field 16 (positions), index 4 is field 20
      // (signal-to-noise).
      const std::vector<const std::vector<double>*> fields = {&peaks.position, &peaks.intensity, &peaks.width,
                                                              &peaks.area, &peaks.snr};
      for (std::uint8_t field = 16; field <= 20; ++field) {
        std::vector<double> values;
        const bool present = qarn::io::readLineArray(reader, ArrayId(positions.first, field), block, values);
        if (field == 18 && !o.lineWidths) {
          EXPECT_FALSE(present);
          continue;
        }
        ASSERT_TRUE(present) << id << " " << int(field);
        // Values stored as floats must be compared with the expected number rounded to float, or
        // nearly every one would differ in its last digits.
        const bool doubles = layout == LineLayout::Float64 || (layout == LineLayout::Float64Positions && field == 16);
        const auto& expected = *fields[field - 16];
        ASSERT_EQ(values.size(), expected.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
          ASSERT_EQ(values[i], doubles ? expected[i] : static_cast<double>(static_cast<float>(expected[i])))
              << id << " " << int(field) << " " << i;
        }
      }
    }
  }
}

TEST(GeneratedArrays, DamagedArraysAndBlocksFailNamingTheFile) {
  struct Case {
    const char* name;
    qdxsynth::Codec codec;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*damage)(qdxsynth::DamageOptions&);
    // A part of the expected message, not the whole text.
    std::string message;
    // Chooses the reader: the line block of the damaged spectrum if true, its scan block
    // otherwise.
    bool lineBlock = false;
  };
  // In the last case, 24 bytes a line fits one field of 8 bytes and four of 4, and 7 x 24 = 168.
  // The text stops before the size the block really holds, which depends on the generated
  // spectrum.
  const std::vector<Case> cases = {
      {"vlc count", qdxsynth::Codec::Vlc, [](qdxsynth::DamageOptions& d) { d.codecCountExceedsData = true; },
       "Decompression failed; std::exception::what() = !(originalSize == *integerInDestination)"},
      {"vli2 count", qdxsynth::Codec::Vli2, [](qdxsynth::DamageOptions& d) { d.codecCountExceedsData = true; },
       "Decompression failed; std::exception::what() = !(originalSize == *integerInDestination)"},
      {"zlib cut short", qdxsynth::Codec::Zlib, [](qdxsynth::DamageOptions& d) { d.zlibCutShort = true; },
       "Decompression failed; std::exception::what() = An error occurred during zlib inflation: compressed stream "
       "ends before its end marker."},
      {"line version", qdxsynth::Codec::Vlc, [](qdxsynth::DamageOptions& d) { d.wrongLineVersion = true; },
       "expected version: 49056, got: 49057", true},
      {"line count below the lines the block holds", qdxsynth::Codec::Vlc,
       [](qdxsynth::DamageOptions& d) { d.lineCountLow = true; },
       "claims 7 lines in its line count (block offset 24), which its arrays (fields 16, 17, 18, 19, 20: 24 bytes a "
       "line) fill with 168 bytes, but the block holds ",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qdxsynth::Options o = GeneratedAcquisition::small();
    o.codec = c.codec;
    c.damage(o.damage);
    const GeneratedAcquisition a(o);
    const std::uint32_t damaged = a.synth().damagedSpectrum();
    // Spectrum ids start at 1, so 0 would mean that nothing was damaged.
    ASSERT_NE(damaged, 0u);
    const auto positions = blocksOf(a.indexFile()).at(damaged);
    QDXBlockedReader reader(a.mainFile());
    try {
      std::vector<double> values;
      if (c.lineBlock) {
        QDX::LineSpectrumBlock line;
        qarn::io::readLineArray(reader, ArrayId(positions.first, ArrayId::kLineIntensities), line, values);
      } else {
        QDX::ScanSpectrumBlock scan;
        qarn::io::readProfileIntensities(reader, ArrayId(positions.second, ArrayId::kProfileIntensities),
                                         codecOf(a.mainFile()), scan, values);
      }
      FAIL() << "no error";
    } catch (const Qdx2SqlFileFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      const std::string* file = qarn::io::tims::attachedFilePath(e);
      ASSERT_NE(file, nullptr);
      // The values are in the main file, so the error must name that one and not the index file
      // that gave the position.
      EXPECT_EQ(*file, a.mainFile());
    }
  }
}

}  // namespace
