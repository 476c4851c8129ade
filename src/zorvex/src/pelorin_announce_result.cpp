/*
 * Tells the result service that the result of a task is available. setParameters() reads the task
 * ID, and each consume() call obtains a new service and announces that ID. Standard exceptions do
 * not leave consume(): they are reported as the "AnnounceResultError" event registered in
 * getEventList().
 */
#include <zorvex/algos/pelorin_announce_result.hpp>

#include <zorvex/algos/result_service_sink_support.hpp>

#include <pelorin/result_service_factory.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <exception>

namespace qarn::zvx {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

AnnounceResultOutput::AnnounceResultOutput() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.AnnounceResultOutput")) {}

void AnnounceResultOutput::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  result_service::declareTaskIdParameter(definition);
}

void AnnounceResultOutput::getEventList(std::set<std::string>& events) { events.insert("AnnounceResultError"); }

void AnnounceResultOutput::setParameters(qarn::mavo::IParameterSet const& parameters) {
  taskId_ = result_service::readTaskId(parameters, true);
}

void AnnounceResultOutput::consume(qarn::io::mavo::MsInputInfo const& info, qarn::mavo::IMetaData const&) {
  try {
    // Releases the service of an earlier call first, so that a failure to obtain a new one leaves
    // none behind.
    service_.reset();
    service_ = qarn::pelorin::processing::medivar::zvx::obtainZorvexLcmsResultService();
    LoggerStream(logger_, Level::TRACE) << "Preparing context info...";
    LoggerStream(logger_, Level::DEBUG) << "Announcing result for taskId " << result_service::taskIdText(taskId_)
                                        << " (service call), short input file name = '" << info.analysisName << "'";
    service_->announceResult(taskId_);
  } catch (std::exception const& e) {
    // The event name has to stay the same as the one in getEventList().
    result_service::reportFailure(callback, logger_, "AnnounceResultError", "Error while announcing the result to zvx service: ",
                                  e.what());
  }
}

}  // namespace qarn::zvx
