#pragma once

#include <pelorin/i_lcms_result_service.hpp>

#include <functional>
#include <memory>

// Where the result-service sinks obtain the result service. This system contains no result
// service: unless a factory is installed, the handle is empty. A program that embeds a service,
// and a test that records the calls, installs its own factory.
namespace qarn::pelorin::processing::medivar::zvx {

using ResultServiceFactory = std::function<std::shared_ptr<ILcmsResultService>()>;

/// A new handle from the installed factory; empty when none is installed (the default) or the
/// factory returns none. Whatever the factory throws passes on. Callable from any thread.
std::shared_ptr<ILcmsResultService> createZorvexLcmsResultService();

/// Makes `factory` the one createZorvexLcmsResultService calls from now on (an empty function
/// restores the default: no service) and returns the one installed before. Callable from any
/// thread; a call in progress finishes with the factory it started with.
ResultServiceFactory installZorvexLcmsResultServiceFactory(ResultServiceFactory factory);

/// createZorvexLcmsResultService, refusing an empty handle: std::runtime_error "No result service
/// is available: the result-service factory returned none" (through the project's throw routine).
/// The result-service sinks obtain their handle through this, so that a build or run without a
/// service ends their item with their error event instead of calling through an empty handle.
std::shared_ptr<ILcmsResultService> obtainZorvexLcmsResultService();

}  // namespace qarn::pelorin::processing::medivar::zvx
