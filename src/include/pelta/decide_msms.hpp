#pragma once

#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>
#include <ioutils/ms_input_info.hpp>

#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <set>
#include <string>

namespace qarn::zvx::pelta {

/// Router body in front of the QUELF MS/MS sub-workflow: an analysis with precursors goes on
/// (port 0), one without goes to port 1, where it ends (a store without MS/MS is normal: one
/// INFO line says so). No parameters, no events.
class DecideMsms {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::io::mavo::QuelfReaderConfig>;

  DecideMsms();

  static void getParameterDefinition(qarn::mavo::IParameterSet&) {}
  static void getEventList(std::set<std::string>&) {}
  void setParameters(qarn::mavo::IParameterSet const&) {}

  /// 0 when the analysis has precursors, 1 when `numberPrecursors` is zero.
  int decide(qarn::io::mavo::MsInputInfo const& info, qarn::io::mavo::QuelfReaderConfig const& config) const;

private:
  mutable qarn::logging::Logger logger_;
};

}  // namespace qarn::zvx::pelta
