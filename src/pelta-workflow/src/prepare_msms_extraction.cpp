/*
 * Derives the input of the MS/MS read from an MS1 result: a reader configuration without precursor
 * or stripe lists, and a copy of the analysis description that carries the calibration selector of
 * that result.
 */
#include <pelta/prepare_msms_extraction.hpp>

#include <qarn/logging/logger_stream.hpp>

namespace qarn::zvx::pelta {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

PrepareMsmsExtraction::PrepareMsmsExtraction() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.PrepareMsmsExtraction")) {}

void PrepareMsmsExtraction::process(qarn::io::mavo::MsInputInfo const& in, MsResult const& msResult,
                                    qarn::io::mavo::MsInputInfo& out, qarn::io::mavo::QuelfReaderConfig& config) const {
  LoggerStream(logger_, Level::INFO) << "Assigned " << msResult.precursorAssignments.size() << " precursor IDs from MS1 result of "
                                     << in.analysisName;
  config.selectionMode = 1;
  // Drops what a reused configuration still held. The assigned precursors are only counted in the
  // log, not listed here.
  config.precursorIds.clear();
  config.mobilityStripes.clear();

  // The full copy must come first, or it would bring back the selector of `in`. An empty selector
  // in the result also replaces the old one.
  out = in;
  out.calibrationStateSelector = msResult.calibrationResult.calibrationStateSelector;
  if (logger_.isEnabled(Level::DEBUG)) {
    if (out.calibrationStateSelector) {
      LoggerStream(logger_, Level::DEBUG) << "CalibrationStateSelector for QUELF data of '" << in.analysisName
                                          << "': " << out.calibrationStateSelector->to_string();
    } else {
      LoggerStream(logger_, Level::DEBUG) << "No CalibrationStateSelector for QUELF data of '" << in.analysisName << "'";
    }
  }
}

}  // namespace qarn::zvx::pelta
