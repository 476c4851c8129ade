/*
 * Takes a reader item apart by copying its peak list and its precursor into separate outputs,
 * leaving the item unchanged.
 */
#include <pelta/split_quelf_data.hpp>

#include <qarn/logging/logger_stream.hpp>

namespace qarn::zvx::pelta {

SplitQuelfData::SplitQuelfData() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.SplitQuelfData")) {}

void SplitQuelfData::process(QuelfData const& in, PeakList& peaklist, qarn::algorithm::PrecursorInfo& precursor) const {
  // The check spares the cost of toString() for every item when TRACE is off.
  if (logger_.isEnabled(qarn::logging::Level::TRACE)) {
    qarn::logging::LoggerStream(logger_, qarn::logging::Level::TRACE)
        << "Separating peaklist (" << in.peaklist.size() << " values) and PrecusorInfo {" << in.precursor.toString() << "}";
  }
  peaklist = in.peaklist;
  precursor = in.precursor;
}

}  // namespace qarn::zvx::pelta
