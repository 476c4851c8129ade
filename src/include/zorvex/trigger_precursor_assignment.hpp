#pragma once

#include <zorvex/feature_finder.hpp>
#include <zorvex/feature_tables.hpp>
#include <zorvex/zorvex_compound.hpp>
#include <zorvex/zvx_ms_result.hpp>

#include <datastructures/precursor_info.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qarn::zvx {

/// The row positions, in table order, of the features of `table` whose IDs occur in `ids`. IDs
/// without a row are ignored, and an ID listed twice yields its row once. A feature table made
/// by the converter has ID = row position, which is looked up directly, so the cost per call
/// grows with the number of IDs, not with the table; a table with other IDs is searched.
template <class Table>
std::vector<std::size_t> assignedRowPositions(Table const& table, std::vector<std::uint64_t> const& ids);

/// Node body that joins one deconvoluted MS/MS precursor with the features that deisotoping
/// assigned to it in the MS1 result of the same analysis, making the output compound. `FF`
/// selects the finder (FeatureFinder3d or FeatureFinder4d) and with it the compound list filled.
///
/// The MS1 result and the deconvolution result are shared read-only with other consumers, so
/// the compound gets copies: the deconvolution result's clone (its peak table is shared, not
/// copied) and only the assigned feature rows. The rows are read from the item's own MS1 result,
/// so a pooled body serves items of different analyses correctly. No state besides the logger;
/// any number of bodies may run at once.
template <class FF>
class TriggerPrecursorAssignment {
public:
  using ms_result_type = ZvxMsResult<FF>;
  using input_typelist =
      boost::mpl::vector<ms_result_type, qarn::algorithm::MsDeconvolutionCompoundList, qarn::algorithm::PrecursorInfo>;
  using output_typelist = boost::mpl::vector<ZorvexCompound>;

  TriggerPrecursorAssignment();

  /// No parameters and no events.
  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  void process(ms_result_type const& msResult, qarn::algorithm::MsDeconvolutionCompoundList const& deconvolution,
               qarn::algorithm::PrecursorInfo const& precursor, ZorvexCompound& compound) const;

  /// Logs one assignment at TRACE: the precursor against the feature, then its isotope table.
  void printAssignment(typename MiniFeatures<FF>::row_type const& feature,
                       qarn::algorithm::PrecursorInfo const& precursor) const;

private:
  mutable qarn::logging::Logger logger_;
};

extern template class TriggerPrecursorAssignment<FeatureFinder3d>;
extern template class TriggerPrecursorAssignment<FeatureFinder4d>;

}  // namespace qarn::zvx
