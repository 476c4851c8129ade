// Whole frames and scan ranges of generated acquisitions decoded with TdfReader and readFrame,
// compared with the peaks the generator planted.

#include "log_capture.hpp"
#include "store_fixtures.hpp"

#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/file_path_info.hpp>
#include <tims-data-reader/read_frame.hpp>
#include <tims-data-reader/tdf_reader.hpp>

#include <tdfsynth/synthesizer.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace tims_test;
using qarn::algorithm::DataFrame;
using qarn::io::tims::CorruptScanDataError;
using qarn::io::tims::NormalizationType;
using qarn::io::tims::ScanStaging;
using qarn::io::tims::TdfReader;

/// One decoded (or expected) frame: the peaks of every scan.
using Scan = std::vector<std::pair<int, int>>;
using Frame = std::vector<Scan>;

// Copies each scan into vectors of its own, so a result can be compared by value and does not
// depend on later reads into the same DataFrame. A scan without peaks still adds an empty entry,
// so a comparison also covers the number of scans and their positions.
Frame toFrame(const DataFrame<int, int>& f) {
  Frame out;
  for (std::size_t s = 0; s < f.numScans(); ++s) {
    const auto [x, y] = f.getScan(s);
    Scan scan;
    for (std::size_t i = 0; i < x.size(); ++i) scan.emplace_back(x[i], y[i]);
    out.push_back(std::move(scan));
  }
  return out;
}

/// The planted peaks of scans [b, e), each stored intensity mapped by `normalise` (0 drops it)
/// and indices not below `bins` dropped.
Frame expectedFrame(const tdfsynth::FramePeaks& planted, std::uint32_t b, std::uint32_t e,
                    const std::function<std::int64_t(std::uint32_t)>& normalise, std::uint32_t bins) {
  // The result has e - b entries whatever is dropped: a scan that loses all its peaks stays as an
  // empty one, as readFrame leaves it.
  Frame out;
  for (std::uint32_t s = b; s < e; ++s) {
    Scan scan;
    for (const auto& p : planted.scan(s)) {
      const std::int64_t v = normalise(p.intensity);
      // The zero test looks at the normalised value, not the stored one: intensity 3 at a factor
      // of 0.25 truncates to 0 and the peak goes. UINT32_MAX as `bins` in practice switches the
      // index limit off.
      if (v != 0 && p.index < bins) scan.emplace_back(static_cast<int>(p.index), static_cast<int>(v));
    }
    out.push_back(std::move(scan));
  }
  return out;
}

// The identity as a `normalise` argument; the widening to 64 bits keeps every stored value.
std::int64_t raw(std::uint32_t w) { return w; }

// The store and the Synthesizer that predicts its peaks must be built from the same options, so
// tests change this result before they pass it to either.
tdfsynth::Options frameOptions(int compression, int schema = 3) {
  tdfsynth::Options o = smallOptions();
  o.compressionType = compression;
  o.schemaVersion = schema;
  o.noisePeaksPerScan = 2.0;
  return o;
}

TEST(FrameDecoding, BothCompressionTypesDecodeToThePlantedPeaks) {
  Generated g1(frameOptions(1));
  Generated g2(frameOptions(2));
  // One Synthesizer serves both stores: their options differ in compressionType alone, which must
  // not influence the planted peaks.
  const tdfsynth::Synthesizer synth(g1.options);
  TdfReader r1(g1.d());
  TdfReader r2(g2.d());
  DataFrame<int, int> f1;
  DataFrame<int, int> f2;
  // The same staging and frames serve both readers and every id, so anything left over from an
  // earlier call would show up as a wrong peak.
  ScanStaging staging;
  const std::uint32_t scans = g1.options.scans;
  std::size_t peaks = 0;
  std::size_t emptyScans = 0;
  for (std::uint32_t id = 1; id <= synth.frameCount(); ++id) {
    const tdfsynth::FramePeaks planted = synth.framePeaks(id);
    const Frame expected = expectedFrame(planted, 0, scans, raw, UINT32_MAX);
    readFrame(r1, id, 0, scans, NormalizationType::Raw, f1, staging);
    readFrame(r2, id, 0, scans, NormalizationType::Raw, f2, staging);
    EXPECT_EQ(toFrame(f1), expected) << "type 1, frame " << id;
    EXPECT_EQ(toFrame(f2), expected) << "type 2, frame " << id;
    for (const Scan& s : expected) {
      peaks += s.size();
      emptyScans += s.empty() ? 1 : 0;
    }
  }
  // Without these two counts the comparisons above could pass on frames that hold nothing.
  EXPECT_GT(peaks, 1000u);
  EXPECT_GT(emptyScans, 0u) << "empty scans are part of what is compared";

  // Scan ranges: one frame scan per requested scan; an empty range appends none.
  const tdfsynth::FramePeaks planted = synth.framePeaks(4);
  // The first scan, a range inside the frame (scans 7 to 18), the last scan, whose data has no
  // scan behind it, and an empty range.
  const std::pair<std::uint32_t, std::uint32_t> ranges[] = {{0, 1}, {7, 19}, {scans - 1, scans}, {12, 12}};
  for (const auto& [b, e] : ranges) {
    for (TdfReader* r : {&r1, &r2}) {
      readFrame(*r, 4, b, e, NormalizationType::Raw, f1, staging);
      // f1 still holds the scans of the previous call here, so this also shows that readFrame
      // replaces the content: {12, 12} must leave 0 scans although one was there before.
      EXPECT_EQ(f1.numScans(), e - b);
      EXPECT_EQ(toFrame(f1), expectedFrame(planted, b, e, raw, UINT32_MAX))
          << "type " << r->getCompressionType() << " scans " << b << "-" << e;
    }
  }
}

