#include <zorvex/algos/result_service_sink_support.hpp>

#include <mavo/nodes/processing_event.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/unicode.hpp>

#include <exception>
#include <stdexcept>

namespace qarn::zvx::result_service {

void declareTaskIdParameter(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("taskId", "an ID that the algorithm uses to identify the current analysis result when outputting data",
                          std::string(), true);
}

std::wstring readTaskId(qarn::mavo::IParameterSet const& parameters, bool refuseEmpty) {
  auto const text = parameters.getParameterValue<std::string>("taskId");
  if (refuseEmpty && text.empty()) QARN_THROW(std::runtime_error("Can not accept empty taskId!"));
  try {
    return qarn::sys::utf8_to_utf16(text.data(), text.data() + text.size());
  } catch (std::exception const& e) {
    QARN_THROW(std::runtime_error(std::string("Parameter 'taskId' is not valid UTF-8: ") + e.what()));
  }
}

std::string taskIdText(std::wstring const& taskId) { return qarn::sys::utf16_to_utf8(taskId.data(), taskId.data() + taskId.size()); }

void reportFailure(qarn::mavo::IAlgorithmCallback const* callback, qarn::logging::Logger& logger, std::string const& eventName,
                   std::string const& prefix, std::string const& info) {
  qarn::logging::LoggerStream(logger, qarn::logging::Level::ERROR) << prefix << info;
  qarn::mavo::ProcessingEvent const event(eventName, info);
  if (callback == nullptr) QARN_THROW(event);
  callback->reportEvent(event);
}

}  // namespace qarn::zvx::result_service
