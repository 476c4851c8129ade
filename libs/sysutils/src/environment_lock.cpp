/*
 * Supplies the library's shared environment mutex through a function-local static.
 */
#include "environment_lock.hpp"

namespace qarn::sys::detail {

boost::mutex& environmentLock() {
  static boost::mutex lock;
  return lock;
}

}  // namespace qarn::sys::detail
