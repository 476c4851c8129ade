#pragma once

#include <zorvex/algos/fill_peak_selector.hpp>
#include <zorvex/zorvex_compound.hpp>

#include <pelorin/i_lcms_result_service.hpp>
#include <pelorin/msn_chunk.hpp>

#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace qarn::zvx {

/// Body of the serial sink "MsmsPelorinOutput" of the top-level workflow: hands the MS/MS spectrum
/// of every output compound to the result service under the run's task id. Each compound becomes
/// one spectrum record: the precursor's isolation, collision energy, fragmentation type, charge and
/// number, and a feature list of one "ChargeState" entry per deconvoluted component (its isotope
/// peaks as "BasicPeak" members, the component's main peak annotated "monoisotopic"; "deamidation"
/// on a possible deamidation) followed by fill peaks that the deconvolution left unassigned, chosen
/// by `fillStrategy` ("topN" or "threshold"; anything else adds none).
///
/// Spectra are collected into chunks of `chunkSize`; each full chunk goes out at once, numbered from
/// 1. The last, partial chunk goes out in commit(), the completion step of a run that completed;
/// a failure there is thrown and fails the run. discard() and the destructor only log what was left
/// unsent; they never throw.
///
/// A failure while handling a compound (no service available, a component without main peak, a
/// failing call) ends the item with the event "OutputMsmsError" carrying the failure's message.
/// A failed send keeps its spectra, which go out again with the next send under the next number.
///
/// With `enable` false (command-line mode) it does nothing. One body serves the node; it is not
/// for concurrent callers.
class PelorinMsmsOutput {
public:
  using input_typelist = boost::mpl::vector<ZorvexCompound>;
  using FeatureList = qarn::pelorin::processing::medivar::common::features::FeatureList;
  using MSnInfo = qarn::pelorin::processing::medivar::common::features::MSnInfo;
  using MsNChunk = qarn::pelorin::processing::medivar::common::features::MsNChunk;

  PelorinMsmsOutput();
  PelorinMsmsOutput(PelorinMsmsOutput const&) = delete;
  PelorinMsmsOutput& operator=(PelorinMsmsOutput const&) = delete;
  /// Logs what was left unsent; never sends and never throws.
  ~PelorinMsmsOutput();

  /// "enable" (bool, true, required), "taskId" (text, required), "chunkSize" (int, 100, 1 to the
  /// largest int), "fillStrategy" (text, "topN") and "fillNonDeconvolutedValue" (double, 150.0).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// "OutputMsmsError".
  static void getEventList(std::set<std::string>& events);
  /// Reads the five parameters; enabled with an empty task identifier throws
  /// std::runtime_error "Can not accept empty taskId!"; a task identifier that is not UTF-8 fails,
  /// naming the key.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  /// Adds the compound's spectrum to the chunk and sends the chunk when it is full.
  void consume(ZorvexCompound const& compound, qarn::mavo::IMetaData const& meta);

  /// Completion of a run that completed: sends the last, partial chunk (nothing when it is empty)
  /// through the handle of the latest item. std::runtime_error naming the number of spectra and
  /// the cause when it cannot be sent; the spectra stay for discard().
  void commit();
  /// Completion of a failed or aborted run: drops the unsent spectra with a WARN line counting
  /// them; never throws.
  void discard() noexcept;

  /// "CID" for 1, "ETD" for 2, "CID" with a DEBUG line for any other mode.
  std::wstring convertFragmentationMode(int mode) const;
  /// Appends one charge-state entry per component of every compound of `list`; returns the
  /// number of entries appended and the largest component sum intensity (0 without components).
  /// A component without main peak fails with the deconvolution's error.
  std::pair<std::size_t, double> convertDeconvolutedPeaksToFeatureList(qarn::algorithm::MsDeconvolutionCompoundList const& list,
                                                                        FeatureList& features) const;
  /// Appends the fill peaks chosen among the unassigned peaks of `list`: "topN" takes of the
  /// floor(fillNonDeconvolutedValue + 0.5) most intense those above intensity 10 ("BasicPeak");
  /// "threshold" takes those above fillNonDeconvolutedValue x `largest` and, whatever their
  /// intensity, those at sorted position j with `entries` + j <= 14 (no type). None when
  /// fillNonDeconvolutedValue is not above 0. Peaks of equal intensity come in no defined order.
  void addNonDeconvolutedPeaksToFeatureList(qarn::algorithm::MsDeconvolutionCompoundList const& list, FeatureList& features,
                                            double largest, std::size_t entries);

  bool isEnabled() const { return enable_; }
  std::wstring const& getTaskId() const { return taskId_; }
  /// The spectra collected and not yet sent.
  std::size_t pendingSpectra() const { return chunk_.spectra.size(); }

  /// The callback of the current item (not owned; set by the sink node around each call).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  MSnInfo makeSpectrum(ZorvexCompound const& compound);
  /// Numbers the chunk (the number stays advanced when the call fails), sends it and empties it.
  void sendChunk();

  mutable qarn::logging::Logger logger_;
  bool enable_ = false;
  std::wstring taskId_;
  std::uint64_t chunkSize_ = 100;
  std::string fillStrategyText_;
  FillStrategy fillStrategy_ = FillStrategy::topN;
  double fillNonDeconvolutedValue_ = 150.0;

  MsNChunk chunk_;
  std::shared_ptr<qarn::pelorin::processing::medivar::zvx::ILcmsResultService> service_;
  FillPeakSelector fillSelector_;
};

}  // namespace qarn::zvx
