/*
 * Checks TsfSpectraReader on spectrum blocks, which hold an 8-byte header followed by a compressed
 * line part and a compressed profile part. A fill call reads a part from the caller's stream and
 * decompresses it; the matching get call then unpacks it into vectors without touching the file.
 * The reader remembers the loaded header and which parts are filled, so repeated fills cost no
 * reads, and moving to another spectrum discards both. Generated stores check the values,
 * hand-built blocks the read counts, size checks, retries and error texts.
 */
#include "store_fixtures.hpp"

#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/frame_info_cache.hpp>
#include <tims-data-reader/tsf_spectra_reader.hpp>

#include <tdfsynth/synthesizer.hpp>

#include <gtest/gtest.h>

#include <zstd.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace tims_test;
using qarn::io::calibration::CorruptDataError;
using qarn::io::tims::CorruptFrameDataError;
using qarn::io::tims::DataHolder;
using qarn::io::tims::FrameInfoCache;
using qarn::io::tims::TsfSpectraReader;

struct Line {
  std::vector<double> mz;
  std::vector<float> intensity;
  std::vector<float> width;
};

/// The line part's raw bytes: N m/z, N intensities, N widths (when given).
Bytes lineBytes(const Line& l, bool widths) {
  // A peak takes 8 + 4 bytes, or 16 with its width. For kLine with widths that is 48 bytes: m/z
  // from 0, intensities from 24, widths from 36. The arrays lie one after the other, not peak by
  // peak, and intensity and width must be at least as long as mz.
  Bytes b(l.mz.size() * (widths ? 16 : 12));
  std::memcpy(b.data(), l.mz.data(), l.mz.size() * 8);
  std::memcpy(b.data() + l.mz.size() * 8, l.intensity.data(), l.mz.size() * 4);
  if (widths) std::memcpy(b.data() + l.mz.size() * 12, l.width.data(), l.mz.size() * 4);
  return b;
}

/// A spectrum block from the generator's encoder.
Bytes spectrumBlock(const Line& l, bool widths, const std::vector<std::uint32_t>& profile) {
  tdfsynth::BlockEncoder encoder;
  Bytes b;
  encoder.encodeType3(l.mz, l.intensity, l.width, widths, profile, b);
  return b;
}

