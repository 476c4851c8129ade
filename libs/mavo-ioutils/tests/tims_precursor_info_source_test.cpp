// The ion-mobility precursor source over generated frame stores: QUELF precursors, the automatic
// MS/MS fallback, stores without either, the retention-time window and the events.

#include "input_fixtures.hpp"

#include <mavo-tims-readers/tims_precursor_info_source.hpp>
#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <mavo/nodes/internal/body_traits.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ioutils_test;
using qarn::algorithm::PrecursorInfo;
using qarn::io::mavo::TimsPrecursorInfoSource;
using qarn::test_support::capturedLog;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;

constexpr char const* kLogger = "qarn.io.mavo.TimsPrecursorInfoSource";

static_assert(qarn::mavo::detail::HasCallbackMember<TimsPrecursorInfoSource>, "the node hands its callback to the body");

/// Records the declarations of a body.
class DeclarationRecorder : public qarn::mavo::IParameterSet {
public:
  struct Declaration {
    std::string key;
    std::string description;
    boost::any value;
    bool required;
    bool constrained;
  };
  using IParameterSet::addParameter;
  void addParameter(std::string const& name, std::string const& description, boost::any defaultValue, bool required,
                    std::shared_ptr<qarn::mavo::IConstraint const> constraint) override {
    declarations.push_back({name, description, std::move(defaultValue), required, constraint != nullptr});
  }
  boost::any const& getParameterValueAny(std::string const&) override { return none; }
  boost::any const& getParameterValueAny(std::string const&) const override { return none; }
  std::string toString() const override { return {}; }

  std::vector<Declaration> declarations;
  boost::any none;
};

qarn::mavo::ParameterSet windowParameters(double minimum, double maximum) {
  qarn::mavo::ParameterSet p("PrecursorInfoSource");
  TimsPrecursorInfoSource::getParameterDefinition(p);
  p.setParameterValue("rtMinInSeconds", minimum);
  p.setParameterValue("rtMaxInSeconds", maximum);
  return p;
}

/// The description the input source gives of `store`.
MsInputInfo describe(Store const& store) {
  Source source(store.file());
  MsInputInfo info;
  EXPECT_TRUE(source.produce(info));
  return info;
}

/// A configured body with a recording callback; `run` returns the log of one process call.
struct Body {
  TimsPrecursorInfoSource body;
  ReaderCallback callback;

  explicit Body(double minimum = 0.0, double maximum = 1e11) {
    body.setParameters(windowParameters(minimum, maximum));
    body.callback = &callback;
  }
  std::string run(MsInputInfo const& info, std::vector<PrecursorInfo>& out) {
    return capturedLog([&] { body.process(info, out); });
  }
};

std::string folderOf(Store const& store) { return store.d().string(); }

/// The records the sequential reader serves for `msmsType` in the window, for comparison.
std::vector<PrecursorInfo> readerRecords(Store const& store, int msmsType, double minimum, double maximum) {
  qarn::io::tims::RtWindowRow w;
  w.get<qarn::algorithm::tags::RT>() = qarn::algorithm::ClosedInterval<double>(minimum, maximum);
  qarn::io::tims::SequentialFrameReaderTDF r(store.d(), std::nullopt, msmsType, w);
  std::vector<PrecursorInfo> records;
  for (; !r.eof(); r.next()) records.push_back(r.getMsmsInfo());
  return records;
}

