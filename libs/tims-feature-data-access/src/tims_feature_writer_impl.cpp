#include "tims_feature_writer_impl.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <stdexcept>

namespace qarn::io::timsfeature {

namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
namespace tags = qarn::algorithm::tags;

std::string messageOf(std::exception_ptr const& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (std::exception const& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

TimsFeatureWriterImpl::TimsFeatureWriterImpl(boost::filesystem::path const& path,
                                             std::string const& analysisIdentifier,
                                             TimsFeatureWriterOptions const& options)
    : handler_(path, analysisIdentifier, options) {
  // A failure here destroys the handler, which closes the connection without adding indexes.
  handler_.beginTransaction();
}

TimsFeatureWriterImpl::~TimsFeatureWriterImpl() {
  if (closed_) return;
  closed_ = true;
  try {
    if (handler_.inTransaction()) {
      LoggerStream(handler_.logger(), Level::WARN)
          << "Tims feature file '" << handler_.path() << "' was not closed: rolling back the rows of this writer";
      handler_.rollbackOnly();
    }
  } catch (std::exception const& e) {
    logError(std::string("Tims feature file '") + handler_.path() + "': rollback failed: " + e.what());
  }
  std::string firstFailure;
  buildIndexesAndClose(firstFailure);
  if (!firstFailure.empty()) logError("Tims feature file '" + handler_.path() + "': " + firstFailure);
}

void TimsFeatureWriterImpl::close() {
  if (closed_) return;
  closed_ = true;
  std::string firstFailure;
  if (failed_) {
    try {
      if (handler_.inTransaction()) handler_.rollbackOnly();
    } catch (std::exception const& e) {
      firstFailure = std::string("rollback failed: ") + e.what();
    }
  } else {
    try {
      handler_.endTransaction();
    } catch (std::exception const& e) {
      firstFailure = std::string("commit failed: ") + e.what();
      try {
        // A commit that failed can leave the transaction open (busy).
        if (handler_.inTransaction()) handler_.rollbackOnly();
      } catch (std::exception const& e2) {
        logError("Tims feature file '" + handler_.path() + "': rollback after the failed commit failed: " + e2.what());
      }
    }
  }
  buildIndexesAndClose(firstFailure);
  if (failed_) {
    if (!firstFailure.empty()) logError("Tims feature file '" + handler_.path() + "': " + firstFailure);
    QARN_THROW(std::runtime_error("Tims feature file '" + handler_.path() +
                                  "': every row of this writer was rolled back because an insert failed: " + failure_));
  }
  if (!firstFailure.empty()) QARN_THROW(std::runtime_error("Tims feature file '" + handler_.path() + "': " + firstFailure));
}

void TimsFeatureWriterImpl::buildIndexesAndClose(std::string& firstFailure) noexcept {
  auto keep = [&](std::string message) {
    if (firstFailure.empty()) {
      firstFailure = std::move(message);
    } else {
      logError("Tims feature file '" + handler_.path() + "': " + message);
    }
  };
  // The indexes are added also after a rollback: a file always has them once a writer closed it.
  try {
    handler_.buildIndexes();
  } catch (std::exception const& e) {
    keep(std::string("creating the indexes failed: ") + e.what());
  }
  try {
    handler_.close();
  } catch (std::exception const& e) {
    keep(std::string("closing failed: ") + e.what());
  }
}

void TimsFeatureWriterImpl::logError(std::string const& message) noexcept {
  try {
    LoggerStream(handler_.logger(), Level::ERROR) << message;
  } catch (...) {
  }
}

void TimsFeatureWriterImpl::markFailed(std::exception_ptr const& failure) noexcept {
  if (failed_) return;
  failed_ = true;
  try {
    failure_ = messageOf(failure);
  } catch (...) {
  }
}

template <class Work>
void TimsFeatureWriterImpl::guarded(Work&& work) {
  try {
    // Rows written outside a transaction would be committed at once, whatever happens later.
    if (!handler_.inTransaction()) {
      QARN_THROW(std::runtime_error("No open transaction on tims feature file " + handler_.path()));
    }
    work();
  } catch (...) {
    markFailed(std::current_exception());
    throw;
  }
}

void TimsFeatureWriterImpl::changeAnalysis(std::string const& analysisIdentifier) {
  if (analysisIdentifier.empty()) QARN_THROW(std::runtime_error("Invalid empty analysis identifier"));
  guarded([&] {
    if (failed_) {
      handler_.rollback();
    } else {
      handler_.endTransaction();
    }
    handler_.beginTransaction();
    handler_.changeAnalysis(analysisIdentifier);
  });
}

void TimsFeatureWriterImpl::insertTimsClusters(ClusterTable const& clusters, bool withRawPeaks) {
  guarded([&] {
    for (auto const cluster : clusters) {
      handler_.writeClusterEntry(cluster);
      if (!withRawPeaks) continue;
      std::int64_t const clusterId = cluster.get<tags::ID>();
      for (auto const peak : cluster.get<tags::Peaklist>()) handler_.writePeakEntry(peak, clusterId);
    }
  });
}

void TimsFeatureWriterImpl::insertFeature(FeatureTable const& features) {
  guarded([&] {
    for (auto const& feature : features) {
      std::int64_t const featureRowId = handler_.writeFeatureEntry(feature);
      for (auto const mapping : feature.get<FeatureClusterMapping>()) {
        handler_.writeFeatureClusterEntry(featureRowId, mapping);
      }
    }
  });
}

void TimsFeatureWriterImpl::insertProcessingParameters(std::vector<ProcessingParameter> const& parameters,
                                                       bool boundToAnalysis) {
  guarded([&] {
    for (auto const& [name, value] : parameters) handler_.writeProcessingParameter(name, value, boundToAnalysis);
  });
}

void TimsFeatureWriterImpl::insertPrecursorInformation(std::vector<qarn::algorithm::PrecursorInfo> const& precursors) {
  guarded([&] {
    for (auto const& precursor : precursors) handler_.writePrecursorInformation(precursor);
  });
}

void TimsFeatureWriterImpl::insertPrecursorFeatureMapping(PrecursorFeatureAssignment const& assignment) {
  guarded([&] {
    for (auto const& [precursorNumber, featureIds] : assignment) {
      for (auto const featureId : featureIds) handler_.writeFeaturePrecursorMapping(featureId, precursorNumber);
    }
  });
}

void TimsFeatureWriterImpl::insertMsmsPeaklist(MsmsPeakTable const& peaks,
                                               std::vector<std::uint64_t> const& precursorNumbers) {
  guarded([&] {
    if (peaks.empty()) return;
    SQLiteHandler::PeakMap peakMap;
    std::int64_t const peaklistRowId = handler_.writeMsmsPeaklist(peaks, peakMap);
    for (auto const number : precursorNumbers) handler_.writeMsmsPeaklistToPrecursorMapping(peaklistRowId, number);
  });
}

void TimsFeatureWriterImpl::insertChargeStates(ChargeStateTable const& chargeStates, MsmsPeakTable const& peaks,
                                               std::vector<std::uint64_t> const& precursorNumbers) {
  guarded([&] {
    SQLiteHandler::PeakMap peakMap;
    std::optional<std::int64_t> peaklistRowId;
    if (!peaks.empty() || !precursorNumbers.empty()) peaklistRowId = handler_.writeMsmsPeaklist(peaks, peakMap);
    for (auto const chargeState : chargeStates) handler_.writeChargeState(chargeState, peaklistRowId, peakMap);
    for (auto const number : precursorNumbers) handler_.writeMsmsPeaklistToPrecursorMapping(*peaklistRowId, number);
  });
}

}  // namespace qarn::io::timsfeature
