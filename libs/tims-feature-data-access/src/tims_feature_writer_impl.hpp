#pragma once

#include "sqlite_handler.hpp"
#include "unstorable_rows.hpp"

#include <qarn/io/timsfeature/feature_file_tables.hpp>
#include <qarn/io/timsfeature/tims_feature_writer_options.hpp>

#include <datastructures/precursor_info.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace qarn::io::timsfeature {

/// The writer behind TimsFeatureWriter: the handler, the transaction and the failure mark, which
/// an insert sets when it throws and which is never cleared.
class TimsFeatureWriterImpl {
public:
  TimsFeatureWriterImpl(boost::filesystem::path const& path, std::string const& analysisIdentifier,
                        TimsFeatureWriterOptions const& options);
  TimsFeatureWriterImpl(TimsFeatureWriterImpl const&) = delete;
  TimsFeatureWriterImpl& operator=(TimsFeatureWriterImpl const&) = delete;
  /// Rolls back, adds the indexes and closes when close() was not called; never throws.
  ~TimsFeatureWriterImpl();

  void close();
  bool failed() const { return failed_; }
  bool closed() const { return closed_; }
  std::size_t skippedRows() const { return skipped_.count; }

  void changeAnalysis(std::string const& analysisIdentifier);
  void insertTimsClusters(ClusterTable const& clusters, bool withRawPeaks);
  void insertFeature(FeatureTable const& features);
  void insertProcessingParameters(std::vector<ProcessingParameter> const& parameters, bool boundToAnalysis);
  void insertPrecursorInformation(std::vector<qarn::algorithm::PrecursorInfo> const& precursors);
  void insertPrecursorFeatureMapping(PrecursorFeatureAssignment const& assignment);
  void insertMsmsPeaklist(MsmsPeakTable const& peaks, std::vector<std::uint64_t> const& precursorNumbers);
  void requirePrecursor(std::uint64_t precursorNumber);
  void insertChargeStates(ChargeStateTable const& chargeStates, MsmsPeakTable const& peaks,
                          std::vector<std::uint64_t> const& precursorNumbers);

private:
  /// Runs one insert operation inside the open transaction; when it throws, marks the writer
  /// failed and lets the exception pass.
  template <class Work>
  void guarded(Work&& work);
  void markFailed(std::exception_ptr const& failure) noexcept;
  /// The closing steps after the transaction has ended: indexes, then the connection. Each
  /// failure is kept in `firstFailure` when it is the first, else logged.
  void buildIndexesAndClose(std::string& firstFailure) noexcept;
  void logError(std::string const& message) noexcept;
  void skip(std::string const& row, std::string const& reason) { skipped_.skip(handler_.logger(), handler_.path(), row, reason); }
  /// The peaks of a peak list that can be stored, or `peaks` itself when all can; `skippedIds`
  /// receives the ids of the others.
  MsmsPeakTable const& storablePeaks(MsmsPeakTable const& peaks, MsmsPeakTable& storable,
                                     std::unordered_set<std::uint64_t>& skippedIds);
  /// The precursor links of a peak list, without the precursors that were not stored.
  void linkPeaklist(std::int64_t peaklistRowId, std::vector<std::uint64_t> const& precursorNumbers);

  SQLiteHandler handler_;
  /// The peak ids of the peak list being written, kept between calls so that its room is reused.
  SQLiteHandler::PeakMap peakMap_;
  bool failed_ = false;
  bool closed_ = false;
  std::string failure_;
  SkippedRows skipped_;
};

}  // namespace qarn::io::timsfeature
