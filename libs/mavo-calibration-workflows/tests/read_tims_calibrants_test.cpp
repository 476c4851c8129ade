// The ion-mobility calibrant reader: declarations, parameter checks, its outputs over generated
// acquisitions (calibrants planted in a calibration segment and read a known amount high),
// progress, and its failures.

#include "tims_calibrant_store.hpp"

#include <mavo/nodes/internal/body_traits.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::reader_test {
namespace {

using qarn::algorithm::tags::IndexRT;
using qarn::algorithm::tags::MZ;
using qarn::algorithm::tags::Peaklist;
using qarn::algorithm::tags::RT;
using qarn::algorithm::tags::SpectrumId;
using qarn::algorithm::tags::Trafo;
using qarn::test_support::capturedLog;

// `Reader` below assigns the member directly, so it would not notice if the node's trait stopped
// detecting it; this check does, at compile time.
static_assert(qarn::mavo::detail::HasCallbackMember<ReadTimsCalibrants>, "the node hands its callback to the body");

/// One store for the tests that only read it.
CalibrantStore const& sharedStore() {
  // Built on the first call and kept for the rest of the run. It is const because several tests
  // share it; a test that needs other options builds its own store.
  static CalibrantStore const store;
  return store;
}

// The body keeps a pointer to the `callback` member next to it. A copied or moved `Reader` would
// still point at the callback of its source, so build it in place.
struct Reader {
  ReadTimsCalibrants body;
  RecordingCallback callback;
  ReaderOutputs out;
  explicit Reader(ReaderSettings const& s, bool withCallback = true) {
    // Parameters are checked here, so refused settings throw from the constructor, before any
    // `run`.
    body.setParameters(readerParameters(s));
    if (withCallback) body.callback = &callback;
  }
  void run(MsInputInfo const& info) { body.process(info, out.calibrants, out.reference, out.metaData, out.mobility); }
};

// Gives the text of the refusal. A call that raises no event passes the name check here, so the
// caller has to compare the returned text to notice a missing refusal.
std::string invalidText(ReaderSettings const& s) {
  ReadTimsCalibrants body;
  auto const [name, info] = thrownEvent([&] { body.setParameters(readerParameters(s)); });
  EXPECT_EQ(name, name.empty() ? "" : "InvalidParameters");
  return info;
}

TEST(ReadTimsCalibrantsDefinition, ParametersAndEvents) {
  qarn::mavo::ParameterSet p("ReadTimsCalibrants");
  ReadTimsCalibrants::getParameterDefinition(p);
  // rawMassTolerance is required (default 0.05), so it is read only once set.
  EXPECT_FALSE(p.sanityCheck(qarn::mavo::ParameterSet::Policy::Ignore));
  // `any_cast` needs the exact stored type, so these lines pin the type along with the default: a
  // resolution stored as an int would throw instead of comparing equal to 15000.0.
  EXPECT_EQ(boost::any_cast<std::string>(p.getParameterValueAny("rawMassToleranceUnit")), "Da");
  EXPECT_EQ(boost::any_cast<double>(p.getParameterValueAny("resolution")), 15000.0);
  EXPECT_EQ(boost::any_cast<int>(p.getParameterValueAny("minNumConsecutiveFrames")), 3);
  EXPECT_EQ(boost::any_cast<double>(p.getParameterValueAny("relativeOneOverK0Tolerance")), 0.1);
  EXPECT_EQ(boost::any_cast<double>(p.getParameterValueAny("rtMaxInSeconds")), 1e11);
  EXPECT_EQ(boost::any_cast<double>(p.getParameterValueAny("rtMaxMobilityCalibrantsInSeconds")), 1e11);
  EXPECT_FALSE(boost::any_cast<bool>(p.getParameterValueAny("enableMobilityCalibration")));
  std::set<std::string> events;
  ReadTimsCalibrants::getEventList(events);
  EXPECT_EQ(events, (std::set<std::string>{"FileDoesntExist", "FileCannotOpen", "DataCorrupt", "FrameDataMissing",
                                           "UnsuitableData", "MassAcquisitionRangeVaries", "ReferenceCalibratorMissing",
                                           "NotEnoughCalibrants", "ReaderException", "ProcessFramesError",
                                           "InvalidParameters", "MobilityCalibrationError"}));
}

TEST(ReadTimsCalibrantsDefinition, InvalidParameterRefusals) {
  struct Case {
    char const* name;
    ReaderSettings settings;
    std::string expected;
  };
  ReaderSettings equalRt;
  // Equal bounds are the edge case: the lower one must be strictly smaller.
  equalRt.rtMin = equalRt.rtMax = 5.0;
  ReaderSettings mobilityRt;
  mobilityRt.rtMinMobility = 7.5;
  mobilityRt.rtMaxMobility = 2.25;
  ReaderSettings lengths;  // refused although mobility calibration is off
  lengths.mobilityMz = {300.0, 600.0, 900.0};
  lengths.mobilityCcs = {150.0, 200.0};
  ReaderSettings charges;
  charges.mobilityMz = {300.0, 600.0, 900.0};
  // Three values for three masses, so the list lengths agree here and only the two charges break a
  // rule.
  charges.mobilityCcs = {150.0, 200.0, 250.0};
  charges.charges = {1, 2};
  Case const cases[] = {
      {"equal rt bounds", equalRt,
       "rtMinInSeconds must be smaller than rtMaxInSeconds. rtMinInSeconds = 5.000000, rtMaxInSeconds = 5.000000"},
      {"mobility rt bounds", mobilityRt,
       "rtMinMobilityCalibrantsInSeconds must be smaller than rtMaxMobilityCalibrantsInSeconds. "
       "rtMinMobilityCalibrantsInSeconds = 7.500000, rtMaxMobilityCalibrantsInSeconds = 2.250000"},
      {"ccs and mass lists", lengths,
       "referenceMobilityCCSList (size=2) must have the same length as referenceMobilityMassList (size=3)"},
      {"charge list", charges,
       "referenceMobilityChargeList (size=2) must have the same length as referenceMobilityMassList (size=3) or "
       "have length 1"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(invalidText(c.settings), c.expected);
  }
  // NaN bounds are refused when they are set; an unknown unit fails with the unit parser's
  // error; "points" passes here.
  ReaderSettings nanBounds;
  nanBounds.rtMin = std::numeric_limits<double>::quiet_NaN();
  // The exception already comes from filling the parameter set, before a reader is involved.
  EXPECT_THROW(readerParameters(nanBounds), qarn::mavo::ParameterException);
  ReaderSettings unknownUnit;
  unknownUnit.unit = "mDa";
  ReadTimsCalibrants body;
  EXPECT_THROW(body.setParameters(readerParameters(unknownUnit)), std::runtime_error);
  ReaderSettings points;
  points.unit = "points";
  // Passing here does not mean the unit works everywhere: with mobility calibration on, a run with
  // "points" ends in a ReaderException.
  EXPECT_NO_THROW(body.setParameters(readerParameters(points)));
}

TEST(ReadTimsCalibrantsDefinition, SingleChargeIsExpandedAndTextForm) {
  ReaderSettings s;
  s.references = {{322.05, 622.03}};
  s.lock = true;
  s.lockMass = 922.01;
  s.mobility = true;
  s.mobilityMz = {322.05, 622.03, 922.01};
  s.mobilityCcs = {153.7, 203.0, 243.6};
  s.charges = {1};
  ReadTimsCalibrants body;
  std::string const log = capturedLog([&] { body.setParameters(readerParameters(s)); });
  // One charge is repeated to the length of the mass list, here three. The log is captured around
  // `setParameters` alone, so the expansion happens there and not in `process`.
  EXPECT_EQ(body.settings().referenceMobilityChargeList, (std::vector<int>{1, 1, 1}));
  EXPECT_NE(log.find("Using single charge value 1 for all reference charges of mobility calibration."),
            std::string::npos);
  // The text shows the settings after expansion, hence three charges. Each list element is
  // followed by a comma, the last one too, and numbers have the short stream form: 203.0 prints as
  // 203 and 1e11 as 1e+11.
  EXPECT_EQ(body.parametersToString(),
            "parameters: {rawMassTolerance = 0.2, rawMassToleranceUnit = Da, referenceMassLists (mass calibrants): "
            "[[322.05,622.03,]], lock mass = 922.01, resolution = 15000, mobility calibration: {referenceCCSValues: "
            "[153.7,203,243.6,], referenceMassValues: [322.05,622.03,922.01,], referenceChargeValues: [1,1,1,], "
            "mobilityIntensityThreshold = 0}, rtMinInSeconds = 0 s, rtMaxInSeconds = 1e+11 s, "
            "rtMinMobilityCalibrantsInSeconds = 0 s, rtMaxMobilityCalibrantsInSeconds = 1e+11 s }");
}

TEST(ReadTimsCalibrants, NothingToDoLeavesEveryOutputUntouched) {
  // Default settings have neither reference lists nor a lock mass, which is what makes the reader
  // return early.
  Reader r{ReaderSettings()};
  MsInputInfo info;
  info.fileName = "/nonexistent/run.d/analysis.tdf";  // not even opened
  std::string const log = capturedLog([&] { r.run(info); });
  EXPECT_NE(log.find("No reference mass lists or lock mass, skipping reference mass exctraction"), std::string::npos);
  EXPECT_TRUE(r.out.calibrants.empty());
  EXPECT_FALSE(r.out.reference);
  EXPECT_TRUE(r.out.metaData.empty());
  EXPECT_FALSE(r.out.mobility.has_value());
  // The file does not exist, yet no event is raised. With a reference list, a store that cannot be
  // opened gives "FileCannotOpen", as a later test shows.
  EXPECT_TRUE(r.callback.events.empty());
}

TEST(ReadTimsCalibrants, CalibrantPeaksAndMetadataPerFrame) {
  CalibrantStore const& store = sharedStore();
  auto const before = store.contents();
  ReaderSettings s;
  s.references = {store.calibrantMz()};
  Reader r{s};
  r.run(store.info());
  EXPECT_EQ(store.contents(), before);  // nothing written into the acquisition

  std::vector<double> const times = store.times();
  // Row i of the table, record i of the metadata and time i of the store all describe the same
  // frame; the loop below relies on that.
  ASSERT_EQ(r.out.calibrants.size(), times.size());
  ASSERT_EQ(r.out.metaData.size(), times.size());
  ASSERT_TRUE(r.out.reference);
  EXPECT_FALSE(r.out.mobility.has_value());
  EXPECT_TRUE(r.callback.events.empty());
  for (std::size_t i = 0; i < times.size(); ++i) {
    SCOPED_TRACE(i);
    auto const& meta = r.out.metaData[i];
    EXPECT_EQ(meta.readIndex, i);
    // Frame ids count from 1, the read index from 0.
    EXPECT_EQ(meta.scanId, i + 1);
    // Times are stored as float, so the store's double has to be narrowed before an exact
    // comparison.
    EXPECT_EQ(meta.rt, static_cast<float>(times[i]));
    EXPECT_EQ(r.out.calibrants.getColumn<RT>()[i], meta.rt);
    // These two columns stay 0 in every row; the frame's identity is found in the metadata record
    // only.
    EXPECT_EQ(r.out.calibrants.getColumn<IndexRT>()[i], 0u);
    EXPECT_EQ(r.out.calibrants.getColumn<SpectrumId>()[i], 0u);
    ASSERT_TRUE(meta.mzTrafo);
    ASSERT_TRUE(meta.mobTrafo);
    // The table holds a private copy of the frame's transformation, the record the reader's own.
    auto const& copy = r.out.calibrants.getColumn<Trafo>()[i];
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), meta.mzTrafo.get());
    // The copy is another object but must convert alike, sampled here at one index.
    EXPECT_EQ(copy->DIndexToMass(100000.0), meta.mzTrafo->DIndexToMass(100000.0));

    auto const& peaks = r.out.calibrants.getColumn<Peaklist>()[i];
    // The calibration segment comes first in the acquisition. Later frames still get a row, with
    // an empty peak list, so the rows stay aligned with the metadata.
    bool const calibrationFrame = i < store.options.calibrationFrames;
    if (!calibrationFrame) {
      EXPECT_TRUE(peaks.empty());
      continue;
    }
    // Every calibrant is found where the store's own calibration puts it, 20 ppm above its true
    // m/z.
    auto const& mz = peaks.getColumn<MZ>();
    // Equal counts mean that no calibrant is missing and no other peak got in.
    EXPECT_EQ(mz.size(), store.result.truth.calibrants.size());
    for (auto const& c : store.result.truth.calibrants) {
      // Takes the peak nearest to the stored m/z, so the check does not depend on the order of the
      // calibrants.
      auto const best = std::min_element(mz.begin(), mz.end(), [&](double a, double b) {
        return std::abs(a - c.storedMz) < std::abs(b - c.storedMz);
      });
      // `min_element` returns the end only for an empty column; stopping here avoids reading
      // through it.
      ASSERT_NE(best, mz.end());
      // The error is in ppm. A peak at the true m/z would be about 20 ppm off and fail the limit
      // of 3, so this also shows that the reader leaves the store's calibration error in place.
      EXPECT_NEAR((*best - c.storedMz) / c.storedMz * 1e6, 0.0, 3.0) << c.name;
    }
  }
}

