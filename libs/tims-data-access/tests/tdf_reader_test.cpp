// Opening a frame store with TdfReader, its metadata, scan access and calibration operations.

#include "log_capture.hpp"
#include "store_fixtures.hpp"

#include <tims-data-reader/read_frame.hpp>
#include <tims-data-reader/calibration_provider.hpp>
#include <tims-data-reader/reader_impl.hpp>
#include <tims-data-reader/tdf_reader.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <tdfsynth/synthesizer.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

using namespace tims_test;
using qarn::io::calibration::CorruptDataError;
using qarn::io::tims::NormalizationType;
using qarn::io::tims::TdfReader;

// Compression type 1 stores are read scan by scan with getScanBlob, type 2 stores as whole frames
// with getDecompressedScanData; ScanAccessMustFitTheCompressionType checks both. The size is that
// of smallOptions: 9 frames, 40 scans and 60,000 bins.
tdfsynth::Options options(int compression, int schema = 3) {
  tdfsynth::Options o = smallOptions();
  o.compressionType = compression;
  o.schemaVersion = schema;
  return o;
}

// Replaces a metadata row; deleting first makes it work whether or not the key exists. `valueSql`
// is SQL, so text brings its own quotes: "'0'" stores the text 0, "NULL" a row without a value,
// and an empty string leaves the key out. `key` is set between quotes as it is, so it must not
// contain one.
void setMetadata(const Generated& g, const std::string& key, const std::string& valueSql) {
  execSql(g.database(), {"DELETE FROM GlobalMetadata WHERE Key='" + key + "'"});
  if (!valueSql.empty()) execSql(g.database(), {"INSERT INTO GlobalMetadata VALUES ('" + key + "', " + valueSql + ")"});
}