// Stores the format allows beside the generator's default one: peaks of intensity 0 in the
// blocks, a NumPeaks that counts only the non-zero peaks, is a few off, NULL or 0, unused words
// between a type 2 block's scan index and its first scan, trailing bytes. Every frame and scan
// range decodes to the peaks of the default store.
TEST(FrameDecoding, LegalStoreVariantsDecodeToThePeaksOfTheDefaultStore) {
  // frameWiseOnly marks the variants that set indexGap. They change the scan index at the head of
  // a type 2 block and are skipped for type 1.
  const struct {
    const char* name;
    bool frameWiseOnly;
    std::function<void(tdfsynth::Options&)> set;
  } variants[] = {
      {"zero-intensity peaks", false, [](tdfsynth::Options& o) { o.zeroPeaks = 3; }},
      {"NumPeaks counts the non-zero peaks", false,
       [](tdfsynth::Options& o) {
         // Both settings are needed: without peaks of intensity 0 the non-zero count would equal
         // the full count and the variant would differ in nothing from the default store.
         o.zeroPeaks = 3;
         o.numPeaksColumn = tdfsynth::NumPeaksColumn::NonZero;
       }},
      {"NumPeaks a few off", false, [](tdfsynth::Options& o) { o.numPeaksColumn = tdfsynth::NumPeaksColumn::Off; }},
      {"NumPeaks NULL", false, [](tdfsynth::Options& o) { o.numPeaksColumn = tdfsynth::NumPeaksColumn::Null; }},
      {"NumPeaks 0", false, [](tdfsynth::Options& o) { o.numPeaksColumn = tdfsynth::NumPeaksColumn::Zero; }},
      {"unused index words", true, [](tdfsynth::Options& o) { o.indexGap = 4; }},
      {"all of them on padded blocks", true,
       [](tdfsynth::Options& o) {
         o.zeroPeaks = 2;
         o.numPeaksColumn = tdfsynth::NumPeaksColumn::Off;
         o.indexGap = 1;
         o.padBytes = 3;
       }},
  };
  for (int compression : {1, 2}) {
    const tdfsynth::Options base = frameOptions(compression);
    const std::pair<std::uint32_t, std::uint32_t> ranges[] = {{0, 1}, {7, 19}, {0, base.scans}};
    // The default store and its reader do not depend on the variant, so they are made once per
    // compression type.
    Generated exact(base);
    TdfReader exactReader(exact.d());
    for (const auto& v : variants) {
      if (v.frameWiseOnly && compression != 2) continue;
      SCOPED_TRACE(std::string(v.name) + ", compression " + std::to_string(compression));
      tdfsynth::Options o = base;
      // Applied to a fresh copy of base, so the settings of one variant do not leak into the next.
      v.set(o);
      Generated g(o);
      const tdfsynth::Synthesizer synth(o);
      TdfReader r(g.d());
      DataFrame<int, int> f;
      DataFrame<int, int> reference;
      ScanStaging staging;
      std::size_t zeros = 0;
      for (std::uint32_t id = 1; id <= synth.frameCount(); ++id) {
        // Counted on the generator's side, because the decoded frames no longer contain these
        // peaks.
        for (const auto& p : synth.framePeaks(id).peaks) zeros += p.intensity == 0 ? 1 : 0;
        for (const auto& [b, e] : ranges) {
          // The reference is decoded from the default store, not taken from the plan of the
          // variant, which lists peaks of intensity 0 that decoding drops.
          readFrame(exactReader, id, b, e, NormalizationType::Raw, reference, staging);
          readFrame(r, id, b, e, NormalizationType::Raw, f, staging);
          EXPECT_EQ(toFrame(f), toFrame(reference)) << "frame " << id << " scans " << b << "-" << e;
        }
      }
      if (o.zeroPeaks > 0) {
        EXPECT_GT(zeros, 100u) << "the blocks hold peaks of intensity 0";
      }
    }
  }
}

