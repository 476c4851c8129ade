/*
 * Checks generated stores by writing them to temporary folders and reading them back through the
 * independent decoders in namespace plain. Many tests generate a base store and a variant that
 * differs in a few options, then compare decoded peaks, table columns and the truth that the
 * generator returns. Option sets that must be refused go straight to validate, without writing
 * anything. The last tests cover the seed corpus and what generate does with an output path that
 * is taken or a run that fails.
 */
#include "fixtures.hpp"

#include <tdfsynth/seeds.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using tdfsynth::Options;

// Sorted because directory_iterator promises no order, so that two listings can be compared with
// ==.
std::vector<std::string> filesOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct DeterminismCase {
  const char* name;
  tdfsynth::StoreKind store;
  int compression;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in messages
// instead of the raw bytes of the struct.
void PrintTo(const DeterminismCase& c, std::ostream* os) { *os << c.name; }

class SynthDeterminism : public ::testing::TestWithParam<DeterminismCase> {};

// Writes the same options with 1 and with 5 threads and expects identical files, then changes the
// seed and expects different ones. The second half shows that the equality does not come from
// output that ignores the seed.
TEST_P(SynthDeterminism, SameSeedSameBytesWithOneOrManyThreads) {
  Options o;
  o.seed = 1234;
  o.store = GetParam().store;
  o.compressionType = GetParam().compression;
  o.calibrationDatabase = true;
  o.calibrationSegment = true;
  if (o.store == tdfsynth::StoreKind::SpectraStore) {
    o.msms = tdfsynth::MsMsMode::None;
  }
  o.denseFeatures = 200;
  o.threads = 1;
  qarn::test_support::TempDir dir("tdf-synth");
  const auto one = tdfsynth::generate(o, dir.path().string() + "/one.d");
  o.threads = 5;
  const auto many = tdfsynth::generate(o, dir.path().string() + "/many.d");
  // Threads stay at 5, so the seed is the one option that differs between the last two runs.
  o.seed = 1235;
  const auto other = tdfsynth::generate(o, dir.path().string() + "/other.d");
  // Fatal on a mismatch, because the loop below takes its names from the first folder and opens
  // them in both.
  ASSERT_EQ(filesOf(one.dDirectory), filesOf(many.dDirectory));
  for (const auto& name : filesOf(one.dDirectory)) {
    EXPECT_EQ(plain::readBytes(one.dDirectory / name), plain::readBytes(many.dDirectory / name)) << name;
  }
  EXPECT_EQ(plain::readBytes(one.truthFile), plain::readBytes(many.truthFile));
  // Only the binary and the truth file are required to differ between seeds; other files in the
  // folder may well be equal.
  const std::string bin = o.store == tdfsynth::StoreKind::FrameStore ? "analysis.tdf_bin" : "analysis.tsf_bin";
  EXPECT_NE(plain::readBytes(one.dDirectory / bin), plain::readBytes(other.dDirectory / bin));
  EXPECT_NE(plain::readBytes(one.truthFile), plain::readBytes(other.truthFile));
}

INSTANTIATE_TEST_SUITE_P(Stores, SynthDeterminism,
                         ::testing::Values(DeterminismCase{"type1", tdfsynth::StoreKind::FrameStore, 1},
                                           DeterminismCase{"type2", tdfsynth::StoreKind::FrameStore, 2},
                                           DeterminismCase{"spectra", tdfsynth::StoreKind::SpectraStore, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Trailing bytes after the last word of every k-th type 2 block: the content is a few bytes
// longer, the words and so the peaks are those of the unpadded store.
TEST(SynthPaddedBlocks, EveryKthBlockCarriesTheTrailingBytesAndTheSamePeaks) {
  // Both stores share seed and options apart from the padding, so their frames can be compared one
  // by one.
  Options o;
  o.frames = 12;
  fixtures::Written plainStore(o);
  o.padBytes = 3;
  o.padEvery = 2;
  fixtures::Written padded(o);
  int paddedBlocks = 0;
  for (long long id = 1; id <= o.frames; ++id) {
    SCOPED_TRACE(id);
    const tdfsynth::FramePeaks a = plainStore.frame(id);
    const tdfsynth::FramePeaks b = padded.frame(id);
    EXPECT_EQ(a.peaks, b.peaks);
    EXPECT_EQ(a.scanStart, b.scanStart);
    CppSQLite3Query q = padded.db->execQuery("SELECT TimsId, NumScans, NumPeaks FROM Frames WHERE Id = " + std::to_string(id));
    const auto offset = static_cast<std::size_t>(q.getInt64Field(0));
    const std::uint32_t total = plain::u32(padded.bin.data() + offset);
    // A total of 8 is a bare header without a zstd part, so there is no content that could carry
    // padding.
    if (total == 8) continue;
    const std::size_t content = plain::zstdDecompress(padded.bin.data() + offset + 8, total - 8).size();
    // One index word per scan plus two words per peak, 4 bytes each. With 10 scans and 7 peaks
    // that is 4 * (10 + 14) = 96 bytes, and 99 in a padded block.
    const std::size_t exact = 4 * (static_cast<std::size_t>(q.getInt64Field(1)) + 2 * static_cast<std::size_t>(q.getInt64Field(2)));
    // With padEvery = 2 the even frame ids are the padded ones.
    EXPECT_EQ(content, exact + (id % 2 == 0 ? 3 : 0));
    paddedBlocks += id % 2 == 0 ? 1 : 0;
  }
  // Six of the twelve ids are even; at least four of those must be non-empty, or the length check
  // above would have shown little.
  EXPECT_GT(paddedBlocks, 3);
  // Padding has to stay below one word. A fourth byte would raise the word count that readers get
  // from size / 4 and so move the start of every byte plane after the first.
  o.padBytes = 4;
  EXPECT_THROW(tdfsynth::validate(o), std::invalid_argument);
  o.padBytes = 1;
  // Padding belongs to type 2 blocks, so even a valid length is refused with type 1.
  o.compressionType = 1;
  EXPECT_THROW(tdfsynth::validate(o), std::invalid_argument);
}

/// The (delta, intensity) pairs of a type 2 block, from its first scan's start to its end, and
/// how many of them have intensity 0; word 0 of its index.
struct Type2Pairs {
  // Counts pairs of intensity 0 as well, unlike the peaks that decodeType2 returns.
  std::uint64_t pairs = 0;
  std::uint64_t zeros = 0;
  std::uint32_t firstWord = 0;
};

// Reads the block at a byte offset without using NumPeaks, so the result can be held against that
// column. An empty block gives all zeros.
Type2Pairs type2Pairs(const plain::Bytes& bin, std::size_t offset) {
  Type2Pairs out;
  const std::uint32_t total = plain::u32(bin.data() + offset);
  if (total == 8) return out;
  const auto words = plain::fromPlanes(plain::zstdDecompress(bin.data() + offset + 8, total - 8));
  out.firstWord = words.at(0);
  // Word 0 is where the first scan's pairs begin, and from there to the end the words are pairs.
  // Starting here rather than at the scan count steps over any unused index words.
  for (std::size_t w = out.firstWord; w + 1 < words.size(); w += 2) {
    ++out.pairs;
    out.zeros += words[w + 1] == 0 ? 1 : 0;
  }
  return out;
}

// Peaks of intensity 0 and unused index words change the blocks but not their non-zero peaks;
// NumPeaks holds what the chosen writer would count.
TEST(SynthBlockVariants, ZeroPeaksIndexGapAndNumPeaksKeepTheNonZeroPeaks) {
  // Each variant is compared with one base store that has neither zero peaks nor an index gap.
  // NumPeaks is checked against a count taken from the block itself, not against the generator's
  // own figure.
  Options o;
  o.frames = 9;
  fixtures::Written base(o);
  struct Case {
    tdfsynth::NumPeaksColumn column;
    /// The expected NumPeaks of a frame (id, pairs, non-zero pairs); -1: NULL.
    std::function<long long(long long, long long, long long)> expected;
  };
  // For Off, a frame of 10 pairs stores 13 under an even id and 7 under an odd one; an odd frame
  // of 2 pairs stores 0, since the count is clamped.
  const Case cases[] = {
      {tdfsynth::NumPeaksColumn::Pairs, [](long long, long long pairs, long long) { return pairs; }},
      {tdfsynth::NumPeaksColumn::NonZero, [](long long, long long, long long nonZero) { return nonZero; }},
      {tdfsynth::NumPeaksColumn::Off,
       [](long long id, long long pairs, long long) { return id % 2 == 0 ? pairs + 3 : std::max(pairs - 3, 0LL); }},
      {tdfsynth::NumPeaksColumn::Null, [](long long, long long, long long) { return -1LL; }},
      {tdfsynth::NumPeaksColumn::Zero, [](long long, long long, long long) { return 0LL; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tdfsynth::toString(c.column));
    Options v = o;
    v.zeroPeaks = 2;
    v.indexGap = 5;
    v.numPeaksColumn = c.column;
    fixtures::Written variant(v);
    std::uint64_t zeros = 0;
    for (long long id = 1; id <= o.frames; ++id) {
      SCOPED_TRACE(id);
      // The decoder drops pairs of intensity 0, so the added ones must not show up here or shift
      // the index of a real peak.
      EXPECT_EQ(variant.frame(id).peaks, base.frame(id).peaks);
      CppSQLite3Query q = variant.db->execQuery("SELECT TimsId, NumScans, NumPeaks FROM Frames WHERE Id = " + std::to_string(id));
      const Type2Pairs p = type2Pairs(variant.bin, static_cast<std::size_t>(q.getInt64Field(0)));
      // NULL becomes -1, which none of the other expectations can produce.
      const long long stored = q.fieldIsNull(2) ? -1 : q.getInt64Field(2);
      EXPECT_EQ(stored, c.expected(id, static_cast<long long>(p.pairs), static_cast<long long>(p.pairs - p.zeros)));
      // The truth counts the pairs in the block, zeros included, whatever the column was told to
      // hold. Frame ids start at 1, the vector at 0.
      EXPECT_EQ(variant.result.truth.frames.at(id - 1).numPeaks, p.pairs);
      if (p.pairs > 0) {
        // The gap lies between the index and the first pair: with 100 scans, word 0 is 105. Frames
        // without pairs are left out because an empty block has no word 0.
        EXPECT_EQ(p.firstWord, q.getInt64Field(1) + 5);
      }
      zeros += p.zeros;
    }
    // Guards against passing with no zero peaks written at all.
    EXPECT_GT(zeros, 50u);
  }
  // Type 1: the zeros are 0 words of the run-length payloads.
  Options scanWise = o;
  // Both type 1 stores are new, because the base above was written with the default compression.
  scanWise.compressionType = 1;
  fixtures::Written scanWiseBase(scanWise);
  scanWise.zeroPeaks = 2;
  fixtures::Written scanWiseZeros(scanWise);
  for (long long id = 1; id <= o.frames; ++id) {
    SCOPED_TRACE(id);
    // fromRunLength skips 0 words by default but still moves on by one bin, so real peaks keep
    // their index.
    EXPECT_EQ(scanWiseZeros.frame(id).peaks, scanWiseBase.frame(id).peaks);
    const auto numPeaks = [id](fixtures::Written& w) {
      return plain::integer(*w.db, "SELECT NumPeaks FROM Frames WHERE Id = " + std::to_string(id));
    };
    if (!scanWiseBase.frame(id).peaks.empty()) {
      // The column counts the zero peaks too, so it grows although the decoded peaks are equal.
      // Empty frames are exempt.
      EXPECT_GT(numPeaks(scanWiseZeros), numPeaks(scanWiseBase));
    }
  }
  // An index gap needs the type 2 scan index, and a NULL peak count is refused for a spectra
  // store, whose readers need the count to split the line part.
  Options bad = o;
  bad.indexGap = 1;
  bad.compressionType = 1;
  EXPECT_THROW(tdfsynth::validate(bad), std::invalid_argument);
  bad = o;
  bad.store = tdfsynth::StoreKind::SpectraStore;
  bad.numPeaksColumn = tdfsynth::NumPeaksColumn::Null;
  EXPECT_THROW(tdfsynth::validate(bad), std::invalid_argument);
}

/// Six MS1 frames of `features` equally intense features, their raw peaks sampled flight-time
/// profiles at 1.4 million bins, without noise or the hard kinds.
Options profileStore(std::uint32_t features) {
  // Equal intensity limits leave no spread between features, so differences in peak shape come
  // from the peak model and not from abundance.
  Options o;
  o.frames = 6;
  o.msms = tdfsynth::MsMsMode::None;
  o.noisePeaksPerScan = 0.0;
  o.features = features;
  o.mobilityPairs = 0;
  o.interleavedPairs = 0;
  o.weakFeatures = 0;
  o.bins = 1400000;
  o.intensityMin = 1e5;
  o.intensityMax = 1e5;
  o.peakModel = tdfsynth::PeakModel::Profile;
  return o;
}

/// Calls visit(scan, i, j) for every run [i, j) of adjacent indices of every scan of the store.
template <class Visit>
void forEachIndexRun(fixtures::Written& w, std::uint32_t frames, Visit&& visit) {
  // Indices 10, 11, 12, 20 in one scan give the runs [0, 3) and [3, 4). A lone peak is a run of
  // length 1, and an empty scan makes no call.
  for (long long id = 1; id <= frames; ++id) {
    const tdfsynth::FramePeaks f = w.frame(id);
    for (std::uint32_t s = 0; s < f.numScans; ++s) {
      const auto scan = f.scan(s);
      for (std::size_t i = 0; i < scan.size();) {
        std::size_t j = i + 1;
        while (j < scan.size() && scan[j].index == scan[j - 1].index + 1) ++j;
        visit(scan, i, j);
        // The for loop has no step of its own; this jump moves it on, and j is at least i + 1.
        i = j;
      }
    }
  }
}

// The profile model: in each scan an ion's peaks are adjacent indices, rounded samples of one
// Gaussian (at least 1 each, rising to the apex and falling after it), the same for the same
// options whatever the seed of the noise.
TEST(SynthProfileModel, RawPeaksAreRoundedSamplesOfOneProfileWithoutCountingNoise) {
  Options o = profileStore(3);
  fixtures::Written one(o);
  o.seed = 2;
  std::size_t runs = 0;
  // Runs of adjacent indices: each rises to one apex and falls (ties at the top allowed).
  forEachIndexRun(one, o.frames, [&](const auto& scan, std::size_t i, std::size_t j) {
    // The strict comparison below keeps the first of several equal maxima, so a flat top counts as
    // part of the falling side, where equal neighbours pass.
    std::size_t apex = i;
    for (std::size_t k = i; k < j; ++k)
      if (scan[k].intensity > scan[apex].intensity) apex = k;
    for (std::size_t k = i + 1; k <= apex; ++k) EXPECT_LE(scan[k - 1].intensity, scan[k].intensity);
    for (std::size_t k = apex + 1; k < j; ++k) EXPECT_GE(scan[k - 1].intensity, scan[k].intensity);
    for (std::size_t k = i; k < j; ++k) EXPECT_GE(scan[k].intensity, 1u);
    // Runs of one or two peaks have almost no shape to check, so only longer ones count toward the
    // minimum below.
    runs += j - i >= 3 ? 1 : 0;
  });
  EXPECT_GT(runs, 10u);
  EXPECT_NO_THROW(tdfsynth::validate(o));
}

// The shapes of real flight-time peaks: a resolving power per feature drawn from a range, and a
// tail toward later flight time (higher indices).
TEST(SynthPeakShapes, TailsLeanTowardHigherIndicesAndAResolvingPowerRangeNarrowsSomePeaks) {
  // Compares shares of leaning runs and total peak counts between stores rather than exact values,
  // since a single run may lean either way through rounding.
  Options o = profileStore(6);
  o.resolvingPower = 20000.0;
  // The temporary store is gone once the count has been read.
  const auto peaks = [](Options const& options) { return fixtures::Written(options).result.statistics.peaks; };
  // A run of adjacent indices leans upward where its intensity-weighted mean index lies more
  // than one index above its apex (the middle of its highest plateau): a tail drags the mean
  // toward higher indices, a Gaussian leaves it at the apex.
  const auto leaning = [](Options const& options) {
    fixtures::Written w(options);
    std::size_t runs = 0;
    std::size_t upward = 0;
    forEachIndexRun(w, options.frames, [&](const auto& scan, std::size_t i, std::size_t j) {
      // First and last index of the highest plateau. A new maximum resets both, an equal one moves
      // only last; intensities 3, 9, 9, 4 at indices 100 to 103 put the apex at 101.5.
      std::size_t first = i;
      std::size_t last = i;
      double mass = 0.0;
      double moment = 0.0;
      for (std::size_t k = i; k < j; ++k) {
        if (scan[k].intensity > scan[first].intensity) first = last = k;
        else if (scan[k].intensity == scan[first].intensity) last = k;
        mass += scan[k].intensity;
        moment += scan[k].intensity * static_cast<double>(scan[k].index);
      }
      const double apex = 0.5 * (static_cast<double>(scan[first].index) + static_cast<double>(scan[last].index));
      // Shorter runs are left out of both counts, so the shares compare like with like.
      if (j - i >= 7) {
        ++runs;
        // Intensities 1, 9, 6, 4, 3, 2, 1 at indices 100 to 106 have their apex at 101 and a mean
        // of 100 + 61 / 26, about 102.35. That is above 102, so the run leans upward.
        upward += moment / mass > apex + 1.0 ? 1 : 0;
      }
    });
    return std::pair{runs, upward};
  };
  const auto [gaussianRuns, gaussianUpward] = leaning(o);
  // Fatal, because the share tested next means nothing with too few runs.
  ASSERT_GT(gaussianRuns, 20u);
  // Less than a tenth may lean without a tail, more than half must lean with one; the wide space
  // between the limits keeps the test from hanging on single runs.
  EXPECT_LT(gaussianUpward, gaussianRuns / 10);
  Options tailing = o;
  tailing.mzTailMin = 2.0;
  tailing.mzTailMax = 3.0;
  const auto [tailRuns, tailUpward] = leaning(tailing);
  ASSERT_GT(tailRuns, 20u);
  EXPECT_GT(tailUpward, tailRuns / 2);

  // A higher resolving power makes narrower peaks and so fewer raw samples. A range from 20000 to
  // 80000 must therefore give a total between those of its two ends.
  Options narrow = o;
  narrow.resolvingPower = 80000.0;
  Options range = o;
  range.resolvingPowerMax = 80000.0;
  const auto wide = peaks(o);
  const auto mixed = peaks(range);
  EXPECT_LT(mixed, wide);
  EXPECT_GT(mixed, peaks(narrow));

  // Both ranges are upside down: a maximum of 10000 below the resolving power of 20000, and a tail
  // maximum of 1 below its minimum of 2.
  Options bad = o;
  bad.resolvingPowerMax = 10000.0;
  EXPECT_THROW(tdfsynth::validate(bad), std::exception);
  bad = o;
  bad.mzTailMin = 2.0;
  bad.mzTailMax = 1.0;
  EXPECT_THROW(tdfsynth::validate(bad), std::exception);
}

// Holds each spectrum block against three sources: its Frames row, the options and the planted
// isotope masses.
TEST(SynthSpectraStore, LineAndProfileSpectraMatchTheFramesRowsAndTheTruth) {
  Options o;
  o.store = tdfsynth::StoreKind::SpectraStore;
  o.msms = tdfsynth::MsMsMode::None;
  // Also the expected length of each decoded profile, which has one value per bin.
  o.bins = 60000;
  o.mzShiftPpm = 4.0;
  o.linePeakWidths = true;
  fixtures::Written w(o);
  CppSQLite3DB& db = *w.db;
  EXPECT_EQ(plain::text(db, "SELECT Value FROM GlobalMetadata WHERE Key='TimsCompressionType'"), "3");
  EXPECT_EQ(plain::text(db, "SELECT Value FROM GlobalMetadata WHERE Key='HasLineSpectra'"), "1");
  EXPECT_EQ(plain::text(db, "SELECT Value FROM GlobalMetadata WHERE Key='HasLineSpectraPeakWidth'"), "1");
  EXPECT_EQ(plain::text(db, "SELECT Value FROM GlobalMetadata WHERE Key='HasProfileSpectra'"), "1");
  // Fails if a column in the list is absent, since the statement would not compile, or if frame 1
  // has no row.
  EXPECT_FALSE(db.execQuery("SELECT COALESCE(TimsId, -1), 0, 0, COALESCE(NumPeaks, -1), Polarity, T1, T2 FROM Frames "
                            "WHERE Id = 1")
                   .eof());
  EXPECT_FALSE(db.tableExists("TimsCalibration"));
  // Stored masses carry the calibration shift, so the truth is shifted the same way: at 4 ppm, 500
  // becomes 500.002.
  std::vector<double> truthMz;
  for (const auto& f : w.result.truth.features) {
    for (double m : f.isotopes.mz) {
      truthMz.push_back(m * (1.0 + o.mzShiftPpm * 1e-6));
    }
  }
  std::size_t lines = 0;
  for (CppSQLite3Query q = db.execQuery("SELECT Id, TimsId, NumPeaks, SummedIntensities FROM Frames ORDER BY Id");
       !q.eof(); q.nextRow()) {
    const auto offset = static_cast<std::size_t>(q.getInt64Field(1));
    const auto n = static_cast<std::size_t>(q.getInt64Field(2));
    // The line part is split by the row's NumPeaks; decodeType3 throws if that count does not
    // match the decompressed size.
    const plain::Spectrum s = plain::decodeType3(w.bin.data() + offset, n, true);
    ASSERT_EQ(s.profile.size(), o.bins);
    std::uint64_t sum = 0;
    for (std::uint32_t v : s.profile) {
      sum += v;
    }
    // SummedIntensities is the sum over the profile, not over the line peaks.
    EXPECT_EQ(sum, static_cast<std::uint64_t>(q.getInt64Field(3)));
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) {
        EXPECT_LE(s.mz[i - 1], s.mz[i]);
      }
      EXPECT_GT(s.intensity[i], 0.0f);
      EXPECT_NEAR(s.width[i], s.mz[i] / o.resolvingPower, 1e-6);
      // The tolerance is relative, 5e-7 at mass 500. The shift of 0.002 there is far larger, so a
      // line at an unshifted mass would not match.
      const bool planted = std::any_of(truthMz.begin(), truthMz.end(),
                                       [&](double m) { return std::abs(m - s.mz[i]) < 1e-9 * m; });
      EXPECT_TRUE(planted) << s.mz[i];
    }
    lines += n;
  }
  EXPECT_GT(lines, 20u);
}

// Runs every seed through the decoder that fits its folder, and checks that the number of files
// returned by writeSeeds is the number found.
TEST(SynthSeeds, EveryCorpusFileDecodes) {
  qarn::test_support::TempDir dir("tdf-synth-seeds");
  Options o;
  o.bins = 60000;
  const std::uint64_t files = tdfsynth::writeSeeds(o, dir.path().string());
  std::uint64_t seen = 0;
  for (const char* folder : {"type1-scan", "type1-block", "type2-block", "type3-block"}) {
    const fs::path sub = dir.path().string() + "/" + folder;
    ASSERT_TRUE(fs::is_directory(sub)) << folder;
    std::size_t count = 0;
    for (const auto& e : fs::directory_iterator(sub)) {
      const plain::Bytes b = plain::readBytes(e.path());
      const std::string f = folder;
      if (f == "type1-scan") {
        EXPECT_NO_THROW(plain::lzfWords(b.data(), b.size())) << e.path();
      } else if (f == "type1-block") {
        EXPECT_NO_THROW(plain::decodeType1(b.data(), b.size())) << e.path();
      } else if (f == "type2-block") {
        // A type 2 or type 3 seed is one whole block, so its first word must equal the file size.
        EXPECT_EQ(plain::u32(b.data()), b.size()) << e.path();
        EXPECT_NO_THROW(plain::decodeType2(b.data(), b.size())) << e.path();
      } else {
        // Every spectrum seed carries peak widths (or no line part): N = line bytes / 16.
        ASSERT_EQ(plain::u32(b.data()), b.size()) << e.path();
        const std::uint32_t line = plain::u32(b.data() + 4);
        // The block does not state its peak count, so it is derived: 8 bytes of mass, 4 of
        // intensity and 4 of width make 16 per peak, and 480 bytes mean 30 peaks.
        const std::size_t peaks = line == 0 ? 0 : plain::zstdDecompress(b.data() + 8, line).size() / 16;
        EXPECT_NO_THROW(plain::decodeType3(b.data(), peaks, true)) << e.path();
      }
      ++count;
    }
    EXPECT_GE(count, 3u) << folder;
    seen += count;
  }
  // Also catches files counted by the writer but placed outside the four folders.
  EXPECT_EQ(seen, files);
  const plain::Bytes example = plain::readBytes(dir.path().string() + "/type1-scan/example-run-length.bin");
  // Read as run-length words, these are a count of 5 in bin 0, a skip from bin 1 to 4, an empty
  // bin 4 and a count of 7 in bin 5.
  EXPECT_EQ(plain::lzfWords(example.data(), example.size()), (std::vector<std::int32_t>{5, -3, 0, 7}));
}

TEST(SynthOutputDirectory, RefusesForeignFilesAndKeepsEarlierOutputsUnlessAskedToOverwrite) {
  qarn::test_support::TempDir dir("tdf-synth");
  const fs::path target = dir.path().string() + "/run.d";
  Options o;
  tdfsynth::generate(o, target);
  // The folder holds the output of the call above, and overwrite is still off.
  EXPECT_THROW(tdfsynth::generate(o, target), std::runtime_error);
  o.overwrite = true;
  o.seed = 2;
  const auto again = tdfsynth::generate(o, target);
  // The new seed in the truth shows that the run was really redone.
  EXPECT_EQ(again.truth.infoValue("seed"), "2");

  const fs::path foreign = dir.path().string() + "/foreign.d";
  fs::create_directories(foreign);
  qarn::test_support::writeFile((foreign / "notes.txt").string(), "keep me");
  // Overwrite is still on here, so it covers earlier outputs only and not a folder with other
  // content. The text is read back to show that the refusal came before any change.
  EXPECT_THROW(tdfsynth::generate(o, foreign), std::runtime_error);
  EXPECT_EQ(qarn::test_support::readFile((foreign / "notes.txt").string()), "keep me");

  const fs::path plainFile = dir.path().string() + "/file.d";
  qarn::test_support::writeFile(plainFile.string(), "x");
  // A regular file at the target path is refused too, even with overwrite on.
  EXPECT_THROW(tdfsynth::generate(o, plainFile), std::runtime_error);
}

// The options are meant to fail while the data is being encoded, so the test covers the removal of
// partial output.
TEST(SynthOutputDirectory, FailedGenerationLeavesNothingBehind) {
  qarn::test_support::TempDir dir("tdf-synth");
  const fs::path target = dir.path().string() + "/crowded.d";
  Options o;
  o.compressionType = 1;
  o.scans = 2;
  o.noisePeaksPerScan = 40000.0;  // far more than one scan payload may hold
  o.noiseIntensityMean = 300.0;
  EXPECT_THROW(tdfsynth::generate(o, target), std::runtime_error);
  EXPECT_FALSE(fs::exists(target));
  // The truth file has a path of its own, so its absence needs a separate check.
  EXPECT_FALSE(fs::exists(synthcommon::truthPathFor(target)));
}

}  // namespace
