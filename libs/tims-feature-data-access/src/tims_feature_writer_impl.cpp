/*
 * Writes the rows of one feature file inside a long transaction that the constructor begins and
 * changeAnalysis(), close() or the destructor ends. The inserts run under guarded(), which records
 * the first exception; from then on the transaction is rolled back instead of committed. A row
 * with a NaN column is left out, and the ids of such clusters, features and precursors stay in
 * skipped_ so that rows referring to them can be left out too. Order therefore matters: clusters
 * go before features, and features and precursors before the calls that link them.
 */
#include "tims_feature_writer_impl.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace qarn::io::timsfeature {

namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
namespace tags = qarn::algorithm::tags;

// An exception_ptr gives no direct access to its exception, so it is rethrown here and caught by
// type.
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

// The handler's constructor has already committed a new Analysis row when the transaction starts,
// so a later rollback removes the inserted rows but not that one.
TimsFeatureWriterImpl::TimsFeatureWriterImpl(boost::filesystem::path const& path,
                                             std::string const& analysisIdentifier,
                                             TimsFeatureWriterOptions const& options)
    : handler_(path, analysisIdentifier, options) {
  // A failure here destroys the handler, which closes the connection without adding indexes.
  handler_.beginTransaction();
}

// Without close() the open transaction is rolled back even if no insert failed; analyses already
// committed by changeAnalysis() stay. Errors are logged here, not thrown.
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

// Commits, or rolls back after a failed insert, then adds the indexes and closes the connection.
// Exceptions are thrown only at the end, when the connection has been dealt with. As closed_ is
// set first, neither a second call nor the destructor repeats the work after a throw.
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
  if (skipped_.count > 0 && !failed_ && firstFailure.empty()) {
    LoggerStream(handler_.logger(), Level::WARN) << "Tims feature file '" << handler_.path() << "': " << skipped_.count
                                                 << " rows that could not be stored were skipped";
  }
  // The insert failure takes precedence in the exception; a rollback, index or closing error that
  // came on top of it is only logged.
  if (failed_) {
    if (!firstFailure.empty()) logError("Tims feature file '" + handler_.path() + "': " + firstFailure);
    QARN_THROW(std::runtime_error("Tims feature file '" + handler_.path() +
                                  "': every row of this writer was rolled back because an insert failed: " + failure_));
  }
  if (!firstFailure.empty()) QARN_THROW(std::runtime_error("Tims feature file '" + handler_.path() + "': " + firstFailure));
}

// The first error of the whole closing sequence stays in `firstFailure` for the caller to report,
// and later ones go to the log. After a failed commit, for example, an index error is logged and
// the commit error kept. Failing indexes do not stop the connection from being closed.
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

// Keeps only the first failure, as later ones are often its consequences. The flag is set before
// the text is copied, so running out of memory there loses the message but not the failed state.
void TimsFeatureWriterImpl::markFailed(std::exception_ptr const& failure) noexcept {
  if (failed_) return;
  failed_ = true;
  try {
    failure_ = messageOf(failure);
  } catch (...) {
  }
}

// Runs `work` and marks the writer as failed on any exception before passing it on. Work is still
// accepted after an earlier failure while the transaction is open, but its rows are discarded when
// the transaction ends.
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
  // Checked outside guarded(), so an empty identifier is refused without failing the writer or
  // ending the transaction.
  if (analysisIdentifier.empty()) QARN_THROW(std::runtime_error("Invalid empty analysis identifier"));
  guarded([&] {
    // Ends the transaction of the previous analysis, whose rows a later failure can then no longer
    // undo. failed_ is not reset, so close() still throws after a rollback here.
    if (failed_) {
      handler_.rollback();
    } else {
      handler_.endTransaction();
    }
    // Begun before the switch so that a new Analysis row belongs to the same transaction as its
    // rows.
    handler_.beginTransaction();
    handler_.changeAnalysis(analysisIdentifier);
  });
}

