/*
 * Turns the precursor count of an analysis into a branch index: 0 when there are precursors to
 * fetch, 1 when there are none.
 */
#include <pelta/decide_msms.hpp>

#include <qarn/logging/logger_stream.hpp>

namespace qarn::zvx::pelta {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

DecideMsms::DecideMsms() : logger_(qarn::logging::Logger::getLogger("qarn.pelta.DecideMsms")) {}

// The reader configuration has no influence on the choice.
int DecideMsms::decide(qarn::io::mavo::MsInputInfo const& info, qarn::io::mavo::QuelfReaderConfig const&) const {
  if (info.numberPrecursors != 0) {
    LoggerStream(logger_, Level::DEBUG) << "There are MSMS precursors to be retrieved for '" << info.fileName
                                        << "'. Sending item on to MSMS workflow.";
    return 0;
  }
  LoggerStream(logger_, Level::DEBUG) << "No MSMS precursors to be retrieved for '" << info.fileName << "'";
  // Logged at INFO as well, so a log without DEBUG output still tells why this analysis has no
  // MS/MS part.
  LoggerStream(logger_, Level::INFO) << "'" << info.fileName
                                     << "' holds no MS/MS precursors: its features come from the MS1 frames alone.";
  return 1;
}

}  // namespace qarn::zvx::pelta