TEST(TdfReader, OpeningRefusesUnusableMetadata) {
  const std::string unreasonable = "Unreasonable digitizer timing settings in global metadata.";
  // The cases separate two kinds of failure: text that does not convert to the type, and a number
  // that converts but makes no sense. -1 shows the difference: the sample count is unsigned, so it
  // does not convert, while the signed scale factor accepts it and is then refused as
  // unreasonable. 2147483648 is one more than a signed 32-bit value can hold.
  const struct {
    const char* key;
    const char* value;  // SQL value; empty: the row is removed
    bool corrupt;       // CorruptDataError, else std::runtime_error
    std::string message;
  } cases[] = {
      {"TimsCompressionType", "'0'", false, "TimsCompressionType 0 not supported."},
      {"TimsCompressionType", "'5'", false, "TimsCompressionType 5 not supported."},
      {"PeakListIndexScaleFactor", "'0'", true, unreasonable},
      {"DigitizerNumSamples", "'0'", true, unreasonable},
      {"PeakListIndexScaleFactor", "'-1'", true, unreasonable},
      // 2 x 3,000,000,000 wraps to 1,705,032,704 in 32 bits.
      {"DigitizerNumSamples", "'3000000000'", false, ""},
      {"DigitizerNumSamples", "'-1'", true, "Global metadatum DigitizerNumSamples not interpretable as desired type."},
      {"DigitizerNumSamples", "' 5'", true, "Global metadatum DigitizerNumSamples not interpretable as desired type."},
      {"DigitizerNumSamples", "'5a'", true, "Global metadatum DigitizerNumSamples not interpretable as desired type."},
      {"DigitizerNumSamples", "'4294967296'", true, "Global metadatum DigitizerNumSamples not interpretable as desired type."},
      {"DigitizerNumSamples", "''", true, "Global metadatum DigitizerNumSamples not interpretable as desired type."},
      {"DigitizerNumSamples", "", true, "Global metadatum DigitizerNumSamples not set but required."},
      {"DigitizerNumSamples", "NULL", true, "Global metadatum DigitizerNumSamples not set but required."},
      {"PeakListIndexScaleFactor", "'2147483648'", true,
       "Global metadatum PeakListIndexScaleFactor not interpretable as desired type."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    // A new store for each case, because the edits stay in the database and would add up.
    Generated g(options(2));
    setMetadata(g, c.key, c.value);
    // This case needs a second key changed as well, so it is picked out by its value before the
    // `corrupt` flag and the message of its row are looked at.
    if (std::string(c.key) == "DigitizerNumSamples" && std::string(c.value) == "'3000000000'") {
      setMetadata(g, "PeakListIndexScaleFactor", "'2'");
      // 3,000,000,000 fits 32 unsigned bits, so it converts. Times 2 it gives 6,000,000,000, which
      // does not fit; a product taken in 32 bits would wrap to a plausible bin count and be
      // accepted.
      expectThrow<CorruptDataError>([&] { TdfReader r(g.d()); }, unreasonable);
    } else if (c.corrupt) {
      expectThrow<CorruptDataError>([&] { TdfReader r(g.d()); }, c.message);
    } else {
      expectThrow<std::runtime_error>([&] { TdfReader r(g.d()); }, c.message);
    }
  }
}

TEST(TdfReader, BinCountAndCompressionType) {
  Generated g(options(1));
  // A leading plus sign is accepted in a number, while the leading space in ' 5' is refused in the
  // test above.
  setMetadata(g, "PeakListIndexScaleFactor", "'+1'");
  // The same time range over the larger number of samples: the calibration maps the indices to
  // the same m/z range.
  execSql(g.database(), {"UPDATE MzCalibration SET DigitizerTimebase = DigitizerTimebase * (SELECT CAST(Value AS REAL) "
                         "FROM GlobalMetadata WHERE Key = 'DigitizerNumSamples') / 2147483647.0"});
  // Has to come after the UPDATE, whose subquery reads the old number of samples. In the other
  // order the factor would be 2147483647 / 2147483647 = 1 and the m/z range would change.
  setMetadata(g, "DigitizerNumSamples", "'2147483647'");
  TdfReader r(g.d());
  EXPECT_EQ(r.getNumBins(), 2'147'483'647u);
  EXPECT_EQ(r.getCompressionType(), 1);
  EXPECT_EQ(r.decompressionBufferSize(), 1000u);
  // No frame has been read yet, so no peak can have been beyond the bins.
  EXPECT_FALSE(r.binOverflowSeen());
}

TEST(TdfReader, SpectraCompressionTypeIsRefusedAfterTheImplementationAcceptedIt) {
  Generated g(options(2));
  setMetadata(g, "TimsCompressionType", "'3'");
  EXPECT_THROW(TdfReader r(g.d()), std::runtime_error) << "no spectra flags: the checked query fails";
  // The flags have to exist for the query to succeed; '0' is a valid value. Once they are there,
  // the refusal comes from the check of the compression type, which the message shows.
  setMetadata(g, "HasLineSpectra", "'1'");
  setMetadata(g, "HasLineSpectraPeakWidth", "'0'");
  setMetadata(g, "HasProfileSpectra", "'1'");
  expectThrow<std::runtime_error>([&] { TdfReader r(g.d()); }, "TimsCompressionType 3 not supported.");
}

TEST(TdfReader, GlobalMetadataBindTheKey) {
  Generated g(options(2));
  // The doubled quote is SQL escaping, so the stored key is it's.
  execSql(g.database(), {"INSERT INTO GlobalMetadata VALUES ('it''s', 'quoted')",
                         "INSERT INTO GlobalMetadata VALUES ('Nothing', NULL)"});
  TdfReader r(g.d());
  EXPECT_EQ(r.getGlobalMetadatum("it's"), "quoted");
  // Pasted into the SQL text, this key would select the SchemaType row and return "TDF".
  EXPECT_EQ(r.getGlobalMetadatum("x' OR Key='SchemaType"), std::nullopt) << "the key is a value, not SQL";
  // A row whose value is NULL reads like a missing row, and the required variant below throws for
  // it.
  EXPECT_EQ(r.getGlobalMetadatum("Nothing"), std::nullopt);
  EXPECT_EQ(r.getGlobalMetadatum("SchemaType"), "TDF");
  EXPECT_EQ(r.getGlobalMetadatumRequiredString("SchemaType"), "TDF");
  expectThrow<CorruptDataError>([&] { r.getGlobalMetadatumRequiredString("Nothing"); },
                                "Global metadatum Nothing not set but required.");
  // The value is stored as text and converted to the type asked for.
  EXPECT_EQ(qarn::io::tims::getGlobalMetadatumRequired<std::int32_t>(r, "SchemaVersionMajor"), 3);

  // The table vanishes behind the open reader: the access layer's failure is reported as corrupt data.
  execSql(g.database(), {"DROP TABLE GlobalMetadata"});
  // Written out without expectThrow, which compares the whole message: here the end of the message
  // comes from the database layer, so just its beginning is fixed.
  try {
    r.getGlobalMetadatum("SchemaType");
    ADD_FAILURE() << "no exception";
  } catch (const CorruptDataError& e) {
    // rfind with start position 0 can match at the very beginning alone, so a result of 0 means
    // that the message starts with this text.
    EXPECT_EQ(std::string(e.what()).rfind("SQLite error retrieving global metadatum SchemaType: ", 0), 0u) << e.what();
  }
}

TEST(TdfReader, ScanAccessMustFitTheCompressionType) {
  Generated g1(options(1));
  Generated g2(options(2));
  TdfReader r1(g1.d());
  TdfReader r2(g2.d());
  std::uint32_t b = 0;
  std::uint32_t e = 0;
  expectThrow<std::runtime_error>([&] { r2.getScanBlob(1, 0); },
                                  "Unexpected call to getScanBlob for analysis with frame compression");
  expectThrow<std::runtime_error>([&] { r1.getDecompressedScanData(1, 0, b, e); },
                                  "Unexpected call to getDecompressedScanData for analysis with scan compression");
  for (TdfReader* r : {&r1, &r2}) {
    // A range that runs backwards, 5 to 4, is refused for both compression types. The empty range
    // 4 to 4 in the next statement is allowed and must not throw.
    expectThrow<std::invalid_argument>([&] { r->hintWillReadScanRange(1, 5, 4); }, "scan_end must be >= scan_begin.");
    r->hintWillReadScanRange(1, 4, 4);
  }
  // The end of a single scan is scan + 1. For 4,294,967,295 that wraps to 0, which is less than
  // the begin, so the range check refuses the call.
  expectThrow<std::invalid_argument>([&] { r1.getScanBlob(1, 4'294'967'295u); }, "scan_end must be >= scan_begin.");
  // The store has 9 frames.
  EXPECT_THROW(r1.getFrameInfo(1000), CorruptDataError);
}

TEST(TdfReader, DefaultNormalisationBySchema) {
  // The default depends on the schema version alone here: the three stores are otherwise generated
  // with the same options.
  const std::pair<int, NormalizationType> cases[] = {
      {1, NormalizationType::Raw}, {2, NormalizationType::DutyCycle}, {3, NormalizationType::AccuTime100ms}};
  for (const auto& [schema, expected] : cases) {
    Generated g(options(2, schema));
    EXPECT_EQ(TdfReader(g.d()).getDefaultNormalizationType(), expected) << "schema " << schema;
  }
}

TEST(TdfReader, AMoveClearsTheTargetsOverflowCountAndKeepsTheStoresTally) {
  Generated g(options(2));
  // A few generated indices lie beyond 90 % of the bins.
  setMetadata(g, "DigitizerNumSamples", "'" + std::to_string(g.options.bins / 10 * 9) + "'");
  qarn::algorithm::DataFrame<int, int> frame;
  qarn::io::tims::ScanStaging staging;
  // Set inside the lambda and used after it to check the number in the log.
  std::uint64_t dropped = 0;
  // The readers live inside the lambda because the warning is written when the last reader of the
  // store is gone. Declared outside, they would still be open when the log is examined.
  const std::string log = capturedLog([&] {
    TdfReader r(g.d());
    for (std::int64_t id = 1; id <= 4; ++id) {
      qarn::io::tims::readFrame(r, id, 0, g.options.scans, NormalizationType::Raw, frame, staging);
    }
    // The store was cut to 60,000 / 10 * 9 = 54,000 bins, so planted peaks from 54,000 up are
    // dropped. If there were none, the later checks on the counts would say nothing.
    ASSERT_TRUE(r.binOverflowSeen());
    EXPECT_EQ(frame.numScans(), g.options.scans);
    dropped = r.peaksBeyondBins();

    TdfReader moved(std::move(r));
    // The new owner starts with a clear flag although the store already had drops; its settings,
    // such as the bin count, come along with the move.
    EXPECT_FALSE(moved.binOverflowSeen());
    EXPECT_EQ(moved.getNumBins(), g.options.bins / 10 * 9);
    EXPECT_EQ(moved.decompressionBufferSize(), 1000u);
    // Reads the same four frames again, so the new owner has to drop as many peaks as the first
    // one did.
    for (std::int64_t id = 1; id <= 4; ++id) {
      qarn::io::tims::readFrame(moved, id, 0, g.options.scans, NormalizationType::Raw, frame, staging);
    }
    EXPECT_EQ(moved.peaksBeyondBins(), dropped);

    // The target starts on another store with compression type 1. After the assignment it has to
    // report type 2, which shows that it took over the moved reader's store.
    Generated other(options(1));
    TdfReader target(other.d());
    target = std::move(moved);
    EXPECT_FALSE(target.binOverflowSeen());
    EXPECT_EQ(target.getCompressionType(), 2);
  });
  // One line for the store when its readers are gone, with the drops of both owners.
  const std::string warn = linesOf(log, "WARN ", "qarn.io.tims.TdfReader");
  EXPECT_EQ(std::count(warn.begin(), warn.end(), '\n'), 1) << warn;
  // Both owners dropped the same number, so the line has to show twice that: 7 each would read "14
  // peaks of ".
  EXPECT_NE(warn.find(std::to_string(2 * dropped) + " peaks of "), std::string::npos) << warn;
}

TEST(TdfReader, RecalibrateWithTheStoresOwnCalibrationReturnsTheInput) {
  tdfsynth::Options o = options(2);
  // A shift and a temperature drift make the stored calibration differ from the true one.
  // Recalibrating with the store's own calibration still has to change nothing, since old and new
  // scale are the same.
  o.mzShiftPpm = 4.0;
  o.temperatureDrift = 3.0;
  Generated g(o);
  TdfReader r(g.d());
  EXPECT_FALSE(r.usingStateFromCalibrationFile());
  EXPECT_EQ(r.getCalibrationStateId(), std::nullopt);
  for (std::int64_t frame : {1, 5}) {
    for (double mz : {150.0, 622.0, 1500.0}) {
      // The tolerance is relative: at m/z 622 it is 6.22e-10.
      EXPECT_NEAR(qarn::io::tims::recalibrateMz(r, frame, mz), mz, mz * 1e-12);
    }
    std::vector<double> values{150.0, 622.0, 1500.0};
    // This overload takes the whole list and writes the results back into it.
    qarn::io::tims::recalibrateMz(r, frame, values);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], (std::vector<double>{150.0, 622.0, 1500.0})[i], 1e-9);
  }
  // The transformation in use is the store's own: it reads the generator's stored m/z.
  const tdfsynth::Synthesizer synth(o);
  // Index 123456.5 lies past the 60,000 bins of the store; the calibration is a formula and can be
  // evaluated there too.
  EXPECT_NEAR(r.getMzTrafo(5, false)->DIndexToMass(123456.5), synth.storedIndexToMz(5, 123456.5), 1e-6);
  EXPECT_NE(r.getMobTrafo(5), nullptr);
  EXPECT_NE(r.getReferenceMzTrafo(false), nullptr);
}

TEST(TdfReader, ImplementationNeedsEveryPart) {
  Generated g(options(2));
  auto holder = std::make_shared<qarn::io::tims::DataHolder>(g.d(), true);
  auto frames = std::make_shared<const qarn::io::tims::FrameInfoCache>(*holder, true);
  // The callback holds its own shared pointer to the frame cache, so the cache stays alive as long
  // as the provider does, and the references it returns stay valid with it.
  auto provider = std::make_shared<const qarn::io::tims::CalibrationProvider>(
      g.d(), holder->getDb(), std::nullopt, true,
      [frames](std::int64_t id) -> const qarn::io::tims::detail::FrameInfo& { return (*frames)(id); });
  // A factory, because the approximator is held by a unique_ptr and a ReaderImpl takes it over.
  // Each construction that needs one has to get a new one.
  auto approximator = [&] {
    return std::make_unique<const qarn::io::tims::CalibrationApproximator>(
        holder, frames, [provider](std::int64_t id, bool t) { return provider->getUnapproximatedMzTrafo(id, t); },
        std::nullopt);
  };
  using qarn::io::tims::ReaderImpl;
  // The parts are checked in the order of the parameters: with all four missing, the message names
  // the first. Each later call supplies one part more, so that the next check is reached.
  expectThrow<std::invalid_argument>([&] { ReaderImpl(nullptr, nullptr, nullptr, nullptr); }, "need non-null DataHolder");
  expectThrow<std::invalid_argument>([&] { ReaderImpl(holder, nullptr, nullptr, nullptr); }, "need non-null FrameInfoCache");
  expectThrow<std::invalid_argument>([&] { ReaderImpl(holder, frames, nullptr, approximator()); },
                                     "need non-null ICalibrationProvider");
  expectThrow<std::invalid_argument>([&] { ReaderImpl(holder, frames, provider, nullptr); },
                                     "need non-null CalibrationApproximator");
  ReaderImpl impl(holder, frames, provider, approximator());
  std::uint32_t b = 0;
  std::uint32_t e = 0;
  // The complete set has to work and not just construct: the data of scan 0 must come out as whole
  // 4-byte words.
  EXPECT_EQ(impl.getDecompressedScanData(1, 0, b, e).size() % 4, 0u);
}

TEST(TdfReader, ApproximatedTransformations) {
  tdfsynth::Options o = options(2);
  Generated g(o);
  const tdfsynth::Synthesizer synth(o);
  TdfReader exact(g.d());
  // The third argument switches the approximation on; the second stays empty in both readers, so
  // nothing else differs between them.
  TdfReader approximated(g.d(), std::nullopt, qarn::io::tims::FastIndexToMzApproximation{});
  const auto a = approximated.getMzTrafo(5, false);
  const auto x = exact.getMzTrafo(5, false);
  EXPECT_NE(a.get(), nullptr);
  for (double index : {20000.5, 123456.5, 300000.0}) {
    // The approximation may be off by 0.001 in m/z, an absolute bound, whereas the exact
    // transformation has to meet the generator within 1e-6.
    EXPECT_NEAR(a->DIndexToMass(index), x->DIndexToMass(index), 1e-3) << index;
  }
  // Ties the exact reader to the generator. Without it both readers could share an error and still
  // agree with each other.
  EXPECT_NEAR(x->DIndexToMass(123456.5), synth.storedIndexToMz(5, 123456.5), 1e-6);
}

TEST(TdfReader, SpectraStoreImplementation) {
  tdfsynth::Options o = smallOptions();
  o.store = tdfsynth::StoreKind::SpectraStore;
  o.msms = tdfsynth::MsMsMode::None;
  Generated g(o);
  // Made directly, because TdfReader opens frame stores. The last argument is false for this
  // spectra store and true for the frame store below.
  const auto impl = qarn::io::tims::makeRealTdfReaderImpl(g.d(), std::nullopt, std::nullopt, false);
  const tdfsynth::Synthesizer synth(o);
  std::vector<std::uint32_t> profile;
  impl->readProfileSpectrum(2, profile);
  const tdfsynth::FramePeaks planted = synth.framePeaks(2);
  // Has to stop the test on a mismatch, because the loop below indexes the profile with the bin of
  // each planted peak.
  ASSERT_EQ(profile.size(), o.bins);
  for (const auto& p : planted.peaks) EXPECT_EQ(profile[p.index], p.intensity);
  // A spectra store answers a scan request with the same message as a store with frame
  // compression.
  expectThrow<std::runtime_error>([&] { impl->getScanBlob(2, 0); },
                                  "Unexpected call to getScanBlob for analysis with frame compression");

  Generated frames(options(2));
  const auto frameImpl = qarn::io::tims::makeRealTdfReaderImpl(frames.d(), std::nullopt, std::nullopt, true);
  // The opposite mismatch: a frame store has no spectra reader, so asking it for a profile is
  // refused.
  expectThrow<std::runtime_error>([&] { frameImpl->readProfileSpectrum(2, profile); },
                                  "Invalid configuration, no spectra reader supported");
}

}  // namespace