void TimsFeatureWriterImpl::insertTimsClusters(ClusterTable const& clusters, bool withRawPeaks) {
  if (!withRawPeaks) {
    // The storable rows in order, written with few statements.
    guarded([&] {
      std::vector<std::size_t> rows;
      rows.reserve(clusters.size());
      // Counts skipped rows too, because `rows` holds positions in `clusters`: of four clusters
      // with a NaN in the second, it becomes 0, 2, 3.
      std::size_t index = 0;
      for (auto const cluster : clusters) {
        std::int64_t const clusterId = cluster.get<tags::ID>();
        if (char const* column = unstorableColumn(cluster)) {
          skipped_.clusters.insert(clusterId);
          skip("cluster id " + std::to_string(clusterId), std::string(column) + " is NaN");
        } else {
          rows.push_back(index);
        }
        ++index;
      }
      handler_.writeClusterEntries(clusters, rows);
    });
    return;
  }
  guarded([&] {
    for (auto const cluster : clusters) {
      std::int64_t const clusterId = cluster.get<tags::ID>();
      if (char const* column = unstorableColumn(cluster)) {
        skipped_.clusters.insert(clusterId);
        skip("cluster id " + std::to_string(clusterId), std::string(column) + " is NaN");
        continue;
      }
      // The cluster goes first because writePeakEntry() needs its producer id to be written
      // already. A skipped cluster takes its raw peaks with it.
      handler_.writeClusterEntry(cluster);
      if (!withRawPeaks) continue;
      std::size_t k = 0;
      for (auto const peak : cluster.get<tags::Peaklist>()) {
        if (char const* column = unstorableColumn(peak)) {
          skip("raw peak " + std::to_string(k) + " of cluster id " + std::to_string(clusterId), std::string(column) + " is NaN");
        } else {
          handler_.writePeakEntry(peak, clusterId);
        }
        ++k;
      }
    }
  });
}

void TimsFeatureWriterImpl::insertFeature(FeatureTable const& features) {
  guarded([&] {
    std::vector<std::size_t> rows;
    rows.reserve(features.size());
    std::size_t index = 0;
    for (auto const& feature : features) {
      std::size_t const at = index++;
      std::int64_t const featureId = feature.get<tags::ID>();
      std::string reason;
      if (char const* column = unstorableColumn(feature)) reason = std::string(column) + " is NaN";
      // One missing cluster drops the whole feature. If feature 7 maps to clusters 3 and 5 and 5
      // was skipped, 7 is skipped as well and recorded, so insertPrecursorFeatureMapping() leaves
      // out its links.
      for (auto const mapping : feature.get<FeatureClusterMapping>()) {
        if (!reason.empty()) break;
        if (skipped_.clusters.count(mapping.get<tags::ID>()) != 0)
          reason = "its cluster id " + std::to_string(mapping.get<tags::ID>()) + " was not stored";
      }
      if (!reason.empty()) {
        skipped_.features.insert(featureId);
        skip("feature id " + std::to_string(featureId), reason);
        continue;
      }
      rows.push_back(at);
    }
    handler_.writeFeatureEntries(features, rows);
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
    for (auto const& precursor : precursors) {
      if (char const* column = unstorableColumn(precursor)) {
        skipped_.precursors.insert(precursor.number);
        skip("precursor #" + std::to_string(precursor.number), std::string(column) + " is NaN");
        continue;
      }
      handler_.writePrecursorInformation(precursor);
    }
  });
}

void TimsFeatureWriterImpl::insertPrecursorFeatureMapping(PrecursorFeatureAssignment const& assignment) {
  guarded([&] {
    for (auto const& [precursorNumber, featureIds] : assignment) {
      if (skipped_.precursors.count(precursorNumber) != 0) continue;
      for (auto const featureId : featureIds) {
        // The range test comes before the cast: 18446744073709551615 would turn into -1 and could
        // match a skipped feature with that id.
        bool const skippedFeature =
            featureId <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
            skipped_.features.count(static_cast<std::int64_t>(featureId)) != 0;
        if (!skippedFeature) handler_.writeFeaturePrecursorMapping(featureId, precursorNumber);
      }
    }
  });
}

