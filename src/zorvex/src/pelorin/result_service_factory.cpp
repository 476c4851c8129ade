/*
 * Creates result services through one process-wide factory that can be exchanged at run time. A
 * mutex guards the installed factory, and creation works on a copy of it.
 */
#include <pelorin/result_service_factory.hpp>

#include <qarn/diag/throw.hpp>

#include <mutex>
#include <stdexcept>
#include <utility>

namespace qarn::pelorin::processing::medivar::zvx {

ILcmsResultService::~ILcmsResultService() = default;

namespace {

std::mutex& factoryMutex() {
  static std::mutex mutex;
  return mutex;
}

/// The installed factory; empty: no service.
ResultServiceFactory& installedFactory() {
  static ResultServiceFactory factory;
  return factory;
}

}  // namespace

// The copy also keeps the factory alive if another thread replaces it during the call. A null
// result means no factory, or one that returned null.
std::shared_ptr<ILcmsResultService> createZorvexLcmsResultService() {
  ResultServiceFactory factory;
  {
    std::lock_guard<std::mutex> lock(factoryMutex());
    factory = installedFactory();
  }
  // Called outside the lock: a factory may take its time, or install another one.
  if (!factory) return {};
  return factory();
}

// Returns the previous factory, so a caller can put it back later; an empty argument uninstalls.
ResultServiceFactory installZorvexLcmsResultServiceFactory(ResultServiceFactory factory) {
  std::lock_guard<std::mutex> lock(factoryMutex());
  std::swap(installedFactory(), factory);
  return factory;
}

std::shared_ptr<ILcmsResultService> obtainZorvexLcmsResultService() {
  std::shared_ptr<ILcmsResultService> service = createZorvexLcmsResultService();
  if (!service) QARN_THROW(std::runtime_error("No result service is available: the result-service factory returned none"));
  return service;
}

}  // namespace qarn::pelorin::processing::medivar::zvx