std::vector<unsigned long> sortedFrames(PrecursorInfo const& p) {
  std::vector<unsigned long> ids = p.quelfInfo->msmsFrameIds;
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(TimsPrecursorInfoSourceDefinition, ParametersAndEvents) {
  DeclarationRecorder p;
  TimsPrecursorInfoSource::getParameterDefinition(p);
  ASSERT_EQ(p.declarations.size(), 2u);
  EXPECT_EQ(p.declarations[0].key, "rtMinInSeconds");
  EXPECT_EQ(p.declarations[0].description, "Lower RT value for read range");
  EXPECT_EQ(boost::any_cast<double>(p.declarations[0].value), 0.0);
  EXPECT_EQ(p.declarations[1].key, "rtMaxInSeconds");
  EXPECT_EQ(p.declarations[1].description, "Upper RT value for read range");
  EXPECT_EQ(boost::any_cast<double>(p.declarations[1].value), 1e11);
  for (auto const& d : p.declarations) {
    EXPECT_FALSE(d.required) << d.key;
    EXPECT_TRUE(d.constrained) << d.key;  // any finite time
  }

  std::set<std::string> events;
  TimsPrecursorInfoSource::getEventList(events);
  EXPECT_EQ(events, (std::set<std::string>{"DataCorrupt", "FileCannotOpen", "ReaderException", "InvalidParameters"}));

  TimsPrecursorInfoSource fresh;
  EXPECT_EQ(fresh.rtMinInSeconds(), 0.0);
  EXPECT_EQ(fresh.rtMaxInSeconds(), 1e11);
  EXPECT_EQ(fresh.callback, nullptr);
}

TEST(TimsPrecursorInfoSourceDefinition, WindowMustBeNonEmpty) {
  struct Case {
    double minimum;
    double maximum;
    char const* message;  // nullptr: accepted
  };
  Case const cases[] = {
      {99.5, 100.0, nullptr},
      {-5.0, 0.0, nullptr},
      {100.0, 100.0, "rtMinInSeconds must be smaller than rtMaxInSeconds. rtMinInSeconds = 100.000000, rtMaxInSeconds = 100.000000"},
      {250.25, 10.5, "rtMinInSeconds must be smaller than rtMaxInSeconds. rtMinInSeconds = 250.250000, rtMaxInSeconds = 10.500000"},
  };
  for (Case const& c : cases) {
    TimsPrecursorInfoSource body;
    body.setParameters(windowParameters(1.0, 2.0));
    auto const [name, text] = thrownEvent([&] { body.setParameters(windowParameters(c.minimum, c.maximum)); });
    if (c.message == nullptr) {
      EXPECT_EQ(name, "") << c.minimum << " " << c.maximum;
      EXPECT_EQ(body.rtMinInSeconds(), c.minimum);
      EXPECT_EQ(body.rtMaxInSeconds(), c.maximum);
    } else {
      EXPECT_EQ(name, "InvalidParameters");
      EXPECT_EQ(text, c.message);
      EXPECT_EQ(body.rtMinInSeconds(), 1.0) << "the earlier window stays";
      EXPECT_EQ(body.rtMaxInSeconds(), 2.0);
    }
  }
}

TEST(TimsPrecursorInfoSource, QuelfPrecursorsAppendedAfterEarlierRecords) {
  for (auto const table : {tdfsynth::ScanRangeTable::QuelfFrameMsMsInfo, tdfsynth::ScanRangeTable::Precursors}) {
    for (char const* polarity : {"+", "-"}) {
      tdfsynth::Options o = smallOptions();
      o.scanRangeTable = table;
      o.polarity = polarity;
      o.precursorRepeats = 2;
      Store store(o);
      MsInputInfo const info = describe(store);
      ASSERT_EQ(info.msmsType, 8);

      Body b;
      std::vector<PrecursorInfo> out(1);
      out[0].number = 4242;
      std::string const log = b.run(info, out);
      EXPECT_TRUE(b.callback.events.empty());

      auto const& truth = store.result.truth.precursors;
      ASSERT_GT(truth.size(), 1u);
      ASSERT_EQ(out.size(), truth.size() + 1);
      EXPECT_EQ(out[0].number, 4242u) << "records already in the vector stay in front";
      int const sign = std::string(polarity) == "+" ? 1 : -1;
      for (std::size_t k = 0; k < truth.size(); ++k) {
        PrecursorInfo const& p = out[k + 1];
        SCOPED_TRACE("precursor " + std::to_string(truth[k].id));
        EXPECT_EQ(p.number, truth[k].id) << "the reader's order: by precursor id";
        EXPECT_EQ(p.charge, sign * truth[k].charge);
        EXPECT_NEAR(p.isolationMz, truth[k].storedIsolationMz, 1e-9 * truth[k].storedIsolationMz);
        EXPECT_NEAR(p.isolationWindowUpper - p.isolationWindowLower, truth[k].isolationWidth, 1e-9);
        ASSERT_TRUE(p.quelfInfo.has_value());
        EXPECT_EQ(p.quelfInfo->parentFrameId, truth[k].parentFrame);
        EXPECT_EQ(sortedFrames(p), std::vector<unsigned long>(truth[k].frames.begin(), truth[k].frames.end()));
        EXPECT_LT(p.quelfInfo->mobilityWindowLower, p.quelfInfo->mobilityWindowUpper);
      }

      std::string const folder = folderOf(store);
      EXPECT_EQ(linesOf(log, "INFO ", kLogger),
                "Trying to open " + folder + " with TdfReader to read Msms info.\n"
                "Calibration state selector is empty, using instrument calibration from tdf.\n");
      std::string const debug = linesOf(log, "DEBUG", kLogger);
      EXPECT_EQ(countOf(debug, "Will read " + std::to_string(truth.size()) + " precursors out of " +
                                   std::to_string(store.framesOfType(8)) + " frames from " + folder +
                                   " within RT range [0,1e+11]."),
                1u)
          << debug;
      EXPECT_EQ(countOf(debug, "Extracted " + std::to_string(truth.size() + 1) + " precursors (PrecursorInfos) for 'run.d'"),
                1u)
          << debug;
      EXPECT_EQ(countOf(linesOf(log, "TRACE", kLogger), out[1].toString()), 1u);
    }
  }
}

TEST(TimsPrecursorInfoSource, WindowSelectsThePrecursorsOfItsFrames) {
  tdfsynth::Options o = smallOptions();
  o.precursorRepeats = 2;
  Store store(o);
  MsInputInfo const info = describe(store);
  // A window around the first QUELF frame: the precursors isolated in it, each with all its frames.
  auto const& first = store.result.truth.precursors.front();
  double const t = store.result.truth.frames.at(first.frames.front() - 1).time;
  Body b(t - 0.01, t + 0.01);
  std::vector<PrecursorInfo> out;
  std::string const log = b.run(info, out);

  std::vector<unsigned long> expected;
  for (auto const& q : store.result.truth.precursors) {
    if (std::find(q.frames.begin(), q.frames.end(), first.frames.front()) != q.frames.end()) expected.push_back(q.id);
  }
  ASSERT_FALSE(expected.empty());
  std::vector<unsigned long> got;
  for (auto const& p : out) got.push_back(p.number);
  EXPECT_EQ(got, expected);
  std::vector<PrecursorInfo> const direct = readerRecords(store, 8, t - 0.01, t + 0.01);
  ASSERT_EQ(direct.size(), out.size());
  for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k].toString(), direct[k].toString());

  std::ostringstream range;
  range << "within RT range [" << t - 0.01 << "," << t + 0.01 << "].";  // six significant digits
  EXPECT_EQ(countOf(linesOf(log, "DEBUG", kLogger), "precursors out of 1 frames from " + folderOf(store) + " " + range.str()),
            1u)
      << log;
}