// Returns `peaks` itself when nothing has to be left out, which avoids a copy, and otherwise the
// filled `storable`. The caller passes `storable` empty and keeps both tables alive while using
// the result.
MsmsPeakTable const& TimsFeatureWriterImpl::storablePeaks(MsmsPeakTable const& peaks, MsmsPeakTable& storable,
                                                          std::unordered_set<std::uint64_t>& skippedIds) {
  bool all = true;
  for (auto const peak : peaks) all = all && unstorableColumn(peak) == nullptr;
  if (all) return peaks;
  for (auto const peak : peaks) {
    if (char const* column = unstorableColumn(peak)) {
      skippedIds.insert(peak.get<tags::ID>());
      skip("MS/MS peak id " + std::to_string(peak.get<tags::ID>()), std::string(column) + " is NaN");
    } else {
      storable.push_back({peak.get<tags::ID>(), peak.get<tags::MZ>(), peak.get<tags::Intensity>()});
    }
  }
  return storable;
}

void TimsFeatureWriterImpl::linkPeaklist(std::int64_t peaklistRowId, std::vector<std::uint64_t> const& precursorNumbers) {
  for (auto const number : precursorNumbers) {
    if (skipped_.precursors.count(number) == 0) handler_.writeMsmsPeaklistToPrecursorMapping(peaklistRowId, number);
  }
}

void TimsFeatureWriterImpl::insertMsmsPeaklist(MsmsPeakTable const& peaks,
                                               std::vector<std::uint64_t> const& precursorNumbers) {
  guarded([&] {
    // An empty list stores nothing, not even links to the precursors.
    if (peaks.empty()) return;
    MsmsPeakTable storable;
    std::unordered_set<std::uint64_t> skippedIds;
    // Peak ids are unique only within one peak list, so entries of the previous list must not
    // remain.
    peakMap_.clear();
    std::int64_t const peaklistRowId = handler_.writeMsmsPeaklist(storablePeaks(peaks, storable, skippedIds), peakMap_);
    linkPeaklist(peaklistRowId, precursorNumbers);
  });
}

// Only the lookup matters and the row id is dropped. An exception from it fails the writer just as
// a failed insert does.
void TimsFeatureWriterImpl::requirePrecursor(std::uint64_t precursorNumber) {
  guarded([&] {
    // A precursor skipped here is not linked (linkPeaklist), the same as when it is written.
    if (skipped_.precursors.count(precursorNumber) == 0) handler_.getInternalPrecursorId(precursorNumber);
  });
}

void TimsFeatureWriterImpl::insertChargeStates(ChargeStateTable const& chargeStates, MsmsPeakTable const& peaks,
                                               std::vector<std::uint64_t> const& precursorNumbers) {
  guarded([&] {
    MsmsPeakTable storable;
    std::unordered_set<std::uint64_t> skippedIds;
    peakMap_.clear();
    std::optional<std::int64_t> peaklistRowId;
    // Unlike in insertMsmsPeaklist(), precursors alone are enough to store a peak list, here an
    // empty one that carries the links. With neither, the charge states get no peak list.
    if (!peaks.empty() || !precursorNumbers.empty())
      peaklistRowId = handler_.writeMsmsPeaklist(storablePeaks(peaks, storable, skippedIds), peakMap_);
    for (auto const chargeState : chargeStates) {
      std::string reason;
      if (char const* column = unstorableColumn(chargeState)) reason = std::string(column) + " is NaN";
      auto const& mono = chargeState.get<MonoIsotopicPeakIndex>();
      if (reason.empty() && mono && skippedIds.count(*mono) != 0) reason = "its peak id " + std::to_string(*mono) + " was not stored";
      // Peaks skipped above are absent from peakMap_, and a missing peak makes writeChargeState()
      // fail. With peak 2 skipped, a charge state on peaks 1 and 2 is therefore left out, while
      // one on 1 and 3 is written.
      for (auto const index : chargeState.get<PeakIndex>()) {
        if (!reason.empty()) break;
        if (skippedIds.count(index) != 0) reason = "its peak id " + std::to_string(index) + " was not stored";
      }
      if (!reason.empty()) {
        skip("charge state with m/z " + std::to_string(chargeState.get<tags::MZ>()), reason);
        continue;
      }
      handler_.writeChargeState(chargeState, peaklistRowId, peakMap_);
    }
    // Flushes the pending charge states while still under guarded(), so that an error in storing
    // them is recorded by this call.
    handler_.finishChargeStates();
    if (peaklistRowId) linkPeaklist(*peaklistRowId, precursorNumbers);
  });
}

}  // namespace qarn::io::timsfeature