// Every normalisation runs on both compression types with the same expected values. Default is
// resolved by the schema version: the 100 ms factor for 3, the duty cycle for 2 and raw values for
// 1. An intensity of 7 thus becomes 4 (3.5 + 0.5), 1 (1.75 truncated) or stays 7.
TEST(FrameDecoding, NormalisationPerCompressionType) {
  // RampTime 50 ms, AccumulationTime 200 ms: duty cycle 0.25, 100 ms factor 0.5.
  const auto duty = [](std::uint32_t w) { return static_cast<std::int64_t>(std::trunc(w * 0.25)); };
  // Adding 0.5 before truncation rounds halves up: intensity 2 gives trunc(1.0) = 1 and stays,
  // where the plain duty cycle gives trunc(0.5) = 0 and loses the peak.
  const auto dutyRounded = [](std::uint32_t w) { return static_cast<std::int64_t>(std::trunc(w * 0.25 + 0.5)); };
  // The factor is 100 / 200. Intensity 1 gives trunc(1.0) = 1, so no non-zero peak disappears with
  // this type.
  const auto accu = [](std::uint32_t w) { return static_cast<std::int64_t>(std::trunc(w * 0.5 + 0.5)); };
  const struct {
    int schema;
    NormalizationType type;
    std::function<std::int64_t(std::uint32_t)> normalise;
  } cases[] = {
      {3, NormalizationType::Raw, raw},
      {3, NormalizationType::DutyCycle, duty},
      {3, NormalizationType::DutyCycleRounded, dutyRounded},
      {3, NormalizationType::AccuTime100ms, accu},
      {3, NormalizationType::Default, accu},
      {2, NormalizationType::Default, duty},
      {1, NormalizationType::Default, raw},
      // Schema 1 stores no times: both factors are 1.
      {1, NormalizationType::DutyCycle, raw},
      {1, NormalizationType::AccuTime100ms, [](std::uint32_t w) { return static_cast<std::int64_t>(w); }},
  };
  for (int compression : {1, 2}) {
    for (const auto& c : cases) {
      SCOPED_TRACE("compression " + std::to_string(compression) + ", schema " + std::to_string(c.schema) +
                   ", type " + std::to_string(static_cast<int>(c.type)));
      tdfsynth::Options o = frameOptions(compression, c.schema);
      o.rampTimeMs = 50.0;
      o.accumulationTimeMs = 200.0;
      Generated g(o);
      const tdfsynth::Synthesizer synth(o);
      TdfReader r(g.d());
      DataFrame<int, int> f;
      ScanStaging staging;
      std::size_t dropped = 0;
      for (std::uint32_t id : {1u, 4u}) {
        const tdfsynth::FramePeaks planted = synth.framePeaks(id);
        readFrame(r, id, 0, o.scans, c.type, f, staging);
        const Frame expected = expectedFrame(planted, 0, o.scans, c.normalise, UINT32_MAX);
        EXPECT_EQ(toFrame(f), expected) << "frame " << id;
        std::size_t kept = 0;
        for (const Scan& s : expected) kept += s.size();
        // Cannot wrap below zero: expectedFrame only leaves peaks out, so kept is at most the
        // planted count.
        dropped += planted.peaks.size() - kept;
      }
      // Schema 1 is left out because its factor is 1 and nothing truncates to 0 there. For the
      // others this shows that the drop rule was exercised.
      if (c.type == NormalizationType::DutyCycle && c.schema > 1) {
        EXPECT_GT(dropped, 0u) << "values that truncate to 0 are dropped";
      }
    }
  }
}

TEST(FrameDecoding, UnknownNormalisationType) {
  Generated g(frameOptions(2));
  TdfReader r(g.d());
  DataFrame<int, int> f;
  ScanStaging staging;
  // Frame 1 itself is intact, so the type is the only reason to fail; it is rejected with an error
  // and not treated as Raw.
  expectThrow<std::runtime_error>(
      [&] { readFrame(r, 1, 0, 4, static_cast<NormalizationType>(7), f, staging); },
      "decodeScanRange() : Unknown NormalizationType");
}

