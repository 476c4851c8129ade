#pragma once

// The member definitions of IncrementalMSMSReader, for the source that instantiates it and for
// tests that instantiate it over a reader of their own.

#include <io/mavo/algorithms/incremental_msms_reader.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace qarn::io::mavo {

template <class P, class R, class T>
IncrementalMSMSReader<P, R, T>::IncrementalMSMSReader(char const* loggerName)
    : logger_(qarn::logging::Logger::getLogger(loggerName)) {}

template <class P, class R, class T>
void IncrementalMSMSReader<P, R, T>::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("reader", "Configured reader instance.", reader_ptr(), true);
}

template <class P, class R, class T>
void IncrementalMSMSReader<P, R, T>::setParameters(qarn::mavo::IParameterSet const& parameters) {
  reader_ = parameters.getParameterValue<reader_ptr>("reader");
}

template <class P, class R, class T>
bool IncrementalMSMSReader<P, R, T>::produce(P& peaklist, double& retentionTime,
                                             qarn::algorithm::PrecursorInfo& precursor, qarn::mavo::IMetaData const&) {
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  if (!reader_) QARN_THROW(std::runtime_error("No reader instance supplied."));
  if (callback_ == nullptr) QARN_THROW(std::runtime_error("Progress/cancel not initialized."));

  std::uint64_t const total = reader_->getNumberOfSpectra();
  LoggerStream(logger_, Level::TRACE) << "The supplied SequentialPeaklistReader offers " << total << " spectra.";
  if (callback_->cancellationRequested() || reader_->eof()) return false;

  // Everything is read before any output changes, so a failing read leaves the outputs and the
  // count as they were and the reader on the same spectrum.
  LoggerStream(logger_, Level::TRACE) << "Reading spectrum " << (count_ + 1) << "/" << total;
  P peaks = reader_->makeOutputPeaklist();
  qarn::algorithm::PrecursorInfo record = reader_->getPrecursorInfo();
  double const rt = reader_->getRt();
  ++count_;
  peaklist = std::move(peaks);
  precursor = std::move(record);
  retentionTime = rt;
  LoggerStream(logger_, Level::DEBUG) << "Peaklist contains " << peaklist.size() << " peaks.";
  // The share never passes 1, even when the reader serves more spectra than it counted.
  double const share = total == 0 ? 1.0 : static_cast<double>(count_) / static_cast<double>(total);
  callback_->reportProgress(std::min(share, 1.0));
  reader_->nextSpectrum();
  return true;
}

}  // namespace qarn::io::mavo
