#pragma once

#include <zorvex/algos/i_mgf_formatter.hpp>
#include <zorvex/algos/mgf_peak_list_writer.hpp>
#include <zorvex/algos/record_buffer.hpp>
#include <zorvex/algos/staged_text_file.hpp>
#include <zorvex/feature_finder.hpp>
#include <zorvex/zorvex_compound.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <boost/mpl/vector.hpp>

#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace qarn::zvx {

/// Body of the serial sink node "MGFOutput": writes every output compound of a run as MGF
/// records (between "BEGIN IONS" and "END IONS": header lines of the title style chosen by
/// `mgfMode`, then the deisotoped or raw peak lines) into one file inside the acquisition
/// directory, named after it (run7.d gives run7.mgf). A compound without features gives one
/// record; with features one record per feature row, or one multi-peptide record.
///
/// The file appears only when the run completed: the records go to a temporary file created
/// exclusively in the acquisition directory, and commit(), the completion step of the run,
/// renames it over the MGF name (replacing an older file, logged at INFO). discard(), or
/// destroying the body without commit(), removes the temporary file, so a failed or aborted run
/// leaves no new MGF and an older one untouched. Each record is assembled in memory and written
/// whole; the first write error fails the call with a std::runtime_error naming the file, and so
/// does every later call.
///
/// `FF` is FeatureFinder3d or FeatureFinder4d: which assigned-feature rows of the compound are
/// read. One body serves the node; it is not for concurrent callers.
template <class FF>
class MGFOutput : public MgfPeakListWriter {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, ZorvexCompound>;

  MGFOutput();
  MGFOutput(MGFOutput const&) = delete;
  MGFOutput& operator=(MGFOutput const&) = delete;
  /// Removes the temporary file unless commit() moved it into place; never throws.
  ~MGFOutput();

  /// "enable", "fillStrategy", "fillNonDeconvolutedValue", "cutTooHighMasses",
  /// "convertToSingleCharge", "deisotopedPeaklist", "mgfMode", "enableMultiPeptideEntries".
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// None.
  static void getEventList(std::set<std::string>&) {}
  /// Reads the parameters and installs the title style. Refuses (std::invalid_argument naming
  /// both keys) the msbrolan style with `enableMultiPeptideEntries`, which it cannot write.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Writes the records of one compound (nothing when disabled). The first enabled call creates
  /// the temporary file; std::runtime_error "Couldn't open output file <name>: <reason>" when it
  /// cannot (also for an acquisition file name without directory).
  void consume(qarn::io::mavo::MsInputInfo const& info, ZorvexCompound const& compound, qarn::mavo::IMetaData const& meta);

  /// Completion of a run that completed: moves the finished file to the MGF name. Does nothing
  /// when no compound was written (no file is created and an existing MGF stays). Throws
  /// std::runtime_error naming the file when it cannot finish the file, and after an earlier
  /// write failure.
  void commit();
  /// The first half of commit() for a commit of several outputs together (commitOutputFiles):
  /// finishes the file and returns it, still under its temporary name (nothing when no compound
  /// was written); no further records are taken. commit() afterwards only forgets a file that
  /// was moved. Throws as commit().
  std::vector<TemporaryOutputFile*> pendingFiles();
  /// Completion of a failed or aborted run: removes the temporary file; never throws.
  void discard() noexcept;

  /// The MGF name (empty until the first enabled call).
  std::string const& fileName() const { return mgfFileName_; }

  /// The MGF name for an acquisition: the directory part of `fileName`, "/", the acquisition's
  /// short name without its ".d" (or ".D") ending, then ".mgf" (run7.d gives run7.mgf, run7
  /// gives run7.mgf, run.7 gives run.7.mgf). Empty when `fileName` has no directory separator.
  static std::string mgfFileNameFor(qarn::io::mavo::MsInputInfo const& info);

private:
  void openFile(qarn::io::mavo::MsInputInfo const& info);
  void selectStyle(std::string const& mode);
  void writeRecords(qarn::io::mavo::MsInputInfo const& info, ZorvexCompound const& compound);
  /// Appends the peak lines for `limit` to the record, made once per compound and limit.
  void appendPeakLines(ZorvexCompound const& compound, std::optional<double> limit);
  void finishRecord();

  std::unique_ptr<IMgfFormatter<FF>> formatter_;
  bool enable_ = false;
  std::string mgfMode_;
  bool cutTooHighMasses_ = false;
  bool multiPeptideEntries_ = false;
  bool deisotopedPeaklist_ = true;

  std::string mgfFileName_;
  std::unique_ptr<StagedTextFile> file_;
  bool failed_ = false;
  bool completed_ = false;

  RecordBuffer recordBuffer_;
  std::ostream record_;
  RecordBuffer peakBuffer_;
  std::ostream peaks_;
  /// The limit the peak lines in peakBuffer_ were made for; empty while they are not valid.
  std::optional<std::optional<double>> peakLinesLimit_;
};

extern template class MGFOutput<FeatureFinder3d>;
extern template class MGFOutput<FeatureFinder4d>;

}  // namespace qarn::zvx