/// Sets the DigitizerNumSamples of the store to `bins` (its PeakListIndexScaleFactor is 1).
void setBins(const Generated& g, std::uint32_t bins) {
  // Both callers do this before they open a TdfReader on the store. The options in `g` keep the
  // old bin count, so the generator still plans peaks with indices at or above the new one.
  CppSQLite3DB db;
  db.open(g.database());
  CppSQLite3Statement update = db.compileStatement("UPDATE GlobalMetadata SET Value = ? WHERE Key = 'DigitizerNumSamples'");
  update.bind(1, std::to_string(bins));
  update.execDML();
}

// A few peaks beyond the bins are dropped and counted: one WARN with their count when the readers
// of the store are gone, none at each drop.
TEST(FrameDecoding, AFewIndicesBeyondTheBinsAreDroppedAndCountedInOneWarning) {
  for (int compression : {1, 2}) {
    SCOPED_TRACE("compression " + std::to_string(compression));
    Generated g(frameOptions(compression));
    // Divides before multiplying, so 1005 would give 900. Only indices in about the top tenth fall
    // outside, few enough for the reader to drop them instead of refusing the bin count.
    const std::uint32_t bins = g.options.bins / 10 * 9;
    setBins(g, bins);
    const tdfsynth::Synthesizer synth(g.options);
    std::size_t dropped = 0;
    std::uint64_t counted = 0;
    // The readers live inside the lambda because the WARN is written when they are gone; declared
    // outside, they would write it after the capture had ended.
    const std::string log = capturedLog([&] {
      TdfReader r(g.d());
      TdfReader second(g.d());  // a reader of the same store shares the count
      DataFrame<int, int> f;
      ScanStaging staging;
      for (std::uint32_t id = 1; id <= synth.frameCount(); ++id) {
        const tdfsynth::FramePeaks planted = synth.framePeaks(id);
        // Even frames go through one reader and odd ones through the other, so the total in the
        // single WARN is right only if the drops of both are added up.
        readFrame(id % 2 == 0 ? r : second, id, 0, g.options.scans, NormalizationType::Raw, f, staging);
        EXPECT_EQ(toFrame(f), expectedFrame(planted, 0, g.options.scans, raw, bins)) << "frame " << id;
        for (const auto& p : planted.peaks) dropped += p.index >= bins ? 1 : 0;
      }
      EXPECT_TRUE(r.binOverflowSeen());
      // Each reader counts its own drops; if both returned the shared total, this sum would come
      // out doubled. It has to be read before the readers are destroyed.
      counted = r.peaksBeyondBins() + second.peaksBeyondBins();
    });
    // With just one dropped peak, a warning per peak and a warning per store would look the same.
    EXPECT_GT(dropped, 1u);
    EXPECT_EQ(counted, dropped);
    EXPECT_EQ(linesOf(log, "WARN ", "qarn.io.tims.decodeUimfRle"), "");
    const std::string warn = linesOf(log, "WARN ", "qarn.io.tims.TdfReader");
    EXPECT_EQ(std::count(warn.begin(), warn.end(), '\n'), 1) << warn;
    EXPECT_NE(warn.find(std::to_string(dropped) + " peaks of " + g.binary() + " with a TOF index beyond the " +
                        std::to_string(bins) + " index bins (PeakListIndexScaleFactor x DigitizerNumSamples of " +
                        g.database() + ") dropped."),
              std::string::npos)
        << warn;
  }
}

// A bin count that leaves most peaks beyond the bins is the store's fault: refused naming the key
// (and the database) once a reader has seen enough of them, not a run without peaks.
TEST(FrameDecoding, MostIndicesBeyondTheBinsRefuseTheBinCount) {
  for (int compression : {1, 2}) {
    SCOPED_TRACE("compression " + std::to_string(compression));
    Generated g(frameOptions(compression));
    // Only the indices 0, 1 and 2 remain valid, so nearly all planted peaks lie beyond the bins.
    setBins(g, 3);
    const std::string log = capturedLog([&] {
      TdfReader r(g.d());
      DataFrame<int, int> f;
      ScanStaging staging;
      try {
        for (std::uint32_t id = 1; id <= 4; ++id) readFrame(r, id, 0, g.options.scans, NormalizationType::Raw, f, staging);
        ADD_FAILURE() << "no failure";
      } catch (const qarn::io::calibration::CorruptDataError& e) {
        // rfind with position 0 tests for a prefix. The text after it is not compared as a whole,
        // only its ending is looked for below.
        EXPECT_EQ(std::string(e.what()).rfind("Field Value of table GlobalMetadata, row Key DigitizerNumSamples, gives 3 "
                                              "index bins (times PeakListIndexScaleFactor): ",
                                              0),
                  0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(" lie beyond them."), std::string::npos) << e.what();
        EXPECT_EQ(qarn::io::tims::failurePlace(e, "?"), g.database() + ", frame 1");
      }
    });
    // The peaks dropped before the refusal are still reported once r is destroyed at the end of
    // the lambda.
    EXPECT_NE(linesOf(log, "WARN ", "qarn.io.tims.TdfReader"), "");
  }
}

