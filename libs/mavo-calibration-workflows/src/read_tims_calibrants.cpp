/*
 * Reads the frames of a TIMS analysis one by one and extracts from them the peaks of the mass
 * calibrants, the transformations of every frame and, if enabled, the data for the mobility
 * calibration. setParameters checks the settings and has to run first; process then finds the
 * directory and hands over to readFrames. There each frame goes to the mass extraction, to the
 * optional mobility branch and into the metadata list, and the mobility calibration runs once all
 * frames are read. Failures leave as named processing events, some of them through the callback.
 */
#include <mavo-calibration-workflows/read_tims_calibrants.hpp>

#include "tims_mobility_calibrant_branch.hpp"

#include <lcms-calibration/tims_calibrant_extraction.hpp>
#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <calibration-core/interfaces/clone.hpp>
#include <datastructures/table_writer.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>
#include <parameters/bounds.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <qarn/logging/file_sinks.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/pointer_cast.hpp>

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace qarn::io::mavo {

namespace {

using qarn::algorithm::LCMSMap;
using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::ProcessingEvent;
using Extraction = qarn::algorithm::TimsCalibrantExtraction<qarn::algorithm::DataFrame<int, int>, LCMSMap>;

namespace ev {
// The names are part of the interface: getEventList publishes them, and event policies are set by
// name. A new event needs an entry in that list as well.
constexpr char const* fileDoesntExist = "FileDoesntExist";
constexpr char const* fileCannotOpen = "FileCannotOpen";
constexpr char const* dataCorrupt = "DataCorrupt";
constexpr char const* frameDataMissing = "FrameDataMissing";
constexpr char const* unsuitableData = "UnsuitableData";
constexpr char const* massRangeVaries = "MassAcquisitionRangeVaries";
constexpr char const* referenceCalibratorMissing = "ReferenceCalibratorMissing";
constexpr char const* notEnoughCalibrants = "NotEnoughCalibrants";
constexpr char const* readerException = "ReaderException";
constexpr char const* processFramesError = "ProcessFramesError";
constexpr char const* invalidParameters = "InvalidParameters";
constexpr char const* mobilityCalibrationError = "MobilityCalibrationError";
}  // namespace ev

constexpr std::int32_t kMs1 = 0;
/// Progress is reported for every frame whose running number is a multiple of this.
constexpr std::uint64_t kProgressStep = 100;

// Declared noreturn because setParameters relies on it: nothing after a failed check runs.
[[noreturn]] void invalid(std::string const& text) { QARN_THROW(ProcessingEvent(ev::invalidParameters, text)); }

// Used for error messages; snprintf cuts a text longer than 63 characters instead of running over
// the buffer. The default upper limit 1e11 gives "100000000000.000000".
std::string fixed6(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// The frame reader takes its retention-time limits as a table row, so the two bounds are wrapped
// in one.
tims::RtWindowRow windowRow(double lower, double upper) {
  tims::RtWindowRow row;
  row.get<qarn::algorithm::tags::RT>() = qarn::algorithm::ClosedInterval<double>(lower, upper);
  return row;
}

/// Configures `extraction` as the calibrant reader does for the m/z calibrants.
void configureExtraction(Extraction& extraction, ReadTimsCalibrantsSettings const& s, bool withLockMass) {
  qarn::mavo::ParameterSet p("CalibrantExtraction");
  // The definitions bring in the extractor's own defaults and have to be there before values are
  // set by name.
  Extraction::getParameterDefinition(p);
  p.setParameterValue("rawMassTolerance", s.rawMassTolerance);
  p.setParameterValue("rawMassToleranceUnit", s.rawMassToleranceUnit);
  p.setParameterValue("refMZ", s.referenceMassLists);
  // Without a lock mass the parameter keeps the extractor's default.
  if (withLockMass) p.setParameterValue("lockMZ", s.lockMass);
  p.setParameterValue("resolution", s.resolution);
  // Checked before the extractor sees the values, so an unacceptable setting ends in an exception
  // and not in a half-configured extraction.
  p.sanityCheck(qarn::mavo::ParameterSet::Policy::Throw);
  extraction.setParameters(p);
}

// Each value is followed by a comma, the last one included: {1, 2} gives "1,2,".
template <class T>
void appendList(std::ostringstream& out, std::vector<T> const& values) {
  for (T const& v : values) out << v << ",";
}

}  // namespace

ReadTimsCalibrants::ReadTimsCalibrants() : logger_(qarn::logging::Logger::getLogger("qarn.algorithm.ReadTimsCalibrants")) {}

// Each bound here concerns one parameter by itself. Rules that tie parameters together, such as
// equal list lengths or a lower limit below its upper one, are checked in setParameters.
void ReadTimsCalibrants::getParameterDefinition(qarn::mavo::IParameterSet& d) {
  namespace bounds = qarn::mavo::bounds;
  d.addParameter("rawMassTolerance", "m/z tolerance for matching uncalibrated peaks", 0.05, true,
                 bounds::real(0.0, bounds::kWidestMassTolerance));
  d.addParameter("rawMassToleranceUnit", "m/z tolerance unit", std::string("Da"), false);
  d.addParameter("referenceMassLists", "vector of vectors with m/z of reference peaks", std::vector<std::vector<double>>{},
                 false, bounds::reals(0.0, bounds::kLargestMz));
  d.addParameter("resolution", "resolution mz/delta mz assumed for peak picking", 15000.0, false,
                 bounds::real(bounds::kLowestResolution, bounds::kHighestResolution));
  // The switch and the value are separate: a lock mass that is enabled but left at 0.0 is accepted
  // here and skipped with a warning when the frames are read.
  d.addParameter("enableLockMass", "set to enable lock mass calibration", false, false);
  d.addParameter("lockMass", "value for lock mass [m/z]", 0.0, false, bounds::real(0.0, bounds::kLargestMz));
  d.addParameter("enableMobilityCalibration", "set to enable mobility calibration", false, false);
  d.addParameter("referenceMobilityMassList", "vector of mass values of reference peaks for mobility calibration",
                 std::vector<double>{}, false, bounds::reals(0.0, bounds::kLargestMz));
  d.addParameter("referenceMobilityCCSList", "vector of CCS values of reference peaks for mobility calibration",
                 std::vector<double>{}, false, bounds::reals(0.0, bounds::kLargestCcs));
  // Negative charges are allowed. The list holds either one value for all masses or one value per
  // mass.
  d.addParameter("referenceMobilityChargeList", "vector of vectors with charge values for CCS calibration",
                 std::vector<int>{}, false, bounds::integers(-bounds::kLargestCharge, bounds::kLargestCharge));
  d.addParameter("mobilityIntensityThreshold", "minimal intensity of a mobility calibrant", 0.0, false,
                 bounds::nonNegative());
  d.addParameter("minNumConsecutiveFrames",
                 "must have at least this many frames with calibrants in it to actually do the calibration", 3, false,
                 bounds::integer(0, bounds::kLargestInt));
  d.addParameter("relativeOneOverK0Tolerance",
                 "mobility tolerance (in relative 1/k0) for finding the reference mobility peaks", 0.1, false,
                 bounds::fraction());
  d.addParameter("rtMinInSeconds", "Lower RT value for range to read metadata / recalibrate masses in", 0.0, false,
                 bounds::nonNegative());
  // The default is far beyond the length of a real run, so together with a lower limit of 0 it
  // means no restriction.
  d.addParameter("rtMaxInSeconds", "Upper RT value for to be read metadata / recalibrate masses in", 1e11, false,
                 bounds::nonNegative());
  // This window is separate from the one above and limits only the search for mobility calibrants;
  // the frames that are read at all are chosen by rtMinInSeconds and rtMaxInSeconds.
  d.addParameter("rtMinMobilityCalibrantsInSeconds", "Lower RT value for range to look for mobility calibrants", 0.0,
                 false, bounds::nonNegative());
  d.addParameter("rtMaxMobilityCalibrantsInSeconds", "Upper RT value for range to look for mobility calibrants", 1e11,
                 false, bounds::nonNegative());
}

// Adds to the set without clearing it, so names already collected by a caller stay.
void ReadTimsCalibrants::getEventList(std::set<std::string>& events) {
  for (char const* name : {ev::fileDoesntExist, ev::fileCannotOpen, ev::dataCorrupt, ev::frameDataMissing,
                           ev::unsuitableData, ev::massRangeVaries, ev::referenceCalibratorMissing,
                           ev::notEnoughCalibrants, ev::readerException, ev::processFramesError, ev::invalidParameters,
                           ev::mobilityCalibrationError}) {
    events.insert(name);
  }
}

// All values go into a local copy, and settings_ is replaced only after the last check. If one of
// them throws, the object keeps the settings it had.
void ReadTimsCalibrants::setParameters(qarn::mavo::IParameterSet const& p) {
  ReadTimsCalibrantsSettings s;
  s.rawMassTolerance = p.getParameterValue<double>("rawMassTolerance");
  s.rawMassToleranceUnit = p.getParameterValue<std::string>("rawMassToleranceUnit");
  s.referenceMassLists = p.getParameterValue<std::vector<std::vector<double>>>("referenceMassLists");
  s.resolution = p.getParameterValue<double>("resolution");
  s.enableLockMass = p.getParameterValue<bool>("enableLockMass");
  s.lockMass = p.getParameterValue<double>("lockMass");

  s.rtMaxInSeconds = p.getParameterValue<double>("rtMaxInSeconds");
  s.rtMinInSeconds = p.getParameterValue<double>("rtMinInSeconds");
  // Equal limits are refused as well: 10 and 10 throw, 10 and 10.5 pass.
  if (s.rtMinInSeconds >= s.rtMaxInSeconds) {
    invalid("rtMinInSeconds must be smaller than rtMaxInSeconds. rtMinInSeconds = " + fixed6(s.rtMinInSeconds) +
            ", rtMaxInSeconds = " + fixed6(s.rtMaxInSeconds));
  }
  s.rtMaxMobilityCalibrantsInSeconds = p.getParameterValue<double>("rtMaxMobilityCalibrantsInSeconds");
  s.rtMinMobilityCalibrantsInSeconds = p.getParameterValue<double>("rtMinMobilityCalibrantsInSeconds");
  if (s.rtMinMobilityCalibrantsInSeconds >= s.rtMaxMobilityCalibrantsInSeconds) {
    invalid("rtMinMobilityCalibrantsInSeconds must be smaller than rtMaxMobilityCalibrantsInSeconds. "
            "rtMinMobilityCalibrantsInSeconds = " +
            fixed6(s.rtMinMobilityCalibrantsInSeconds) +
            ", rtMaxMobilityCalibrantsInSeconds = " + fixed6(s.rtMaxMobilityCalibrantsInSeconds));
  }

  s.enableMobilityCalibration = p.getParameterValue<bool>("enableMobilityCalibration");
  s.referenceMobilityCCSList = p.getParameterValue<std::vector<double>>("referenceMobilityCCSList");
  s.referenceMobilityMassList = p.getParameterValue<std::vector<double>>("referenceMobilityMassList");
  // The mass list sets the length that the CCS and charge lists have to match. These checks also
  // apply when the mobility calibration is disabled.
  std::size_t const masses = s.referenceMobilityMassList.size();
  if (s.referenceMobilityCCSList.size() != masses) {
    invalid("referenceMobilityCCSList (size=" + std::to_string(s.referenceMobilityCCSList.size()) +
            ") must have the same length as referenceMobilityMassList (size=" + std::to_string(masses) + ")");
  }
  s.referenceMobilityChargeList = p.getParameterValue<std::vector<int>>("referenceMobilityChargeList");
  // A single charge is spread over all masses: with three masses, {2} becomes {2, 2, 2}. With no
  // masses the list ends up empty, so its length matches in that case too.
  if (s.referenceMobilityChargeList.size() == 1) {
    // Copied out first, because assign replaces the element it comes from and the log line still
    // needs the value.
    int const charge = s.referenceMobilityChargeList.front();
    s.referenceMobilityChargeList.assign(masses, charge);
    LoggerStream(logger_, Level::DEBUG) << "Using single charge value " << charge
                                        << " for all reference charges of mobility calibration.";
  } else if (s.referenceMobilityChargeList.size() != masses) {
    invalid("referenceMobilityChargeList (size=" + std::to_string(s.referenceMobilityChargeList.size()) +
            ") must have the same length as referenceMobilityMassList (size=" + std::to_string(masses) +
            ") or have length 1");
  }
  s.mobilityIntensityThreshold = p.getParameterValue<double>("mobilityIntensityThreshold");
  s.minNumConsecutiveFrames = p.getParameterValue<int>("minNumConsecutiveFrames");
  s.relativeOneOverK0Tolerance = p.getParameterValue<double>("relativeOneOverK0Tolerance");

  // The extraction settings are checked by configuring a throw-away extractor with them.
  Extraction check;
  // This catches a bad tolerance, unit, mass list or resolution when the settings are made, before
  // a file is opened. The lock mass isn't passed on here.
  configureExtraction(check, s, false);
  // s is moved from here on, and the log line below reads settings_, so this order matters.
  settings_ = std::move(s);
  LoggerStream(logger_, Level::DEBUG) << parametersToString();
}

// Describes settings_, not values still being checked. The lock mass and the mobility lists appear
// only when their switch is on; otherwise the text says they are disabled.
std::string ReadTimsCalibrants::parametersToString() const {
  ReadTimsCalibrantsSettings const& s = settings_;
  std::ostringstream out;
  out << "parameters: {rawMassTolerance = " << s.rawMassTolerance << ", rawMassToleranceUnit = " << s.rawMassToleranceUnit
      << ", referenceMassLists (mass calibrants): [";
  for (auto const& list : s.referenceMassLists) {
    out << "[";
    appendList(out, list);
    out << "]";
  }
  out << "], ";
  if (s.enableLockMass) {
    out << "lock mass = " << s.lockMass;
  } else {
    out << "lock mass disabled";
  }
  out << ", resolution = " << s.resolution;
  if (s.enableMobilityCalibration) {
    out << ", mobility calibration: {referenceCCSValues: [";
    appendList(out, s.referenceMobilityCCSList);
    out << "], referenceMassValues: [";
    appendList(out, s.referenceMobilityMassList);
    out << "], referenceChargeValues: [";
    appendList(out, s.referenceMobilityChargeList);
    out << "], mobilityIntensityThreshold = " << s.mobilityIntensityThreshold << "}";
  } else {
    out << ", mobility calibration disabled";
  }
  out << ", rtMinInSeconds = " << s.rtMinInSeconds << " s, rtMaxInSeconds = " << s.rtMaxInSeconds << " s"
      << ", rtMinMobilityCalibrantsInSeconds = " << s.rtMinMobilityCalibrantsInSeconds
      << " s, rtMaxMobilityCalibrantsInSeconds = " << s.rtMaxMobilityCalibrantsInSeconds << " s }";
  return out.str();
}

// With a callback, control can come back to the caller, which then has to leave by itself, as
// readFrames does after a failed open.
void ReadTimsCalibrants::report(std::string const& name, std::string const& info) const {
  // Without a callback nothing would signal the event: it ends the call instead.
  if (callback == nullptr) QARN_THROW(ProcessingEvent(name, info));
  callback->reportEvent(ProcessingEvent(name, info));
}

// Works on the current settings_ and callback, so setParameters has to come first. The search
// itself is in the mobility branch, which keeps a direct call and a full run on the same code.
std::pair<std::int32_t, std::int32_t> ReadTimsCalibrants::findBestMobilityCalibrantRange(
    LCMSMap const& mobilityCalibrants) const {
  return TimsMobilityCalibrantBranch::findBestRange(settings_, callback, mobilityCalibrants);
}

// Also forwarded to the mobility branch with the current settings_; the range given here is the
// caller's and replaces none of the stored windows.
ReadTimsCalibrants::DataFrameType ReadTimsCalibrants::readMergedDataFrame(
    std::string const& directory, qarn::algorithm::ClosedInterval<double> const& rtRange) const {
  return TimsMobilityCalibrantBranch::readMergedDataFrame(settings_, directory, rtRange);
}

void ReadTimsCalibrants::process(MsInputInfo const& input, LCMSMap& calibrants,
                                 qarn::calibration::ICalibrationTransformatorConstPtr& reference,
                                 std::vector<ScanMetaData>& metaData, MobilityOutcome& mobility) {
  ReadTimsCalibrantsSettings const& s = settings_;
  // With nothing to look for, the file isn't opened and all four outputs stay as they were passed
  // in, so the metadata list gets no entries either.
  if (s.referenceMassLists.empty() && s.referenceMobilityMassList.empty() && !s.enableLockMass) {
    LoggerStream(logger_, Level::INFO) << "No reference mass lists or lock mass, skipping reference mass exctraction";
    return;
  }
  // The reader wants the analysis directory, while the input names a file inside it:
  // "run.d/analysis.tdf" gives "run.d".
  std::string const directory = boost::filesystem::path(input.fileName).parent_path().string();
  readFrames(directory, input, calibrants, reference, metaData, mobility);
}

// Works in two stages with separate error handling. Trouble while opening becomes FileCannotOpen;
// once the reader stands, errors are sorted by the handlers at the end.
void ReadTimsCalibrants::readFrames(std::string const& directory, MsInputInfo const& input, LCMSMap& calibrants,
                                    qarn::calibration::ICalibrationTransformatorConstPtr& reference,
                                    std::vector<ScanMetaData>& metaData, MobilityOutcome& mobility) {
  ReadTimsCalibrantsSettings const& s = settings_;
  LoggerStream(logger_, Level::INFO) << "Trying to open " << directory << " in TDF reader to extract calibrant masses";
  std::unique_ptr<tims::SequentialFrameReaderTDF> reader;
  try {
    // The reader itself filters by frame type and retention time, so frameCount and the loop below
    // concern only the frames that pass.
    reader = std::make_unique<tims::SequentialFrameReaderTDF>(directory, std::nullopt, kMs1,
                                                              windowRow(s.rtMinInSeconds, s.rtMaxInSeconds));
  } catch (ProcessingEvent const&) {
    // An event that already has a name goes on unchanged; the general handler below would turn it
    // into FileCannotOpen.
    throw;
  } catch (std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Could not open analysis '" << directory << "' in TdfReader: " << e.what();
    report(ev::fileCannotOpen, tims::failurePlace(e, directory));
    // Needed for the case that the callback returns: reader is still null here.
    return;
  }
  // Zero or one frame in the window ends the call. This lies outside the try block below, so the
  // event leaves directly and mobility isn't touched.
  if (reader->frameCount() < 2) {
    LoggerStream(logger_, Level::ERROR) << "TDF must contain at least two frames with MsMsType = 0, "
                                        << "in rtInterval [" << s.rtMinInSeconds << ", " << s.rtMaxInSeconds << ")";
    QARN_THROW(ProcessingEvent(ev::frameDataMissing, ""));
  }

  try {
    Extraction extraction;
    // Comparing with exactly 0.0 works because that is the parameter's default, not a computed
    // value.
    bool const lockMass = s.enableLockMass && s.lockMass != 0.0;
    if (s.enableLockMass && !lockMass) {
      LoggerStream(logger_, Level::WARN) << "Lock mass is enabled but is 0.0! Not extracting lock mass.";
    }
    // The same configuration that setParameters tried out, now with the lock mass if there is one
    // to use.
    configureExtraction(extraction, s, lockMass);

    reference = reader->getReferenceTransformator();
    if (!reference) {
      LoggerStream(logger_, Level::WARN) << "No reference trafo found in " << directory;
      // Unlike report, this doesn't throw when there is no callback: the frames can be read
      // without a reference, which then stays null for the caller.
      if (callback != nullptr) callback->reportEvent(ProcessingEvent(ev::referenceCalibratorMissing, ""));
    }

    // The pointer doubles as the switch: it stays null when the mobility calibration is off, and
    // the loop tests it for each frame.
    std::unique_ptr<TimsMobilityCalibrantBranch> branch;
    if (s.enableMobilityCalibration) branch = std::make_unique<TimsMobilityCalibrantBranch>(s, callback, logger_);

    LoggerStream(logger_, Level::DEBUG) << "Reading frames from sequential reader...";
    // Asked once before the loop, because the peak table is costly to write out for every frame.
    bool const trace = logger_.isEnabled(Level::TRACE);
    // Held as double so that the progress is a fraction and not an integer division.
    double const frameCount = reader->frameCount();
    qarn::algorithm::DataFrame<int, int> frame;
    std::uint64_t i = 0;
    // The getters all refer to the reader's current frame. next() therefore has to come after the
    // last use, and leaving it out would repeat the same frame forever.
    while (!reader->eof()) {
      reader->getFrame(frame);
      auto const frameId = static_cast<std::uint64_t>(reader->getFrameId());
      // Narrowed once, and the same value goes to the extraction, the mobility branch and the
      // metadata. The merge step compares retention times for exact equality, so a differently
      // rounded time would find no transformation.
      auto const rt = static_cast<float>(reader->getRT());
      auto const mzTrafo = reader->getTransformator(true);
      // The handler for std::exception below catches this and passes it on as ReaderException.
      if (!mzTrafo) QARN_THROW(std::runtime_error("Frame #" + std::to_string(frameId) + " has no m/z transformation."));
      auto const mobTrafo = std::const_pointer_cast<qarn::calibration::tims::ITransformator>(
          reader->getMobilityTransformator());
      // The extraction gets a clone of its own, as does the mobility branch, so neither shares a
      // transformation object with the other or with the entry in metaData.
      qarn::algorithm::TrafoPtr const copy(
          qarn::calibration::clone<qarn::calibration::ICalibrationTransformator>(*mzTrafo).release());
      extraction.submit(frame, copy, rt, calibrants);
      if (trace) {
        // back() is the row for the frame just submitted, so this has to follow the call of
        // submit.
        auto const& peaks = calibrants.getColumn<qarn::algorithm::tags::Peaklist>().back();
        std::ostringstream text;
        int level = -1;
        qarn::algorithm::table_writer_detail::writeTable(text, peaks, false, level);
        LoggerStream(logger_, Level::TRACE) << "Found " << peaks.size() << " calibrant peaks in frame #" << frameId
                                            << ", rt=" << rt << "s: {" << text.str() << "}";
      }
      if (branch) {
        branch->submit(frame,
                       qarn::algorithm::TrafoPtr(
                           qarn::calibration::clone<qarn::calibration::ICalibrationTransformator>(*mzTrafo).release()),
                       rt, frameId);
      }
      // i counts the frames read from 0, while frameId is the number in the file: if the window
      // opens at frame 501, the first entry holds 0 and 501. Entries are appended, so a list that
      // isn't empty keeps its old ones in front.
      metaData.push_back(ScanMetaData{i, frameId, rt,
                                      boost::const_pointer_cast<qarn::calibration::ICalibrationTransformator>(mzTrafo),
                                      mobTrafo});
      // With 250 frames this reports 0, 0.4 and 0.8, for the frames 0, 100 and 200; the final 1.0
      // isn't reported from here.
      if (callback != nullptr && i % kProgressStep == 0) callback->reportProgress(static_cast<double>(i) / frameCount);
      reader->next();
      ++i;
    }
    // The reader is destroyed before the mobility branch gets the same directory to work on.
    reader.reset();
    // Has to wait for the end of the loop, because it takes the metadata of all frames and not
    // just those seen so far.
    if (branch) branch->calibrate(directory, input.fileName, metaData, mobility);
    LoggerStream(logger_, Level::INFO) << "Finished 'ReadTimsCalibrants' algorithm for " << directory << ".";
  } catch (ProcessingEvent const& e) {
    LoggerStream(logger_, Level::DEBUG) << "ProcessingEvent '" << e.getName() << "': '" << e.getInfo()
                                        << "' from std::exception '" << e.what() << "'";
    // When the mobility calibration was asked for, the caller finds a default-constructed result
    // instead of the value it passed in. The bare throw then passes on the original event with its
    // name and info.
    if (s.enableMobilityCalibration) mobility = qarn::algorithm::CalibrationCharacteristicsMobility();
    throw;
  } catch (qarn::io::calibration::CorruptDataError const& e) {
    LoggerStream(logger_, Level::ERROR) << "CorruptDataError in pelta::TimsCalibrantExtraction for " << input.fileName
                                        << ": " << e.what()
                                        << " (" << tims::failurePlace(e, input.fileName) << ")";
    // This handler stands before the general one so that damaged data keeps its own event name and
    // doesn't end as ReaderException.
    QARN_THROW(ProcessingEvent(ev::dataCorrupt, tims::failurePlace(e, input.fileName)));
  } catch (std::exception const& e) {
    // Takes what is left, including the missing transformation of a frame. An exception thrown
    // inside one handler isn't caught by the others of the same try block, so the events made
    // above don't pass through here.
    LoggerStream(logger_, Level::ERROR) << "Exception while executing pelta::TimsCalibrantExtraction for "
                                        << input.fileName << ": " << e.what()
                                        << " (" << tims::failurePlace(e, input.fileName) << ")";
    // The exception's origin and stack trace go to the log file, not to the console.
    qarn::logging::logDetail(logger_, Level::ERROR,
                             "boost::diagnostic_information() = " + boost::diagnostic_information(e));
    QARN_THROW(ProcessingEvent(ev::readerException, tims::failurePlace(e, input.fileName)));
  }
}

}  // namespace qarn::io::mavo
