#pragma once

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/parameters/i_parameterset.hpp>

#include <qarn/logging/logger.hpp>

#include <string>

// What the result-service sinks share: their task id parameter and how a failed item is reported.
namespace qarn::zvx::result_service {

/// Declares "taskId" (text, empty by default, required) with the sinks' common description.
void declareTaskIdParameter(qarn::mavo::IParameterSet& definition);

/// The "taskId" parameter as UTF-16 code units, one per wide character (a character beyond the
/// basic plane as two). The text must be valid UTF-8: otherwise std::runtime_error "Parameter
/// 'taskId' is not valid UTF-8: <decoder's message>". With `refuseEmpty`, an empty task id throws
/// std::runtime_error "Can not accept empty taskId!".
std::wstring readTaskId(qarn::mavo::IParameterSet const& parameters, bool refuseEmpty);

/// A task id as UTF-8, for log lines.
std::string taskIdText(std::wstring const& taskId);

/// Ends a sink's item after a failure: logs `info` at ERROR after `prefix`, then reports the event
/// `eventName` with `info` as its information through `callback`. Without a callback (a body
/// used outside a node) the event is thrown instead, so that the failure is never lost.
void reportFailure(qarn::mavo::IAlgorithmCallback const* callback, qarn::logging::Logger& logger,
                   std::string const& eventName, std::string const& prefix, std::string const& info);

}  // namespace qarn::zvx::result_service