TEST(TimsPrecursorInfoSource, QuelfFramesOutsideTheWindowFallBackToAutoMsmsAndFindNone) {
  Store store;
  MsInputInfo const info = describe(store);
  Body b(100.0, 200.0);
  std::vector<PrecursorInfo> out;
  std::string const log = b.run(info, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(b.callback.events.empty());
  std::string const folder = folderOf(store);
  EXPECT_EQ(linesOf(log, "INFO ", kLogger), "Trying to open " + folder + " with TdfReader to read Msms info.\n"
                                            "Calibration state selector is empty, using instrument calibration from tdf.\n" +
                                                folder + " does not have any QUELF (MsmsType = 8) frames.\n" + folder +
                                                " does not have any Auto-Msms (MsmsType = 1) frames.\n");
  EXPECT_EQ(countOf(log, "Extracted "), 0u);
}

TEST(TimsPrecursorInfoSource, Ms1OnlyStoreGivesNoRecords) {
  tdfsynth::Options o = smallOptions();
  o.msms = tdfsynth::MsMsMode::None;
  Store store(o);
  MsInputInfo const info = describe(store);
  Body b;
  std::vector<PrecursorInfo> out;
  std::string const log = b.run(info, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(countOf(linesOf(log, "INFO ", kLogger), "does not have any Auto-Msms (MsmsType = 1) frames."), 1u);
}

TEST(TimsPrecursorInfoSource, AutoMsmsPrecursorsWhenThereAreNoQuelfFrames) {
  tdfsynth::Options o = smallOptions();
  o.msms = tdfsynth::MsMsMode::Auto;
  Store store(o);
  // Every automatic MS/MS frame keeps its FrameMsMsInfo row (the generator leaves it out where
  // it picked no precursor).
  store.edit("DELETE FROM Frames WHERE MsMsType = 2 AND Id NOT IN (SELECT Frame FROM FrameMsMsInfo)");
  MsInputInfo const info = describe(store);
  ASSERT_EQ(info.msmsType, 2);

  Body b;
  std::vector<PrecursorInfo> out;
  std::string const log = b.run(info, out);
  std::vector<PrecursorInfo> const direct = readerRecords(store, 2, 0.0, 1e11);
  ASSERT_GT(direct.size(), 1u);
  ASSERT_EQ(out.size(), direct.size());
  EXPECT_EQ(out.size(), info.numberPrecursors);
  for (std::size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k].toString(), direct[k].toString());
    EXPECT_FALSE(out[k].quelfInfo.has_value());
    auto const truth = std::find_if(store.result.truth.precursors.begin(), store.result.truth.precursors.end(),
                                    [&](auto const& p) {
                                      return std::find(p.frames.begin(), p.frames.end(), out[k].number) != p.frames.end();
                                    });
    ASSERT_NE(truth, store.result.truth.precursors.end()) << "number is the MS/MS frame id";
    EXPECT_EQ(out[k].charge, truth->charge);
  }
  std::string const folder = folderOf(store);
  EXPECT_EQ(countOf(linesOf(log, "INFO ", kLogger), folder + " does not have any QUELF (MsmsType = 8) frames."), 1u);
  EXPECT_EQ(countOf(linesOf(log, "DEBUG", kLogger), "Will read " + std::to_string(direct.size()) +
                                                        " Auto-Msms precursors from " + folder +
                                                        " within RT range [0,1e+11]."),
            1u)
      << log;
  EXPECT_EQ(countOf(log, "Extracted " + std::to_string(out.size()) + " precursors (PrecursorInfos) for 'run.d'"), 1u);
}

