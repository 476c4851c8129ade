#include <qarn/sys/type_info.hpp>

#include <pthread.h>
#include <unistd.h>

namespace qarn::sys {

std::uint64_t currentThreadIdBits() {
  return static_cast<std::uint64_t>(pthread_self());
}

std::uint64_t currentProcessIdBits() {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(getpid()));
}

}  // namespace qarn::sys
