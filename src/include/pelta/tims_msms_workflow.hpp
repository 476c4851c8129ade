#pragma once

#include <pelta/split_quelf_data.hpp>

#include <zorvex/i_msms_limited_workflow.hpp>

#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>
#include <ioutils/ms_input_info.hpp>

#include <datastructures/precursor_info.hpp>
#include <mavo/nodes/i_limiter_node.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/simple_workflow.hpp>
#include <ms-deconvolution/ms_deconvolution.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>
#include <parameters/parameter_set.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>
#include <string>

namespace qarn::zvx::pelta {

/// What enters the QUELF MS/MS sub-workflow per analysis: its description and the reader's
/// precursor selection.
using MsmsInputTypes = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::io::mavo::QuelfReaderConfig>;
/// What leaves it per precursor: the deconvoluted peak list and the precursor record.
using MsmsOutputTypes = boost::mpl::vector<qarn::algorithm::MsDeconvolutionCompoundList, qarn::algorithm::PrecursorInfo>;

/// The QUELF MS/MS sub-workflow: reads the precursors of one analysis one after another
/// ("MsmsSource", at most `kPrecursorsInFlight` in the graph until released through
/// getMsmsLimiterNode), separates every summed peak list from its precursor record, describes it
/// ("MakePeaklistInfo"), makes its deconvolution parameters ("MSMSDeisotoping") and deconvolutes
/// it ("MSMSDeisotopingAlgo"); one (compound list, precursor) item leaves per precursor.
///
/// The pieces of one precursor are re-paired by the number the second split gives it, so
/// precursors may overtake one another; the analysis description reaches every precursor through
/// the repeater "RepeatQuelfInput", keyed by the first split's number. Reader failures
/// ("FileCannotOpen", "NoPrecursors", "ReaderException", "DataCorrupt") abort the whole run.
///
/// The source and deconvolution bodies are template arguments so that the graph itself can be
/// measured with trivial bodies; the program uses `TimsMsmsWorkflow`.
template <class SourceBody, class DeconvolutionBody>
class BasicTimsMsmsWorkflow : public qarn::mavo::SimpleWorkflow<MsmsInputTypes, MsmsOutputTypes>, public qarn::zvx::IMsmsLimitedWorkflow {
public:
  using base_type = qarn::mavo::SimpleWorkflow<MsmsInputTypes, MsmsOutputTypes>;

  /// Precursors the source lets into the graph before the first release. The MS/MS rows of the
  /// ".features" file wait for the feature writer, which writes the MS1 result while the MS/MS
  /// peak lists are read and deconvoluted: a release comes only when every output has taken a
  /// compound, so a small number would stop the MS/MS stage for the whole time the feature
  /// writer runs. Some sixteen thousand compounds (their deconvoluted peak lists, a few KiB each,
  /// some tens of MiB together, less than the MS1 phase has freed) let it read and deconvolute
  /// all the precursors of a dense run of a few thousand MS1 frames meanwhile, and still bound
  /// what waits.
  static constexpr std::size_t kPrecursorsInFlight = 16384;
  /// The same on a task pool of one thread, which cannot run the MS/MS stage beside the feature
  /// writer anyway: compounds read ahead would only wait, and go cold, in the queues.
  static constexpr std::size_t kPrecursorsInFlightOnOneThread = 10;

  /// `precursorsInFlight` 0 takes kPrecursorsInFlight, or kPrecursorsInFlightOnOneThread when
  /// the task pool has one thread; any other number replaces them.
  BasicTimsMsmsWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name,
                        std::size_t precursorsInFlight = 0);
  ~BasicTimsMsmsWorkflow() override;

  /// Sets "MsmsSource.useAreaAsIntensity" to true, visible, so that the summed peaks carry their
  /// areas unless the user says otherwise.
  void addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const override;

  /// The limiter behind the reader of "MsmsSource".
  qarn::mavo::ILimiterNode& getMsmsLimiterNode() override;

private:
  qarn::logging::Logger logger_;
};

using TimsMsmsWorkflow = BasicTimsMsmsWorkflow<qarn::io::mavo::TimsQuelfInputAlgo,
                                               qarn::algorithm::MsDeconvolution<SplitQuelfData::PeakList>>;

extern template class BasicTimsMsmsWorkflow<qarn::io::mavo::TimsQuelfInputAlgo,
                                            qarn::algorithm::MsDeconvolution<SplitQuelfData::PeakList>>;

}  // namespace qarn::zvx::pelta