TEST(TimsPrecursorInfoSource, OlderSchemaWithoutQuelfTablesFallsBackToAutoMsms) {
  tdfsynth::Options o = smallOptions();
  o.msms = tdfsynth::MsMsMode::Auto;
  o.damage.missingTable = "QuelfFrameMsMsInfo";
  Store store(o);
  store.edit("DELETE FROM Frames WHERE MsMsType = 2 AND Id NOT IN (SELECT Frame FROM FrameMsMsInfo)");
  store.edit("DROP TABLE Precursors");
  MsInputInfo const info = describe(store);
  ASSERT_EQ(info.msmsType, 2);

  Body b;
  std::vector<PrecursorInfo> out;
  std::string const log = b.run(info, out);
  EXPECT_TRUE(b.callback.events.empty()) << "the store opens: it has no QUELF frames to read";
  EXPECT_EQ(out.size(), info.numberPrecursors);
  EXPECT_GT(out.size(), 1u);
  EXPECT_EQ(countOf(linesOf(log, "INFO ", kLogger), "does not have any QUELF (MsmsType = 8) frames."), 1u);
}

TEST(TimsPrecursorInfoSource, StoreThatCannotBeOpenedIsReportedAndNothingIsRead) {
  Store store;
  MsInputInfo info = describe(store);
  info.calibrationStateSelector = qarn::io::calibration::CalibrationStateSelector::useByUUID("no-such-state");
  std::string const folder = folderOf(store);

  Body b;
  std::vector<PrecursorInfo> out(2);
  std::string log;
  EXPECT_EQ(thrownEvent([&] { log = b.run(info, out); }).first, "");
  EXPECT_EQ(out.size(), 2u);
  ASSERT_EQ(b.callback.events.size(), 1u);
  EXPECT_EQ(b.callback.events[0], std::make_pair(std::string("FileCannotOpen"), folder));
  EXPECT_EQ(countOf(linesOf(log, "INFO ", kLogger), "Using calibration from calibration state selector '" +
                                                        info.calibrationStateSelector->to_string() + "'\n"),
            1u);
  EXPECT_EQ(countOf(linesOf(log, "ERROR", kLogger), "Could not open analysis '" + folder + "' in TdfReader: "), 1u) << log;
  EXPECT_EQ(countOf(log, "Will read "), 0u);

  // A missing folder; without a callback the failure is thrown.
  info.calibrationStateSelector.reset();
  info.fileName = folder + "-missing/analysis.tdf";
  TimsPrecursorInfoSource alone;
  auto const [name, text] = thrownEvent([&] { alone.process(info, out); });
  EXPECT_EQ(name, "FileCannotOpen");
  EXPECT_EQ(text, folder + "-missing");
  EXPECT_EQ(out.size(), 2u);
}

