// The description of older-format acquisitions written by qdx-synth: counts, polarity,
// instrument and peak-width model, segments, sample name, the calibration state, and the
// failures that are reported while the record is still produced.

#include "input_fixtures.hpp"
#include "qdx_fixtures.hpp"

#include <ioutils/read_qdx_segment_information.hpp>

#include <calibration-writer/calibration_writer_sqlite.hpp>
#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>

#include <datastructures/ftms_variables.hpp>
#include <datastructures/peak_width_estimator.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <qdxsynth/synthesizer.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace ioutils_test;
using qarn::io::calibration::CalibrationStateMode;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;

constexpr char const* kLogger = "qarn.io.mavo.InputInfoSource";

/// A generated older-format acquisition "run.d" in a fresh temporary folder.
struct Acquisition : ioutils_test::QdxAcquisition {
  using QdxAcquisition::QdxAcquisition;
  std::string file() const { return mainFile(); }
  std::string cacheFile() const { return directory() + "/analysis.sqlite"; }

  /// Runs SQL on the cache an earlier opening built (the files keep their sizes, so the next
  /// opening reuses the edited cache).
  void editCache(std::string const& sql) const {
    ASSERT_TRUE(fs::exists(cacheFile())) << "no cache built yet";
    CppSQLite3DB db;
    db.open(cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
    db.execDML(sql);
  }

  /// The planned spectra of a scan mode and MS level.
  std::uint64_t planned(std::uint8_t scanMode, std::uint8_t msLevel) const {
    qdxsynth::Synthesizer const synth(options);
    std::uint64_t n = 0;
    for (std::uint32_t id = 1; id <= synth.spectrumCount(); ++id) {
      qdxsynth::SpectrumDescription const s = synth.spectrum(id);
      n += s.scanMode == scanMode && s.msLevel == msLevel ? 1 : 0;
    }
    return n;
  }

  /// The planned segments: number, least and greatest retention time, calibration mark.
  std::vector<MsInputInfo::SegmentInfo> plannedSegments() const {
    qdxsynth::Synthesizer const synth(options);
    std::map<std::uint32_t, MsInputInfo::SegmentInfo> segments;
    for (std::uint32_t id = 1; id <= synth.spectrumCount(); ++id) {
      qdxsynth::SpectrumDescription const s = synth.spectrum(id);
      auto [it, fresh] = segments.try_emplace(s.segment);
      MsInputInfo::SegmentInfo& segment = it->second;
      if (fresh) {
        segment.id = static_cast<std::int32_t>(s.segment);
        segment.rtBegin = segment.rtEnd = s.rt;
      }
      segment.rtBegin = std::min(segment.rtBegin, s.rt);
      segment.rtEnd = std::max(segment.rtEnd, s.rt);
      segment.isCalibrationSegment = s.calibration;
    }
    std::vector<MsInputInfo::SegmentInfo> out;
    for (auto const& entry : segments) out.push_back(entry.second);
    return out;
  }
};

/// Produces once, expecting the record; returns the log.
std::string produceOk(Source& source, MsInputInfo& info) {
  bool produced = false;
  std::string const log = capturedLog([&] { produced = source.produce(info); });
  EXPECT_TRUE(produced);
  return log;
}

TEST(InputInfoSourceQdx, AnAcquisitionWithACalibrationSegmentIsDescribedCompletely) {
  qdxsynth::Options o = smallQdxOptions();
  o.calibrants = qdxsynth::CalibrantMode::Segment;
  o.calibrationSpectra = 4;
  o.segments = 2;
  o.instrumentRevision = 2;
  Acquisition a(o);
  Source source(a.file(), "qdx");
  MsInputInfo info;
  std::string const log = produceOk(source, info);

  EXPECT_EQ(info.fileName, a.file());
  EXPECT_EQ(info.analysisName, "run.d");
  EXPECT_EQ(info.dataFormat, qarn::io::DataFormat::qdx);
  EXPECT_EQ(info.sampleName, a.result.truth.infoValue("sample-name"));
  EXPECT_EQ(info.polarity, "positive");
  EXPECT_FALSE(info.alreadyDenoised);
  EXPECT_EQ(info.instrumentFamily, 9);
  EXPECT_EQ(info.instrumentType, "oTOF");
  auto const width = qarn::algorithm::makePeakWidthEstimator(static_cast<QARN::InstrumentFamily>(9), 2);
  EXPECT_EQ(info.peakWidthEstimator.behavior, width.behavior);
  EXPECT_EQ(info.peakWidthEstimator.parameter, width.parameter);
  ASSERT_GT(a.planned(2, 1), 0u);
  EXPECT_EQ(info.numberMsSpectra, a.planned(0, 0));
  EXPECT_EQ(info.numberMsmsSpectra, a.planned(2, 1));
  EXPECT_EQ(info.msmsType, 2);
  EXPECT_EQ(info.numberPrecursors, 0u) << "the older format never counts precursors";
  EXPECT_FALSE(info.calibrationStateSelector);

  std::vector<MsInputInfo::SegmentInfo> const segments = a.plannedSegments();
  ASSERT_EQ(segments.size(), 3u) << "premise: a calibration segment and two of the main part";
  EXPECT_TRUE(segments[0].isCalibrationSegment);
  EXPECT_EQ(info.segments, segments);

  EXPECT_TRUE(source.callback.events.empty());
  EXPECT_EQ(linesOf(log, "ERROR", kLogger), "");
  EXPECT_NE(linesOf(log, "DEBUG", kLogger).find("Detected instrument type 'oTOF'\n"), std::string::npos);

  MsInputInfo again;
  EXPECT_FALSE(source.produce(again));
  EXPECT_TRUE(again.fileName.empty()) << "a second call leaves the record alone";
}

TEST(InputInfoSourceQdx, WithoutMsmsSpectraOrCalibrationSegment) {
  qdxsynth::Options o = smallQdxOptions();
  o.msmsPerCycle = 0;
  Acquisition a(o);
  Source source(a.file(), "qdx");
  MsInputInfo info;
  produceOk(source, info);
  EXPECT_EQ(info.msmsType, 0);
  EXPECT_EQ(info.numberMsmsSpectra, 0u);
  EXPECT_EQ(info.numberMsSpectra, a.planned(0, 0));
  ASSERT_EQ(info.segments.size(), 1u);
  EXPECT_FALSE(info.segments[0].isCalibrationSegment);
  EXPECT_EQ(info.segments, a.plannedSegments());
}

TEST(InputInfoSourceQdx, PolarityAndAVaryingOneReportedWhileTheRecordIsProduced) {
  struct Case {
    qdxsynth::Polarity polarity;
    char const* expected;
    bool reported;
  };
  for (Case const& c : {Case{qdxsynth::Polarity::Negative, "negative", false}, Case{qdxsynth::Polarity::Mixed, "", true}}) {
    SCOPED_TRACE(qdxsynth::toString(c.polarity));
    qdxsynth::Options o = smallQdxOptions();
    o.polarity = c.polarity;
    Acquisition a(o);
    Source source(a.file(), "qdx");
    MsInputInfo info;
    std::string const log = produceOk(source, info);
    EXPECT_EQ(info.polarity, c.expected);
    EXPECT_EQ(info.numberMsSpectra, a.planned(0, 0)) << "the description goes on";
    if (c.reported) {
      EXPECT_EQ(source.callback.events, (std::vector<std::pair<std::string, std::string>>{{"UnsuitableData:Polarity", a.file()}}));
      EXPECT_EQ(linesOf(log, "ERROR", kLogger), "Non-constant polarity.\n");
    } else {
      EXPECT_TRUE(source.callback.events.empty());
      EXPECT_NE(linesOf(log, "DEBUG", kLogger).find("Negative polarity ('" + a.file() + "')\n"), std::string::npos);
    }
  }
}

TEST(InputInfoSourceQdx, ANonStandardPolarityIsReportedAndLeavesThePolarityEmpty) {
  Acquisition a;
  {
    Source first(a.file(), "qdx");
    MsInputInfo info;
    produceOk(first, info);
  }
  a.editCache("UPDATE AcquisitionKeys SET Polarity = 5");
  Source source(a.file(), "qdx");
  MsInputInfo info;
  std::string const log = produceOk(source, info);
  EXPECT_EQ(info.polarity, "");
  EXPECT_EQ(source.callback.events, (std::vector<std::pair<std::string, std::string>>{{"UnsuitableData:Polarity", a.file()}}));
  EXPECT_EQ(linesOf(log, "ERROR", kLogger), "Non-standard polarity: 5\n");
  EXPECT_EQ(info.instrumentType, "oTOF") << "the description goes on";
}

TEST(InputInfoSourceQdx, FourierTransformFamiliesGetTheirWidthModelFromTheirVariables) {
  qarn::algorithm::FtmsVariables planted;  // what qdx-synth writes for FTMS spectra
  planted.detectionMethod = 1;
  planted.lowerMass = 100.0;
  planted.dataAcquisitionSize = 1048576;
  planted.ampStatus = 0;
  double const constant = qarn::algorithm::PeakWidthEstimator::calculateFTMSconstant(planted);
  for (int family : {512, 513}) {
    SCOPED_TRACE(family);
    qdxsynth::Options o = smallQdxOptions();
    o.instrumentFamily = static_cast<std::uint16_t>(family);
    Acquisition a(o);
    Source source(a.file(), "qdx");
    MsInputInfo info;
    std::string const log = produceOk(source, info);
    EXPECT_EQ(info.instrumentFamily, family);
    EXPECT_EQ(info.instrumentType, "FTMS");
    EXPECT_EQ(info.peakWidthEstimator.behavior, qarn::algorithm::PeakWidthBehavior::ftmw);
    EXPECT_DOUBLE_EQ(info.peakWidthEstimator.parameter, constant);
    EXPECT_EQ(linesOf(log, "WARN ", kLogger), "");
  }
}

TEST(InputInfoSourceQdx, WithoutTheMandatoryFtmsVariablesTheDefaultModelStaysWithAWarning) {
  struct Case {
    char const* name;
    std::string edit;
  };
  std::string const deleteVariable =
      "DELETE FROM PerSpectrumVariables WHERE Variable = (SELECT Variable FROM SupportedVariables WHERE PermanentName = ";
  for (Case const& c : {Case{"no MW_low", deleteVariable + "'MW_low')"}, Case{"no TD", deleteVariable + "'TD')"},
                        Case{"zero MW_low", "UPDATE PerSpectrumVariables SET Value = 0.0 WHERE Variable = (SELECT Variable "
                                            "FROM SupportedVariables WHERE PermanentName = 'MW_low')"}}) {
    SCOPED_TRACE(c.name);
    qdxsynth::Options o = smallQdxOptions();
    o.instrumentFamily = 512;
    Acquisition a(o);
    {
      Source first(a.file(), "qdx");  // builds the cache with the variables this node asks for
      MsInputInfo info;
      produceOk(first, info);
    }
    a.editCache(c.edit);
    Source source(a.file(), "qdx");
    MsInputInfo info;
    std::string const log = produceOk(source, info);
    EXPECT_EQ(info.instrumentType, "FTMS");
    EXPECT_EQ(info.peakWidthEstimator.behavior, qarn::algorithm::PeakWidthBehavior::constantResolution);
    EXPECT_EQ(info.peakWidthEstimator.parameter, 50000.0);
    EXPECT_EQ(linesOf(log, "WARN ", kLogger),
              "FTMS peak widths cannot be estimated because mandatory variables were not found. Using default TOF "
              "estimation. This may be OK if the qdx file contains measured peak widths.\n");
    EXPECT_TRUE(source.callback.events.empty());
  }
}

// Every failure of the facade and the missing MS1 spectra are reported as their event with the
// main file, the failure's own text (naming the failing file) logged at ERROR; the record is
// produced all the same, as far as it was filled.
TEST(InputInfoSourceQdx, FailuresAreReportedAndTheRecordIsStillProduced) {
  struct Case {
    char const* name;
    std::function<void(qdxsynth::Options&)> adjust;
    std::function<void(Acquisition const&)> damage;  // before the opening
    bool openedBefore;                                // damaged after a first, successful opening
    char const* event;
    char const* namedFile;  // the file the ERROR line names
  };
  std::vector<Case> const cases = {
      {"index file missing", nullptr, [](Acquisition const& a) { fs::remove(a.directory() + "/analysis.qdx_idx"); }, false,
       "FileDoesntExist", "analysis.qdx_idx"},
      {"extra file missing", nullptr, [](Acquisition const& a) { fs::remove(a.directory() + "/analysis.qdx_xtr"); }, false,
       "FileDoesntExist", "analysis.qdx_xtr"},
      {"index file truncated", [](qdxsynth::Options& o) { o.damage.truncatedIndex = true; }, nullptr, false, "DataCorrupt",
       "analysis.qdx_idx"},
      {"extra file truncated", [](qdxsynth::Options& o) { o.damage.truncatedExtra = true; }, nullptr, false, "DataCorrupt",
       "analysis.qdx_xtr"},
      {"no MS1 spectra", nullptr,
       [](Acquisition const& a) { a.editCache("UPDATE AcquisitionKeys SET ScanMode = 7 WHERE MsLevel = 0"); }, true,
       "DataCorrupt", "analysis.qdx"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    qdxsynth::Options o = smallQdxOptions();
    if (c.adjust) c.adjust(o);
    Acquisition a(o);
    if (c.openedBefore) {
      Source first(a.file(), "qdx");
      MsInputInfo info;
      produceOk(first, info);
      ASSERT_TRUE(first.callback.events.empty());
    }
    if (c.damage) c.damage(a);
    Source source(a.file(), "qdx");
    MsInputInfo info;
    std::string const log = produceOk(source, info);
    EXPECT_EQ(source.callback.events, (std::vector<std::pair<std::string, std::string>>{{c.event, a.file()}}));
    std::string const errors = linesOf(log, "ERROR", kLogger);
    EXPECT_NE(errors.find(c.namedFile), std::string::npos) << errors;
    EXPECT_EQ(info.fileName, a.file());
    EXPECT_EQ(info.numberMsSpectra, 0u);
    MsInputInfo again;
    EXPECT_FALSE(source.produce(again)) << "produced once, failure or not";
  }
}

TEST(InputInfoSourceQdx, NoMs1SpectraNamesTheFileAndWithoutACallbackAFailureIsThrown) {
  Acquisition a;
  {
    Source first(a.file(), "qdx");
    MsInputInfo info;
    produceOk(first, info);
  }
  a.editCache("UPDATE AcquisitionKeys SET ScanMode = 7 WHERE MsLevel = 0");
  Source source(a.file(), "qdx");
  MsInputInfo info;
  std::string const log = produceOk(source, info);
  EXPECT_EQ(linesOf(log, "ERROR", kLogger), "No MS1 spectra in qdx file '" + a.file() + "'\n");
  EXPECT_EQ(info.numberMsmsSpectra, a.planned(2, 1)) << "counted before the MS1 spectra";

  InputInfoSource body;
  body.setParameters(parametersFor(a.file(), "qdx"));
  qarn::mavo::DummyMetaData metadata;
  MsInputInfo lost;
  EXPECT_EQ(thrownEvent([&] { body.produce(lost, metadata); }), std::make_pair(std::string("DataCorrupt"), a.file()));
}

std::string writeState(std::string const& directory, std::uint32_t spectra) {
  using namespace qarn::calibration;
  Transformation::CalibrationTransformatorTOFLinear const tof(createCalibrationConstantsFunctionalTOF1(100.0, 31000.0, 0.0),
                                                              createCalibrationConstantsPhysicalTOF(2000.0, 0.25));
  qarn::io::calibration::CalibrationWriterSqlite writer(directory, "test");
  writer.setEssentialCalibrationInformation(false, {});
  writer.addReferenceTransformator(false, tof);
  for (std::uint32_t id = 1; id <= spectra; ++id) writer.addFrameTransformator(id, tof, false);
  writer.commitTransaction();
  return writer.getCalibrationStateId();
}

// A first or last state becomes the key of the state the facade opened, so later readers open
// the same one; without any state the request stays as it was (WARN line).
TEST(InputInfoSourceQdx, TheCalibrationStateRequestBecomesTheOpenedState) {
  Acquisition a;
  {
    Source source(a.file(), "qdx", "last");
    MsInputInfo info;
    std::string const log = produceOk(source, info);
    ASSERT_TRUE(info.calibrationStateSelector);
    EXPECT_EQ(info.calibrationStateSelector->getRequestedCalibrationStateInformation().mode, CalibrationStateMode::last);
    EXPECT_NE(linesOf(log, "WARN ", kLogger).find("first/last calibration state selected, unknown uuid."), std::string::npos);
  }
  std::string const key = writeState(a.directory(), qdxsynth::Synthesizer(a.options).spectrumCount());
  for (char const* state : {"first", "last"}) {
    SCOPED_TRACE(state);
    Source source(a.file(), "qdx", state);
    MsInputInfo info;
    produceOk(source, info);
    ASSERT_TRUE(info.calibrationStateSelector);
    auto const requested = info.calibrationStateSelector->getRequestedCalibrationStateInformation();
    EXPECT_EQ(requested.mode, CalibrationStateMode::uuid);
    EXPECT_EQ(requested.uuid, key);
    EXPECT_TRUE(source.callback.events.empty());
  }
}

TEST(ReadQdxSegmentInformation, NoMarkVariableMeansNoSegments) {
  Acquisition a;
  {
    Source first(a.file(), "qdx");
    MsInputInfo info;
    produceOk(first, info);
    ASSERT_EQ(info.segments.size(), 1u);
  }
  CppSQLite3DB db;
  db.open(a.cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
  db.execDML("DELETE FROM SupportedVariables WHERE PermanentName = 'Calibration_MarkSegment'");
  EXPECT_TRUE(qarn::io::mavo::readQdxSegmentInformation(db).empty());
}

}  // namespace
