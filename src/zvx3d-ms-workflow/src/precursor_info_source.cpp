/*
 * Fetches the precursor records of one acquisition and appends them to a vector owned by the
 * caller. process() opens a reader limited to the MS/MS spectra, then hands it to
 * detail::readPrecursorRows, which walks the rows. The two stages fail differently: an open
 * failure is logged, reported through the callback and ends in a normal return, whereas a failure
 * in the row loop leaves process() as an exception.
 */
#include <zvx3d/precursor_info_source.hpp>

#include "precursor_rows.hpp"

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>
#include <io/sequential-peaklist-reader/qdx.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qdx2sql/qdx2sql.hpp>

#include <exception>
#include <memory>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
namespace alg = qarn::algorithm;

namespace {

/// The reader's peak type; only its precursor rows are read here.
using PrecursorPeaks =
    alg::TableC<alg::AttributeList<alg::Attribute<alg::tags::Index, double>, alg::Attribute<alg::tags::Intensity, float>,
                                   alg::Attribute<alg::tags::FWHM<alg::tags::MZ>, double>>>;
using Reader = qarn::io::SequentialPeaklistReaderQDX<PrecursorPeaks>;

/// MS/MS line spectra in the cache's numbering.
constexpr std::uint8_t kMsmsScanMode = 2;
constexpr std::uint8_t kMsmsLevel = 1;

/// The reader over the MS/MS spectra of `info`'s acquisition, with the calibration state it
/// selects (else the instrument's) and the minimal variable set.
std::unique_ptr<Reader> openReader(qarn::io::mavo::MsInputInfo const& info) {
  qarn::io::Qdx2Sql::CalibrationPrefs calibration;
  calibration.stateSelector = info.calibrationStateSelector;
  calibration.useCalibratorAmi = false;
  qarn::io::Qdx2Sql::VariablesPrefs variables;
  variables.selection = 1;
  // The constructors of the facade and the reader may throw; nothing is caught here, so process()
  // can turn any std::exception into one event.
  qarn::io::Qdx2Sql facade(info.fileName, calibration, variables);
  return std::make_unique<Reader>(std::move(facade), kMsmsScanMode, kMsmsLevel);
}

}  // namespace

PrecursorInfoSource::PrecursorInfoSource() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.PrecursorInfoSource")) {}

void PrecursorInfoSource::getEventList(std::set<std::string>& events) {
  for (char const* name : {"FileDoesntExist", "FileCannotOpen", "FileCannotWriteCache", "DataCorrupt",
                           "LineSpectraMissing", "UnsuitableData"})
    events.insert(name);
}

// Records are appended and the vector is never cleared, so entries already in it stay in front.
// With no MS/MS spectra it returns before the file is touched.
void PrecursorInfoSource::process(qarn::io::mavo::MsInputInfo const& info,
                                  std::vector<alg::PrecursorInfo>& precursors) const {
  if (info.numberMsmsSpectra == 0) return;
  std::string const& path = info.fileName;
  LoggerStream(logger_, Level::INFO) << "Trying to open " << path << " to read Msms info.";
  if (info.calibrationStateSelector) {
    LoggerStream(logger_, Level::INFO) << "Using calibration from calibration state selector '"
                                       << info.calibrationStateSelector->to_string() << "'";
  } else {
    LoggerStream(logger_, Level::INFO) << "Calibration state selector is empty, using instrument calibration from tdf.";
  }

  std::unique_ptr<Reader> reader;
  // Only the opening is guarded. If the row loop were inside this try, its events, such as
  // "DataCorrupt", could be caught below and reported again as "FileCannotOpen".
  try {
    reader = openReader(info);
  } catch (std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Could not open analysis '" << path
                                        << "' in SequentialPeaklistReaderQDX: " << e.what();
    // Without a callback the log line is the sole trace of the failure, since the caller gets a
    // normal return and an unchanged vector.
    if (callback_ != nullptr) callback_->reportEvent(qarn::mavo::ProcessingEvent("FileCannotOpen", path));
    return;
  }

  if (reader->getNumberOfSpectra() != 0) {
    LoggerStream(logger_, Level::DEBUG) << "Will read " << reader->getNumberOfSpectra() << " precursors from " << path;
    detail::readPrecursorRows(*reader, path, logger_, precursors);
  }
  LoggerStream(logger_, Level::DEBUG) << "Extracted " << precursors.size() << " triggers (PrecursorInfos).";
}

}  // namespace qarn::zvx
