#pragma once

#include <zorvex/feature_finder.hpp>
#include <zorvex/zvx_ms_result.hpp>

#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>
#include <ioutils/ms_input_info.hpp>

#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::zvx::pelta {

/// Node body that turns the MS1 result of an analysis into the input of the QUELF MS/MS reader:
/// every precursor in the retention-time window is read (not only those with assigned
/// features), with the calibration state that the MS1 result records. No parameters, no events.
class PrepareMsmsExtraction {
public:
  using MsResult = qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d>;
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, MsResult>;
  using output_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::io::mavo::QuelfReaderConfig>;

  PrepareMsmsExtraction();

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// `out` is a copy of `in` whose calibration-state selector is replaced by the MS1 result's
  /// (copied when present, cleared when absent, never merged); `config` reads every precursor.
  void process(qarn::io::mavo::MsInputInfo const& in, MsResult const& msResult, qarn::io::mavo::MsInputInfo& out,
               qarn::io::mavo::QuelfReaderConfig& config) const;

private:
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::zvx::pelta
