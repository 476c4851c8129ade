#pragma once

#include <qarn/io/timsfeature/feature_file_tables.hpp>
#include <qarn/io/timsfeature/invalid_id.hpp>
#include <qarn/io/timsfeature/schema_constants.hpp>
#include <qarn/io/timsfeature/tims_feature_writer_options.hpp>

#include <datastructures/precursor_info.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qarn::io::timsfeature {

class TimsFeatureWriterImpl;

/// Writes one analysis at a time into a ".features" result file (SQLite, "TIMS-FEATURE" 2.0).
///
/// Construction creates a missing file with its schema, or checks the identity of an existing
/// one, selects the analysis by its identifier (creating and committing its Analysis row when it
/// is new), loads the producer ids the file already holds for it, and begins one immediate
/// transaction, which holds the file's write lock until the writer ends. Every insert lands in
/// that transaction and translates producer ids into row ids of the current analysis.
///
/// A failed insert marks the writer failed for good: its exception passes to the caller and every
/// row of the writer is rolled back when it ends. End a writer with close(), which commits (or
/// rolls back when marked), adds the file's indexes, closes the file and throws when the writer
/// was marked failed or any of these steps failed. A writer destroyed without close() (an
/// exception unwinding, an abandoned run) rolls back, adds the indexes, closes and never throws.
///
/// A row that holds NaN in a column that must hold a number cannot be stored (SQLite would bind
/// it as NULL, and the refusal would end the whole transaction). Such a row is skipped instead,
/// with one WARN naming it (the first 20; further ones are only counted), and so are the rows that
/// refer to it (a cluster's raw peaks and its features, a feature's mapping and assignments, a
/// precursor's frames, assignments and peak-list links, a peak's charge states); close() reports
/// the count at WARN. The rest is written.
///
/// One thread at a time uses a writer; keep at most one writer on a file at a time. A second
/// writer waits for the busy timeout of its connection and then fails with CppSQLite3Exception.
class TimsFeatureWriter {
public:
  /// Fails with CppSQLite3Exception when the file cannot be opened, a statement does not compile
  /// or the transaction cannot begin (busy), with std::runtime_error "Invalid sqlite format in
  /// <path>" when an existing file is not a "TIMS-FEATURE" 2.0 file, and with
  /// "Invalid empty analysis identifier".
  TimsFeatureWriter(boost::filesystem::path const& path, std::string const& analysisIdentifier);
  TimsFeatureWriter(boost::filesystem::path const& path, std::string const& analysisIdentifier,
                    TimsFeatureWriterOptions const& options);
  TimsFeatureWriter(TimsFeatureWriter&&) noexcept;
  TimsFeatureWriter& operator=(TimsFeatureWriter&&) noexcept;
  TimsFeatureWriter(TimsFeatureWriter const&) = delete;
  TimsFeatureWriter& operator=(TimsFeatureWriter const&) = delete;
  /// Without a preceding close(): rolls back, adds the indexes and closes; never throws
  /// (failures are logged at ERROR).
  ~TimsFeatureWriter();

  /// Commits the transaction (rolls it back when the writer is marked failed), adds the indexes
  /// and closes the file. Then throws std::runtime_error naming the file when the writer was
  /// marked failed or the commit, the index build or the closing failed. The writer is closed
  /// afterwards in every case; a second close() does nothing.
  void close();

  /// True once an insert (or an analysis change) has failed: the writer's rows will be rolled back.
  bool failed() const;
  /// True until close() or a move.
  bool isOpen() const;
  /// Rows skipped because they could not be stored (not counting the rows that refer to them).
  std::size_t skippedRows() const;
  /// The first column of `precursor` that cannot be stored (it holds NaN); nullptr when none.
  static char const* unstorableColumn(qarn::algorithm::PrecursorInfo const& precursor);

  /// Ends the open transaction (a rollback when marked failed, else a commit), begins a new one
  /// and makes the given analysis current, creating its row inside the new transaction when it is
  /// new. The same identifier as the current one keeps the id maps as they are. An empty
  /// identifier is rejected before anything happens.
  void changeAnalysis(std::string const& analysisIdentifier);

  /// One cluster row per table row, in order, each followed by its raw peaks when `withRawPeaks`.
  void insertTimsClusters(ClusterTable const& clusters, bool withRawPeaks);
  /// One feature row per table row, in order, each followed by one row per entry of its cluster
  /// mapping. The mapped clusters must have been inserted into the current analysis before;
  /// otherwise InvalidId "Invalid clusterId [<id>] for analysis [<identifier>]".
  void insertFeature(FeatureTable const& features);
  /// One parameter row each, in order; `boundToAnalysis` false leaves their AnalysisId NULL.
  void insertProcessingParameters(std::vector<ProcessingParameter> const& parameters, bool boundToAnalysis);
  /// One precursor row each, in order, with its MS/MS frame rows when it has QUELF information.
  void insertPrecursorInformation(std::vector<qarn::algorithm::PrecursorInfo> const& precursors);
  /// One feature-precursor row per feature id of each precursor, precursors ascending. Unknown
  /// ids: InvalidId "Invalid featureId [..." or "Invalid precursorId [<number>] for analysis [...]".
  void insertPrecursorFeatureMapping(PrecursorFeatureAssignment const& assignment);
  /// Nothing when `peaks` is empty; else one peak list with its peaks, linked to each precursor.
  void insertMsmsPeaklist(MsmsPeakTable const& peaks, std::vector<std::uint64_t> const& precursorNumbers);
  /// Nothing when the current analysis holds the precursor `precursorNumber` (or skipped it as
  /// unstorable); otherwise InvalidId "Invalid precursorId [<number>] for analysis [...]", which
  /// marks the writer failed as a failed insert does. Lets a caller that stores peak lists later
  /// refuse an unknown precursor at once.
  void requirePrecursor(std::uint64_t precursorNumber);
  /// When `peaks` has rows or `precursorNumbers` is not empty, first one peak list with its peaks
  /// (possibly none); then one charge-state row per row of `chargeStates` pointing to that list
  /// (NULL without one) with its peak links; then the list's links to the precursors. A peak index
  /// missing from `peaks`: InvalidId "Invalid peakId [..." or "Invalid monositopic peakId [...".
  void insertChargeStates(ChargeStateTable const& chargeStates, MsmsPeakTable const& peaks,
                          std::vector<std::uint64_t> const& precursorNumbers);

private:
  TimsFeatureWriterImpl& impl(char const* operation);

  std::unique_ptr<TimsFeatureWriterImpl> impl_;
};

}  // namespace qarn::io::timsfeature
