/*
 * Builds the message for a zlib failure and throws it.
 */
#include "zlib_error.hpp"

#include <boost/throw_exception.hpp>

#include <stdexcept>

namespace qarn::binaryio::details {

void throwZlibError(const char* text, const char* zlibMessage) {
  std::string message(text);
  // Null and empty both count as having no detail.
  if (zlibMessage && *zlibMessage) {
    message += ": ";
    message += zlibMessage;
  }
  message += '.';
  BOOST_THROW_EXCEPTION(std::runtime_error(message));
}

}  // namespace qarn::binaryio::details