TEST(ReadTimsCalibrants, LockMassAndOneFrameWindow) {
  CalibrantStore const& store = sharedStore();
  std::vector<double> const times = store.times();
  double const lock = store.result.truth.calibrants[1].mz;
  struct Case {
    char const* name;
    double lockMass;
    double rtMin;
    double rtMax;
    std::size_t rows;
    bool peaks;
    bool warn;
  };
  // A lock mass of 0.0 is not the same as none: the reader still runs and gives a row for every
  // frame, but without peaks and with a warning. The last window reaches 0.01 s beyond the first
  // two frames and so holds exactly those.
  Case const cases[] = {
      {"lock mass alone", lock, 0.0, 1e11, times.size(), true, false},
      {"lock mass 0.0", 0.0, 0.0, 1e11, times.size(), false, true},
      {"two frames are enough", lock, times[0] - 0.01, times[1] + 0.01, 2, true, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderSettings s;
    s.lock = true;
    s.lockMass = c.lockMass;
    s.rtMin = c.rtMin;
    s.rtMax = c.rtMax;
    Reader r{s};
    std::string const log = capturedLog([&] { r.run(store.info()); });
    ASSERT_EQ(r.out.calibrants.size(), c.rows);
    auto const& first = r.out.calibrants.getColumn<Peaklist>()[0];
    EXPECT_EQ(first.size(), c.peaks ? 1u : 0u);
    if (c.peaks && !first.empty()) {
      // The peak lies 20 ppm above the true lock mass, give or take 3 ppm: for a mass of 600 that
      // is 600.012 within 0.0018.
      EXPECT_NEAR(first.getColumn<MZ>()[0], lock * (1 + 20e-6), lock * 3e-6);
    }
    // Compared with the flag in both directions, so a warning in the other cases fails too.
    EXPECT_EQ(log.find("Lock mass is enabled but is 0.0! Not extracting lock mass.") != std::string::npos, c.warn);
  }
  // A window of one frame, and a frame exactly on a bound is not read.
  ReaderSettings one;
  one.references = {store.calibrantMz()};
  one.rtMin = times[0];
  // The bounds are the times of the first and third frames. Both are excluded, which leaves only
  // the second, one fewer than the reader needs.
  one.rtMax = times[2];
  Reader r{one};
  // The event ends the call although this reader has a callback, unlike a store that cannot be
  // opened.
  std::string const log = capturedLog([&] { EXPECT_EQ(thrownEvent([&] { r.run(store.info()); }).first, "FrameDataMissing"); });
  EXPECT_NE(log.find("TDF must contain at least two frames with MsMsType = 0, in rtInterval ["), std::string::npos);
}

TEST(ReadTimsCalibrants, ProgressEveryHundredFrames) {
  tdfsynth::Options o = calibrantOptions(250, 6);
  o.scans = 20;
  o.features = 0;
  CalibrantStore const store(o);
  ReaderSettings s;
  s.references = {{store.calibrantMz()[0], store.calibrantMz()[1]}};
  Reader r{s};
  r.run(store.info());
  EXPECT_EQ(r.out.calibrants.size(), 250u);
  // Reports come at frames 0, 100 and 200 of 250: 100/250 is 0.4 and 200/250 is 0.8. There is no
  // closing report of 1.0.
  EXPECT_EQ(r.callback.progress, (std::vector<double>{0.0, 0.4, 0.8}));
}

TEST(ReadTimsCalibrants, StoreThatCannotBeOpened) {
  ReaderSettings s;
  s.references = {{322.0, 622.0}};
  MsInputInfo info;
  qarn::test_support::TempDir empty("no-store");
  info.fileName = empty.file("run.d/analysis.tdf");
  // Events and log lines name the acquisition directory, not the file inside it that was passed
  // in.
  std::string const directory = empty.file("run.d");
  // With a callback the event is reported and the call ends with empty outputs.
  Reader withCallback{s};
  std::string const log = capturedLog([&] { withCallback.run(info); });
  EXPECT_EQ(withCallback.callback.events,
            (std::vector<std::pair<std::string, std::string>>{{"FileCannotOpen", directory}}));
  EXPECT_TRUE(withCallback.out.calibrants.empty());
  EXPECT_NE(log.find("Could not open analysis '" + directory + "' in TdfReader: "), std::string::npos);
  // Without one nothing would signal it: the event ends the call.
  Reader without{s, false};
  // The same event and text as above, now thrown instead of reported.
  EXPECT_EQ(thrownEvent([&] { without.run(info); }), std::make_pair(std::string("FileCannotOpen"), directory));
}

// The event names the damaged file, the binary one here, and the frame.
TEST(ReadTimsCalibrants, CorruptFrameIsDataCorruptNamingTheFile) {
  tdfsynth::Options o = calibrantOptions(12, 6);
  o.damage.inconsistentBlockSize = true;
  CalibrantStore const store(o);
  ReaderSettings s;
  s.references = {store.calibrantMz()};
  Reader r{s};
  // Declared outside because the capture returns the log, so the event has to leave the lambda by
  // another way.
  std::pair<std::string, std::string> event;
  std::string const log = capturedLog([&] { event = thrownEvent([&] { r.run(store.info()); }); });
  // Name and frame come from the store's own record of the planted damage; `at(0)` throws if
  // nothing was damaged.
  std::string const damaged = (std::filesystem::path(store.result.dDirectory) / "analysis.tdf_bin").string() +
                              ", frame " + std::to_string(store.result.truth.damage.at(0).frame);
  EXPECT_EQ(event, std::make_pair(std::string("DataCorrupt"), damaged));
  EXPECT_NE(log.find("CorruptDataError in pelta::TimsCalibrantExtraction for " + store.file() + ": "), std::string::npos);
  EXPECT_NE(log.find(" (" + damaged + ")"), std::string::npos) << "the ERROR line names the damaged file and frame";
  EXPECT_FALSE(r.out.calibrants.empty());  // the rows read before the damaged frame stay
  // Table and metadata still have equal length after the early end, so the rows that remain can be
  // paired with their records.
  EXPECT_EQ(r.out.calibrants.size(), r.out.metaData.size());
}

}  // namespace
}  // namespace qarn::mavo_calibration::reader_test
