#pragma once

#include <zorvex/algos/fill_peak_selector.hpp>
#include <zorvex/feature_finder.hpp>
#include <zorvex/zorvex_compound.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>
#include <qarn/io/timsfeature/feature_file_tables.hpp>
#include <qarn/io/timsfeature/tims_feature_writer.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qarn::zvx {

/// Body of the serial sink node "MsmsSqliteOutput": stores the MS/MS part of every output
/// compound in the acquisition's ".features" file, which the feature writer of the same run has
/// written before: one MS/MS peak list with its peaks (the charge states' peaks plus fill peaks,
/// or every peak), one deisotoped charge state per deconvoluted component linked to its peaks
/// and its monoisotopic peak, and the link of the peak list to the compound's precursor.
///
/// Inside a run whose ".features" file stays under a temporary name until the run's completion
/// step, a locator (setFeaturesFileLocator) names that file; without a locator the file under the
/// output name is opened.
///
/// The first enabled item opens a TimsFeatureWriter on the file, whose one transaction holds every
/// MS/MS row of the run. An item checks its precursor against the file at once and keeps its rows
/// ready; the rows of `kPeakListsPerInsert` items go into the file together, the rest at commit(),
/// in item order (the same rows and row ids as one item at a time). Inserting them in one run keeps
/// the allocations of the items' own tables away from the page allocations of SQLite, which the
/// allocator otherwise slows down by tidying those freed blocks up before each new page. The rows become part of the file only through commit(), the completion
/// step of a run that completed; discard(), or destroying the body without commit(), rolls them
/// all back, leaving the feature writer's rows as they were. A precursor unknown to the file
/// fails the item (the writer's InvalidId) and the run with it, apart from a precursor that
/// cannot be stored (NaN in a required field; the feature writer skipped it): its peak list is
/// skipped with one WARN naming it, and commit() reports their count at WARN.
///
/// `FF` is FeatureFinder3d or FeatureFinder4d; both behave alike. One body serves the node; it
/// is not for concurrent callers.
template <class FF>
class MsmsSqliteOutput {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, ZorvexCompound>;
  using PeakTable = qarn::io::timsfeature::MsmsPeakTable;
  using ChargeStateTable = qarn::io::timsfeature::ChargeStateTable;

  MsmsSqliteOutput();
  MsmsSqliteOutput(MsmsSqliteOutput const&) = delete;
  MsmsSqliteOutput& operator=(MsmsSqliteOutput const&) = delete;
  /// Rolls the MS/MS rows back unless commit() stored them; never throws.
  ~MsmsSqliteOutput();

  /// "enable", "fillStrategy", "fillNonDeconvolutedValue", "writeAllRawPeaks".
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// None.
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// The file of the run under an output name: the new file's temporary name, or empty when the
  /// run has written none.
  using FeaturesFileLocator = std::function<std::string(std::string const& outputName)>;
  /// Makes the first enabled item open the file that `locator` names for the output name.
  void setFeaturesFileLocator(FeaturesFileLocator locator) { locator_ = std::move(locator); }
  /// Inside a run whose feature writer may still be writing the file: until `written` holds
  /// true (set by another thread once the writer is done), items only keep their rows, and
  /// the first item after it (or commit()) opens the file, checks the precursors of the kept
  /// items and stores them. So the items' own work runs while the feature writer writes.
  void setFeaturesWrittenFlag(std::shared_ptr<std::atomic<bool> const> written) { written_ = std::move(written); }

  /// Stores one compound (nothing when disabled). The first enabled call opens the file
  /// `makeOutputFilename`(info, "features") for the analysis `makeDataDirectoryName`(info), or
  /// the file the locator names for it; std::runtime_error "Couldn't open output file <path>:
  /// <reason>" when it cannot, also when the file does not exist or the locator names none (the
  /// feature writer of the run writes it first).
  void consume(qarn::io::mavo::MsInputInfo const& info, ZorvexCompound const& compound, qarn::mavo::IMetaData const& meta);

  /// Completion of a run that completed: commits the MS/MS rows and closes the file (the
  /// writer's close()). Does nothing when no item was stored. std::runtime_error naming the file
  /// when the commit fails or an insert had failed; no MS/MS row remains then.
  void commit();
  /// Completion of a failed or aborted run: rolls every MS/MS row of the run back and closes the
  /// file; never throws.
  void discard() noexcept;

  /// The charge-state table of a deconvolution result: per component of every compound, in
  /// order, its main-peak m/z, summed intensity, charge (0 when unknown), main-peak index and the
  /// indices of its peaks. A component without main peak fails with getMainPeak's error.
  static ChargeStateTable makeDeisotopedMsmsPeaklist(qarn::algorithm::MsDeconvolutionCompoundList const& list);

  /// Appends the fill peaks (index, m/z, intensity) among the unassigned peaks to `peaks`: the
  /// MGF writer's rule, with every component of every compound counted and the largest summed
  /// intensity of all components as reference.
  void appendAdditionalSinglePeaks(qarn::algorithm::MsDeconvolutionCompoundList const& list, PeakTable& peaks) const;

  /// Items whose rows go into the file together.
  static constexpr std::size_t kPeakListsPerInsert = 256;

  /// The ".features" file (empty until the first enabled item).
  std::string const& fileName() const { return path_; }

private:
  /// The rows of one item, ready for the writer.
  struct PendingPeakList {
    ChargeStateTable chargeStates;
    PeakTable peaks;
    std::vector<std::uint64_t> precursors;
  };

  void openWriter(qarn::io::mavo::MsInputInfo const& info);
  void fillPeakTable(qarn::algorithm::MsDeconvolutionCompoundList const& list, std::uint64_t number, PeakTable& peaks);
  /// True once the file may be opened (no flag, or the feature writer is done).
  bool featuresWritten() const { return !written_ || written_->load(std::memory_order_acquire); }
  /// Opens the writer and checks the precursors of the items kept before.
  void openWriterForPending(qarn::io::mavo::MsInputInfo const& info);
  /// Hands the pending items to the writer in order; none is pending afterwards, also when the
  /// writer fails.
  void insertPending();

  mutable qarn::logging::Logger logger_;
  bool enable_ = false;
  bool writeAllRawPeaks_ = false;
  double fillValue_ = 0.0;
  std::string fillStrategyText_;
  FillStrategy fillStrategy_ = FillStrategy::none;

  FeaturesFileLocator locator_;
  std::shared_ptr<std::atomic<bool> const> written_;
  /// The description of the first item, for a file opened at commit().
  std::optional<qarn::io::mavo::MsInputInfo> info_;
  std::string path_;
  std::unique_ptr<qarn::io::timsfeature::TimsFeatureWriter> writer_;
  bool completed_ = false;
  std::size_t skippedPeakLists_ = 0;

  std::vector<PendingPeakList> pending_;
  mutable FillPeakSelector fillSelector_;
};

extern template class MsmsSqliteOutput<FeatureFinder3d>;
extern template class MsmsSqliteOutput<FeatureFinder4d>;

}  // namespace qarn::zvx
