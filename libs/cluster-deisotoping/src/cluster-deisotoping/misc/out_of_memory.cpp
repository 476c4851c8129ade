/*
 * Recognises memory exhaustion in a captured exception and turns it into the "outOfMemory"
 * processing event.
 */
#include <cluster-deisotoping/misc/out_of_memory.hpp>

#include <cluster-deisotoping/image/no_pool_buffer.hpp>
#include <cluster-deisotoping/misc/helper.hpp>

#include <opencv2/core.hpp>

#include <new>

namespace qarn::algorithm::cluster_deisotoping {

bool isOutOfMemory(std::exception_ptr const& error) {
  if (!error) return false;
  try {
    // Rethrowing is how the type behind an exception_ptr can be examined; every handler returns,
    // so nothing escapes.
    std::rethrow_exception(error);
  } catch (std::bad_alloc const&) {
    return true;
  } catch (NoPoolBuffer const&) {
    return true;
  } catch (cv::Exception const& e) {
    return e.code == cv::Error::StsNoMem;
  } catch (...) {
    return false;
  }
}

void rethrowMappingOutOfMemory(std::exception_ptr const& error) {
  // Rethrowing a null exception_ptr is undefined behaviour.
  if (!error) throwLogic("in rethrowMappingOutOfMemory: no exception");
  if (isOutOfMemory(error)) throwProcessing("outOfMemory", "");
  // Reached only by other errors, which keep their type.
  std::rethrow_exception(error);
}

}  // namespace qarn::algorithm::cluster_deisotoping