/// A zstd frame of fixed layout holding `content` (below 256 bytes) in one raw block: 9 bytes
/// more than the content.
Bytes rawZstdFrame(const Bytes& content) {
  // The sixth byte stores the content length, which is why 255 is the limit. Being uncompressed,
  // the frame has a size known in advance, so tests can state exact part sizes.
  Bytes b = {0x28, 0xB5, 0x2F, 0xFD, 0x20, static_cast<std::uint8_t>(content.size())};
  // zstd block header, 3 bytes with the lowest first: bit 0 marks the last block, the two type
  // bits stay 0 for raw data, and the length starts at bit 3. For 51 bytes it is 1 + 51 * 8 = 409,
  // stored as 0x99, 0x01, 0x00.
  const std::uint32_t header = 1u | static_cast<std::uint32_t>(content.size()) << 3;
  b.insert(b.end(), {static_cast<std::uint8_t>(header), static_cast<std::uint8_t>(header >> 8),
                     static_cast<std::uint8_t>(header >> 16)});
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

std::vector<std::uint32_t> profileOf(TsfSpectraReader& r) {
  std::vector<std::uint32_t> out;
  r.getProfileSpectrum(out);
  return out;
}

const Line kLine = {{100.5, 200.25, 300.125}, {10.0f, 20.0f, 30.0f}, {0.002f, 0.004f, 0.006f}};
const std::vector<std::uint32_t> kProfile = {0, 3, 7, 3, 0, 1};

TEST(SpectrumBlocks, GeneratedSpectraReadAsPlanned) {
  tdfsynth::Options o = smallOptions();
  o.store = tdfsynth::StoreKind::SpectraStore;
  o.msms = tdfsynth::MsMsMode::None;
  Generated g(o);
  const tdfsynth::Synthesizer synth(o);
  DataHolder holder(g.d(), false);
  FrameInfoCache spectra(holder, false);
  TsfSpectraReader reader(holder.getGlobalMetadatumRequired<bool>("HasLineSpectra"),
                          holder.getGlobalMetadatumRequired<bool>("HasLineSpectraPeakWidth"),
                          holder.getGlobalMetadatumRequired<bool>("HasProfileSpectra"), holder.getBinaryPath());
  std::uint64_t linePeaks = 0;
  for (const auto& f : g.result.truth.frames) {
    const auto& info = spectra(f.id);
    // Both orders of the two parts.
    if (f.id % 2 == 0) reader.fillProfileSpectrum(holder.getStream(), f.id, info.timsId);
    reader.fillLineSpectrum(holder.getStream(), f.id, info.timsId);
    reader.fillProfileSpectrum(holder.getStream(), f.id, info.timsId);

    Line l;
    reader.getLineSpectrum(info.numPeaks, l.mz, l.intensity, &l.width);
    ASSERT_EQ(l.mz.size(), static_cast<std::size_t>(info.numPeaks));
    linePeaks += l.mz.size();
    EXPECT_TRUE(std::is_sorted(l.mz.begin(), l.mz.end()));
    for (std::size_t i = 0; i < l.mz.size(); ++i) {
      EXPECT_GT(l.intensity[i], 0.0f);
      EXPECT_NEAR(l.width[i], l.mz[i] / o.resolvingPower, 1e-6 * l.mz[i]);
    }

    const std::vector<std::uint32_t> profile = profileOf(reader);
    ASSERT_EQ(profile.size(), o.bins);
    std::vector<tdfsynth::ScanPeak> read;
    for (std::uint32_t i = 0; i < profile.size(); ++i) {
      // The profile is dense, one value per bin, while the plan lists peaks. Dropping zero bins
      // here and zero-intensity peaks below brings both to the same sparse form, in which {0, 3,
      // 7} becomes (1, 3), (2, 7).
      if (profile[i] != 0) read.push_back({i, profile[i]});
    }
    std::vector<tdfsynth::ScanPeak> planned;
    const tdfsynth::FramePeaks peaks = synth.framePeaks(f.id);
    for (const auto& p : peaks.scan(0)) {
      if (p.intensity != 0) planned.push_back(p);
    }
    EXPECT_EQ(read, planned) << "spectrum " << f.id;
  }
  EXPECT_GT(linePeaks, 0u);
}

/// Two spectrum blocks in one file.
struct TwoSpectra {
  qarn::test_support::TempDir dir{"tims-type3"};
  std::string path = dir.file("analysis.tsf_bin");
  Bytes first = spectrumBlock(kLine, true, kProfile);
  Bytes second = spectrumBlock({{500.0}, {5.0f}, {0.01f}}, true, {9, 8});
  std::int64_t a = 0;
  std::int64_t b = static_cast<std::int64_t>(first.size());
  TwoSpectra() {
    Bytes file = first;
    file.insert(file.end(), second.begin(), second.end());
    writeBytes(path, file);
  }
};

TEST(SpectrumBlocks, HeaderOnceEachPartOnceAndNoSeekBetweenParts) {
  TwoSpectra f;
  CountingStream s(f.path);
  TsfSpectraReader reader(true, true, true, f.path);

  // This fill loads the header too: seek to the block, read 8 bytes, seek to the line part, read
  // it. The stream then stands at the profile part, which the next call reads without moving.
  reader.fillLineSpectrum(s.in, 1, f.a);
  reader.fillProfileSpectrum(s.in, 1, f.a);
  EXPECT_EQ(s.file.reads, 3) << "header, line part, profile part";
  EXPECT_EQ(s.file.seeks, 2) << "to the header and past it; the parts follow without a seek";
  EXPECT_EQ(s.file.bytesRead, f.first.size());

  s.file.resetCounts();
  reader.readHeader(s.in, 1, f.a);
  reader.fillLineSpectrum(s.in, 1, f.a);
  reader.fillProfileSpectrum(s.in, 1, f.a);
  EXPECT_EQ(s.file.reads + s.file.seeks, 0) << "both parts stay filled";
  Line l;
  reader.getLineSpectrum(3, l.mz, l.intensity, &l.width);
  EXPECT_EQ(l.mz, kLine.mz);
  EXPECT_EQ(l.intensity, kLine.intensity);
  EXPECT_EQ(l.width, kLine.width);
  EXPECT_EQ(profileOf(reader), kProfile);

  // Profile first: it seeks past the line part, and the line part then needs its own seek.
  s.file.resetCounts();
  reader.fillProfileSpectrum(s.in, 2, f.b);
  reader.fillLineSpectrum(s.in, 2, f.b);
  EXPECT_EQ(s.file.reads, 3);
  // Two seeks for the header as before, one past the line part and one back to it.
  EXPECT_EQ(s.file.seeks, 4);
  EXPECT_EQ(profileOf(reader), (std::vector<std::uint32_t>{9, 8}));
  reader.getLineSpectrum(1, l.mz, l.intensity, nullptr);
  EXPECT_EQ(l.mz, std::vector<double>{500.0});
}

TEST(SpectrumBlocks, PartsFromTheBlockHeader) {
  // T = 108, L = 40: the line part is bytes 8 ... 47, the profile part 60 bytes from byte 48.
  const Line two = {{100.5, 200.25}, {10.0f, 20.0f}, {}};
  // Two peaks without widths need 24 bytes; padded to 31 and framed with 9 more, the part is 40
  // bytes long.
  Bytes lineContent = lineBytes(two, false);
  lineContent.resize(31, 0xEE);  // bytes beyond the peaks are ignored
  Bytes profileContent = planes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // 12 words take 48 bytes; 3 more give 51, which framed makes 60. The reader returns the 12 whole
  // words and drops the remainder.
  profileContent.insert(profileContent.end(), {0xA, 0xB, 0xC});  // 51 bytes: 12 words and a remainder
  Bytes data = rawZstdFrame(lineContent);
  const Bytes profileFrame = rawZstdFrame(profileContent);
  data.insert(data.end(), profileFrame.begin(), profileFrame.end());
  ASSERT_EQ(data.size(), 100u);
  qarn::test_support::TempDir dir("tims-type3");
  const std::string path = dir.file("analysis.tsf_bin");
  writeBytes(path, block(108, 40, data));
  std::ifstream in(path, std::ios::binary);
  // Widths must be off: with them two peaks would need 32 bytes and the line part holds 31.
  TsfSpectraReader reader(true, false, true, path);

  reader.readHeader(in, 1, 0);
  EXPECT_EQ(reader.lineSize(), 40u);
  // Not stored in the file but derived as T - 8 - L.
  EXPECT_EQ(reader.profileSize(), 60u);
  reader.fillProfileSpectrum(in, 1, 0);
  reader.fillLineSpectrum(in, 1, 0);
  Line l;
  reader.getLineSpectrum(2, l.mz, l.intensity, nullptr);
  EXPECT_EQ(l.mz, two.mz);
  EXPECT_EQ(l.intensity, two.intensity);
  EXPECT_EQ(profileOf(reader), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  expectThrow<CorruptFrameDataError>([&] { reader.getLineSpectrum(3, l.mz, l.intensity, nullptr); },
                                     "CorruptFrameDataError for FrameId=1: Line spectrum holds fewer peaks than the "
                                     "spectrum announces.");
}

TEST(SpectrumBlocks, FailedReadIsRetriedFromTheRightPlace) {
  TwoSpectra f;
  CountingStream s(f.path);
  TsfSpectraReader reader(true, true, true, f.path);
  const std::string readError = "CorruptFrameDataError for FrameId=1: Error reading frame data.";

  reader.readHeader(s.in, 1, f.a);
  s.file.failNextRead = true;
  EXPECT_EQ(expectThrow<CorruptFrameDataError>([&] { reader.fillLineSpectrum(s.in, 1, f.a); }, readError), f.path);
  // The retry has to seek back to the line part and work on a stream whose last read failed;
  // relying on the old position could decompress the wrong bytes.
  reader.fillLineSpectrum(s.in, 1, f.a);
  Line l;
  reader.getLineSpectrum(3, l.mz, l.intensity, &l.width);
  EXPECT_EQ(l.mz, kLine.mz);

  // Moving to the second spectrum discards the parts of the first. Otherwise the line fill below
  // would find its part filled, read nothing and leave the stream somewhere else.
  reader.readHeader(s.in, 2, f.b);
  reader.fillLineSpectrum(s.in, 1, f.a);  // stream directly behind the line part
  // Here the profile read needs no seek beforehand, so the position known to the reader can no
  // longer be relied on once the read fails; the retry must seek explicitly.
  s.file.failNextRead = true;
  expectThrow<CorruptFrameDataError>([&] { reader.fillProfileSpectrum(s.in, 1, f.a); }, readError);
  EXPECT_THROW(profileOf(reader), CorruptDataError) << "the failed part stays unfilled";
  reader.fillProfileSpectrum(s.in, 1, f.a);
  EXPECT_EQ(profileOf(reader), kProfile);
}

TEST(SpectrumBlocks, MissingFlagsAndCallsBeforeAFill) {
  TwoSpectra f;
  CountingStream s(f.path);
  // The flags describe the whole analysis, so a reader without line or profile spectra refuses the
  // fill from the flags alone, with the spectrum id already in the message.
  TsfSpectraReader none(false, false, false, f.path);
  EXPECT_EQ(expectThrow<CorruptFrameDataError>([&] { none.fillLineSpectrum(s.in, 3, f.a); },
                                               "CorruptFrameDataError for FrameId=3: No line spectra supported in "
                                               "this analysis."),
            f.path);
  expectThrow<CorruptFrameDataError>([&] { none.fillProfileSpectrum(s.in, 3, f.a); },
                                     "CorruptFrameDataError for FrameId=3: No profile spectra supported in this "
                                     "analysis.");
  EXPECT_EQ(s.file.reads + s.file.seeks, 0) << "refused before touching the file";

  TsfSpectraReader noWidths(true, false, true, f.path);
  Line l;
  std::vector<std::uint32_t> profile;
  // Calls made in the wrong order give a general message without the FrameId prefix; even a
  // request for 0 peaks needs a fill first.
  expectThrow<CorruptDataError>([&] { noWidths.getLineSpectrum(0, l.mz, l.intensity, nullptr); },
                                "Invalid call to getLineSpectrum(), line spectrum not read");
  expectThrow<CorruptDataError>([&] { noWidths.getProfileSpectrum(profile); },
                                "Invalid call to getProfileSpectrum(), profile spectrum not read");
  noWidths.fillLineSpectrum(s.in, 1, f.a);
  // A non-null width pointer is refused when the reader was told there are no widths; it is not
  // filled with zeros.
  expectThrow<CorruptDataError>([&] { noWidths.getLineSpectrum(1, l.mz, l.intensity, &l.width); },
                                "Invalid call to getLineSpectrum(), peak width are not available");
  expectThrow<CorruptDataError>([&] { noWidths.getProfileSpectrum(profile); },
                                "Invalid call to getProfileSpectrum(), profile spectrum not read");
}

TEST(SpectrumBlocks, PeakCountsAgainstTheLinePart) {
  TwoSpectra f;  // the first line part holds 3 peaks with widths: 48 bytes
  std::ifstream in(f.path, std::ios::binary);
  TsfSpectraReader widths(true, true, true, f.path);
  TsfSpectraReader noWidths(true, false, true, f.path);
  // Both readers load the same 48 bytes but divide them differently: 48 / 16 = 3 peaks at most
  // with widths, 48 / 12 = 4 without.
  widths.fillLineSpectrum(in, 4, f.a);
  noWidths.fillLineSpectrum(in, 4, f.a);
  Line l;
  widths.getLineSpectrum(3, l.mz, l.intensity, &l.width);
  EXPECT_EQ(l.width, kLine.width);
  widths.getLineSpectrum(0, l.mz, l.intensity, &l.width);
  EXPECT_TRUE(l.mz.empty() && l.intensity.empty() && l.width.empty());
  noWidths.getLineSpectrum(4, l.mz, l.intensity, nullptr);  // 4 x 12 bytes fit without widths
  // The values are not compared: with 4 peaks the m/z array covers 32 bytes and runs into the
  // stored intensities.
  EXPECT_EQ(l.mz.size(), 4u);

  const std::string fewer = "CorruptFrameDataError for FrameId=4: Line spectrum holds fewer peaks than the spectrum "
                            "announces.";
  // 4 peaks need 64 bytes. 2^40 * 16 = 2^44 is 0 in 32 bits, and the largest value times 16
  // overflows 64 bits, so a check by plain multiplication could let them pass. The bytes per peak
  // follow the reader's flag: 4 is refused even though the width pointer is null.
  for (std::int64_t n : {std::int64_t{4}, std::int64_t{1} << 40, std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_EQ(expectThrow<CorruptFrameDataError>([&] { widths.getLineSpectrum(n, l.mz, l.intensity, nullptr); }, fewer),
              f.path);
  }
  expectThrow<CorruptFrameDataError>([&] { widths.getLineSpectrum(-1, l.mz, l.intensity, nullptr); },
                                     "CorruptFrameDataError for FrameId=4: Number of line-spectrum peaks unknown.");
}

TEST(SpectrumBlocks, SpectrumWithoutBlockAndEmptyParts) {
  qarn::test_support::TempDir dir("tims-type3");
  const std::string path = dir.file("analysis.tsf_bin");
  // The total is 8 plus the line part, which leaves a profile size of 0.
  const Bytes lineOnly = block(static_cast<std::uint32_t>(8 + zstdFrame(lineBytes(kLine, true)).size()),
                               static_cast<std::uint32_t>(zstdFrame(lineBytes(kLine, true)).size()),
                               zstdFrame(lineBytes(kLine, true)));
  Bytes file = lineOnly;
  const auto profileOnly = static_cast<std::int64_t>(file.size());
  const Bytes p = spectrumBlock({}, false, kProfile);
  file.insert(file.end(), p.begin(), p.end());
  writeBytes(path, file);
  CountingStream s(path);
  TsfSpectraReader reader(true, true, true, path);
  Line l;

  // A negative offset means the spectrum has no block. Both fills succeed and leave empty parts,
  // so the mismatch with an announced peak count shows up later, in getLineSpectrum.
  reader.fillLineSpectrum(s.in, 1, -1);
  reader.fillProfileSpectrum(s.in, 1, -1);
  EXPECT_EQ(s.file.reads + s.file.seeks, 0) << "a spectrum without block reads nothing";
  EXPECT_TRUE(profileOf(reader).empty());
  reader.getLineSpectrum(0, l.mz, l.intensity, &l.width);
  EXPECT_TRUE(l.mz.empty());
  expectThrow<CorruptFrameDataError>([&] { reader.getLineSpectrum(3, l.mz, l.intensity, nullptr); },
                                     "CorruptFrameDataError for FrameId=1: Line spectrum holds fewer peaks than the "
                                     "spectrum announces.");

  reader.fillLineSpectrum(s.in, 2, 0);
  s.file.resetCounts();
  reader.fillProfileSpectrum(s.in, 2, 0);
  EXPECT_EQ(s.file.reads, 0) << "an empty profile part is not decompressed";
  EXPECT_TRUE(profileOf(reader).empty());

  reader.fillProfileSpectrum(s.in, 3, profileOnly);
  reader.fillLineSpectrum(s.in, 3, profileOnly);
  EXPECT_EQ(profileOf(reader), kProfile);
  reader.getLineSpectrum(0, l.mz, l.intensity, nullptr);
  EXPECT_TRUE(l.mz.empty());
}

TEST(SpectrumBlocks, PartSizesFromADamagedHeader) {
  qarn::test_support::TempDir dir("tims-type3");
  const std::string path = dir.file("analysis.tsf_bin");
  const Bytes line = zstdFrame(lineBytes(kLine, true));
  // T smaller than 8 + L: the profile size wraps and is refused; the line part still reads.
  Bytes file = block(8, static_cast<std::uint32_t>(line.size()), line);
  const auto hugeLine = static_cast<std::int64_t>(file.size());
  // Claims one byte more than 2^30 with 8 bytes behind the header, so the size message shows that
  // the check comes before the read.
  const Bytes second = block(16, (1u << 30) + 1, Bytes(8, 0));
  file.insert(file.end(), second.begin(), second.end());
  writeBytes(path, file);
  std::ifstream in(path, std::ios::binary);
  TsfSpectraReader reader(true, true, true, path);

  const std::string tooLarge = "Compressed spectrum size too large.";
  // With T = 8 the profile size is 0 - L in unsigned 32-bit arithmetic, close to 2^32, and trips
  // the size limit.
  expectThrow<CorruptFrameDataError>([&] { reader.fillProfileSpectrum(in, 5, 0); },
                                     "CorruptFrameDataError for FrameId=5: " + tooLarge);
  reader.fillLineSpectrum(in, 5, 0);
  Line l;
  reader.getLineSpectrum(3, l.mz, l.intensity, &l.width);
  EXPECT_EQ(l.mz, kLine.mz);
  EXPECT_EQ(expectThrow<CorruptFrameDataError>([&] { reader.fillLineSpectrum(in, 6, hugeLine); },
                                               "CorruptFrameDataError for FrameId=6: " + tooLarge),
            path);
}

// Faults planted by the generator in a spectra store.
struct PlantedCase {
  const char* name;
  std::function<void(tdfsynth::DamageOptions&)> set;
  std::string message;  ///< after the prefix; empty: any frame error
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class SpectrumPlantedDamage : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(SpectrumPlantedDamage, DamagedSpectrumFailsOthersRead) {
  tdfsynth::Options o = smallOptions();
  o.store = tdfsynth::StoreKind::SpectraStore;
  o.msms = tdfsynth::MsMsMode::None;
  GetParam().set(o.damage);
  Generated g(o);
  const std::uint32_t damaged = g.result.truth.damage.at(0).frame;
  DataHolder holder(g.d(), false);
  FrameInfoCache spectra(holder, false);
  TsfSpectraReader reader(true, true, true, holder.getBinaryPath());
  Line l;
  std::vector<std::uint32_t> profile;
  for (const auto& f : g.result.truth.frames) {
    const auto& info = spectra(f.id);
    // The fault may surface in a fill, as with a damaged compressed part, or in a get, as with a
    // spectrum without block. The four calls therefore run inside the same try for the damaged
    // spectrum.
    auto readBoth = [&] {
      reader.fillLineSpectrum(holder.getStream(), f.id, info.timsId);
      // numPeaks comes from the spectrum's row, so this call also checks the block against the
      // database.
      reader.getLineSpectrum(info.numPeaks, l.mz, l.intensity, &l.width);
      reader.fillProfileSpectrum(holder.getStream(), f.id, info.timsId);
      reader.getProfileSpectrum(profile);
    };
    if (f.id != damaged) {
      // Runs without a try: an exception from an undamaged spectrum fails the test. Spectra after
      // the damaged one also check that the reader recovered.
      readBoth();
      EXPECT_EQ(profile.size(), o.bins) << "spectrum " << f.id;
      continue;
    }
    try {
      readBoth();
      ADD_FAILURE() << "damaged spectrum " << f.id << " read";
    } catch (const CorruptFrameDataError& e) {
      if (!GetParam().message.empty()) {
        EXPECT_EQ(e.what(), "CorruptFrameDataError for FrameId=" + std::to_string(f.id) + ": " + GetParam().message);
      }
      EXPECT_EQ(*qarn::io::tims::attachedFilePath(e), holder.getBinaryPath());
    }
  }
}

// An empty message accepts any frame error. The decompression text is taken from the linked zstd
// library, so the expectation follows its wording.
const PlantedCase kPlanted[] = {
    {"BlockSizeTooLarge", [](tdfsynth::DamageOptions& d) { d.inconsistentBlockSize = true; }, ""},
    {"TruncatedBinaryFile", [](tdfsynth::DamageOptions& d) { d.truncateBinary = true; }, ""},
    {"ZstdWithoutContentSize", [](tdfsynth::DamageOptions& d) { d.zstdWithoutContentSize = true; },
     std::string("Error decompressing frame data: ") + ZSTD_getErrorName(ZSTD_CONTENTSIZE_UNKNOWN)},
    // No block, but the row announces line peaks.
    {"NullTimsId", [](tdfsynth::DamageOptions& d) { d.nullTimsId = true; },
     "Line spectrum holds fewer peaks than the spectrum announces."},
};
INSTANTIATE_TEST_SUITE_P(Generator, SpectrumPlantedDamage, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
