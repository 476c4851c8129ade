#pragma once

#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>

#include <datastructures/precursor_info.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::zvx::pelta {

/// Node body that separates one summed MS/MS reader item into its peak list and its precursor
/// record, each a copy that continues as a payload of its own. No parameters, no events.
class SplitQuelfData {
public:
  using QuelfData = qarn::io::mavo::TimsQuelfInputAlgo::QuelfData;
  using PeakList = qarn::io::mavo::TimsQuelfInputAlgo::PeakList;
  using input_typelist = boost::mpl::vector<QuelfData>;
  using output_typelist = boost::mpl::vector<PeakList, qarn::algorithm::PrecursorInfo>;

  SplitQuelfData();

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// Copies the peak list (rows in order) and the whole precursor record, its optional QUELF part
  /// included; `in` stays as it was.
  void process(QuelfData const& in, PeakList& peaklist, qarn::algorithm::PrecursorInfo& precursor) const;

private:
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::zvx::pelta