/// A generated store whose frame 1 is replaced by `block` at the start of the binary file.
/// The binary file holds only `block`, frame 1's block of `numScans` scans.
void replaceFrameOne(const Generated& g, const Bytes& block, std::uint32_t numScans, std::uint32_t numPeaks = 0) {
  // Writing the binary anew removes the blocks of all other frames while their rows stay, so only
  // frame 1 may be read afterwards. TimsId 0 points it at the start of the file. Call this before
  // a TdfReader is opened.
  writeBytes(g.binary(), block);
  execSql(g.database(), {"UPDATE Frames SET TimsId=0, NumScans=" + std::to_string(numScans) +
                             ", NumPeaks=" + std::to_string(numPeaks) + " WHERE Id=1"});
}

// Packs one scan of a type 1 block. The cast keeps the bit pattern of negative words, so -2 is
// stored as 0xFFFFFFFE.
Bytes lzfWords(const std::vector<std::int32_t>& words) {
  Bytes raw;
  for (std::int32_t w : words) putU32(raw, static_cast<std::uint32_t>(w));
  Bytes out;
  tdfsynth::lzfCompress(raw.data(), raw.size(), out);
  return out;
}

TEST(FrameDecoding, ScansDecodedBeforeAFailureStay) {
  DataFrame<int, int> f;
  ScanStaging staging;
  {
    Generated g(frameOptions(1));
    // A negative word moves the index on by its magnitude, a positive one is the intensity at the
    // current index: {-2, 5} is the peak (2, 5), and {7} below is (0, 7).
    const Bytes s0 = lzfWords({-2, 5});
    // In LZF the control byte 0x05 announces six literal bytes, but only one follows, so
    // decompression has to fail.
    const Bytes s1 = {0x05, 'a'};
    const Bytes s2 = lzfWords({7});
    Bytes payload = s0;
    payload.insert(payload.end(), s1.begin(), s1.end());
    payload.insert(payload.end(), s2.begin(), s2.end());
    // The length 0 makes scan 1 empty. The three payload parts therefore belong to scans 0, 2 and
    // 3, which is why the broken part is reported as scan 2.
    const auto lengths = std::vector<std::uint32_t>{static_cast<std::uint32_t>(s0.size()), 0,
                                                    static_cast<std::uint32_t>(s1.size()),
                                                    static_cast<std::uint32_t>(s2.size())};
    replaceFrameOne(g, type1Block(offsetsFor(lengths), payload), 4);
    TdfReader r(g.d());
    expectThrow<CorruptScanDataError>([&] { readFrame(r, 1, 0, 4, NormalizationType::Raw, f, staging); },
                                      "CorruptScanDataError for FrameId=1, Scan=2: Corrupt LZF input stream.");
    // Scan 0 and the empty scan 1 stay; the failed scan 2 adds no entry, not even an empty one.
    EXPECT_EQ(toFrame(f), (Frame{{{2, 5}}, {}}));
    // Starts behind the broken scan with the same reader, frame and staging that saw the
    // exception.
    readFrame(r, 1, 3, 4, NormalizationType::Raw, f, staging);
    EXPECT_EQ(toFrame(f), (Frame{{{0, 7}}})) << "the reader stays usable";
  }
  {
    Generated g(frameOptions(2));
    // Scan index (3 scans; scan 0 has 2 words, scan 1 has 3), scan 0: (1, 10), scan 1: 3 words,
    // scan 2: 1 word; six pair words in all, as three peaks take.
    replaceFrameOne(g, type2Block(3, planes({3, 2, 3, 1, 10, 2, 20, 5, 1})), 3, 3);
    TdfReader r(g.d());
    expectThrow<CorruptScanDataError>(
        [&] { readFrame(r, 1, 0, 3, NormalizationType::Raw, f, staging); },
        "CorruptScanDataError for FrameId=1, Scan=1: number of decompressed entries not an even number.");
    // The stored delta 1 becomes index 0, because deltas count from one before the first index.
    EXPECT_EQ(toFrame(f), (Frame{{{0, 10}}}));
  }
}

}  // namespace