TEST(TimsPrecursorInfoSource, CorruptDataAndReaderFailuresBecomeEvents) {
  {
    // QUELF records need the mobility calibration: corrupt data while opening.
    Store store;
    MsInputInfo const info = describe(store);
    store.edit("DELETE FROM TimsCalibration");
    Body b;
    std::vector<PrecursorInfo> out;
    auto const [name, text] = thrownEvent([&] { b.body.process(info, out); });
    EXPECT_EQ(name, "DataCorrupt");
    // The file and the parent frame whose mobility calibration is missing.
    EXPECT_EQ(text, store.file() + ", frame " + std::to_string(store.result.truth.precursors.at(0).parentFrame));
    EXPECT_TRUE(b.callback.events.empty());
    EXPECT_TRUE(out.empty());
  }
  {
    // The second precursor has no parent frame: the reader fails while advancing to it, and the
    // first record stays.
    tdfsynth::Options o = smallOptions();
    o.precursorsPerFrame = 1;
    Store store(o);
    MsInputInfo const info = describe(store);
    auto const& truth = store.result.truth.precursors;
    ASSERT_GT(truth.size(), 1u);
    store.edit("UPDATE Precursors SET Parent = NULL WHERE Id = " + std::to_string(truth[1].id));
    Body b;
    std::vector<PrecursorInfo> out;
    auto const [name, text] = thrownEvent([&] { b.body.process(info, out); });
    EXPECT_EQ(name, "ReaderException");
    EXPECT_EQ(text, store.file());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].number, truth[0].id);
  }
}

TEST(TimsPrecursorInfoSource, FailureLogLines) {
  // The ERROR lines of the two thrown events, captured around the throwing call.
  Store store;
  MsInputInfo const info = describe(store);
  tdfsynth::Options o = smallOptions();
  o.precursorsPerFrame = 1;
  Store second(o);
  MsInputInfo const secondInfo = describe(second);
  second.edit("UPDATE Precursors SET Parent = NULL WHERE Id = " +
              std::to_string(second.result.truth.precursors.at(1).id));
  store.edit("DELETE FROM TimsCalibration");

  std::string log = capturedLog([&] {
    Body b;
    std::vector<PrecursorInfo> out;
    EXPECT_EQ(thrownEvent([&] { b.body.process(info, out); }).first, "DataCorrupt");
    EXPECT_EQ(thrownEvent([&] { b.body.process(secondInfo, out); }).first, "ReaderException");
  });
  std::string const errors = linesOf(log, "ERROR", kLogger);
  EXPECT_EQ(countOf(errors, "CorruptDataError in qarn::io::mavo::TimsPrecursorInfoSource for " + store.file() + ": "), 1u)
      << errors;
  EXPECT_EQ(countOf(errors, "Exception while executing qarn::io::mavo::TimsPrecursorInfoSource for " + second.file() +
                                ": Unsupported analysis, NULL values for Precursor Parent are not supported"),
            1u)
      << errors;
  EXPECT_EQ(countOf(errors, "boost::diagnostic_information() = "), 1u) << errors;
}

}  // namespace

