/*
 * Sends a calibration result to the result service under the task ID read by setParameters().
 * consume() obtains a new service, converts the result to the service's record type and passes it
 * on. Standard exceptions from any of these steps end in the "CalibrationResultError" event and do
 * not reach the caller.
 */
#include <zorvex/algos/pelorin_calibration_result.hpp>

#include <zorvex/algos/calibration_result_conversion.hpp>
#include <zorvex/algos/result_service_sink_support.hpp>

#include <pelorin/result_service_factory.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <exception>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

CalibrationResultOutput::CalibrationResultOutput()
    : logger_(qarn::logging::Logger::getLogger("qarn.zvx.CalibrationResultOutput")) {}

void CalibrationResultOutput::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  result_service::declareTaskIdParameter(definition);
}

void CalibrationResultOutput::getEventList(std::set<std::string>& events) { events.insert("CalibrationResultError"); }

void CalibrationResultOutput::setParameters(qarn::mavo::IParameterSet const& parameters) {
  taskId_ = result_service::readTaskId(parameters, true);
}

void CalibrationResultOutput::consume(qarn::io::mavo::MsInputInfo const& info,
                                      qarn::mavo_calibration::CalibrationResult const& result, qarn::mavo::IMetaData const&) {
  try {
    // Dropped before the new one is requested; if that request throws, service_ stays null and
    // does not keep the previous call's service.
    service_.reset();
    service_ = qarn::pelorin::processing::medivar::zvx::obtainZorvexLcmsResultService();
    LoggerStream(logger_, Level::INFO) << "CalibrationResultOutput node received calibration result for " << info.analysisName
                                       << ": " << result.toString();
    // Converted before the service call, so a result that cannot be converted is reported without
    // anything having been sent.
    auto const record = qarn::io::convertCalibrationResultToAdapterType(result);
    LoggerStream(logger_, Level::DEBUG) << "Sending calibration info for taskId " << result_service::taskIdText(taskId_)
                                        << " (service call)";
    service_->addCalibrationResult(taskId_, record);
  } catch (std::exception const& e) {
    result_service::reportFailure(callback, logger_, "CalibrationResultError",
                                  "Error while sending the calibration result to zvx service: ", e.what());
  }
}

}  // namespace qarn::zvx
