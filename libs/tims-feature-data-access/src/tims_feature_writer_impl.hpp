#pragma once

#include "sqlite_handler.hpp"

#include <qarn/io/timsfeature/feature_file_tables.hpp>
#include <qarn/io/timsfeature/tims_feature_writer_options.hpp>

#include <datastructures/precursor_info.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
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

  void changeAnalysis(std::string const& analysisIdentifier);
  void insertTimsClusters(ClusterTable const& clusters, bool withRawPeaks);
  void insertFeature(FeatureTable const& features);
  void insertProcessingParameters(std::vector<ProcessingParameter> const& parameters, bool boundToAnalysis);
  void insertPrecursorInformation(std::vector<qarn::algorithm::PrecursorInfo> const& precursors);
  void insertPrecursorFeatureMapping(PrecursorFeatureAssignment const& assignment);
  void insertMsmsPeaklist(MsmsPeakTable const& peaks, std::vector<std::uint64_t> const& precursorNumbers);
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

  SQLiteHandler handler_;
  bool failed_ = false;
  bool closed_ = false;
  std::string failure_;
};

}  // namespace qarn::io::timsfeature
