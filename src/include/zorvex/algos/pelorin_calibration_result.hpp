#pragma once

#include <pelorin/i_lcms_result_service.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo-calibration-workflows/calibration_result.hpp>
#include <mavo/datatypes/i_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <memory>
#include <set>
#include <string>

namespace qarn::zvx {

/// Body of the sink "CalibrationPelorinOutput" of result-service mode: converts the calibration
/// result of every analysis into the result service's calibration record
/// (qarn::io::convertCalibrationResultToAdapterType) and hands it to the service under the run's
/// task id. Any failure (no service available, the conversion, a failing call) ends the item with
/// the event "CalibrationResultError" carrying the failure's message. The node may run several
/// bodies at once, each with its own service handle.
class CalibrationResultOutput {
public:
  using input_typelist = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::mavo_calibration::CalibrationResult>;

  CalibrationResultOutput();

  /// "taskId" (text, required).
  static void getParameterDefinition(qarn::mavo::IParameterSet& definition);
  /// "CalibrationResultError".
  static void getEventList(std::set<std::string>& events);
  /// An empty task id throws "Can not accept empty taskId!"; it must be UTF-8.
  void setParameters(qarn::mavo::IParameterSet const& parameters);

  void consume(qarn::io::mavo::MsInputInfo const& info, qarn::mavo_calibration::CalibrationResult const& result,
               qarn::mavo::IMetaData const& meta);

  std::wstring const& getTaskId() const { return taskId_; }

  /// The callback of the current item (not owned; set by the sink node around each call).
  qarn::mavo::IAlgorithmCallback* callback = nullptr;

private:
  qarn::logging::Logger logger_;
  std::wstring taskId_;
  std::shared_ptr<qarn::pelorin::processing::medivar::zvx::ILcmsResultService> service_;
};

}  // namespace qarn::zvx
