/*
 * Ends a logging statement by passing its streamed text to the logger, and reports an exception on
 * the way as an ERROR record, since finish must not throw.
 */
#include <qarn/logging/logger_stream.hpp>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/exception.hpp>

#include <exception>

namespace qarn::logging {

void LoggerStream::finish() noexcept {
  if (enabled_) {
    try {
      if (!holder_.built()) holder_.emplace();
      logger_.doLog(level_, holder_.stream().str());
    } catch (...) {
      doHandleAllExceptions();
    }
  }
  holder_.reset();
}

void LoggerStream::doHandleAllExceptions() const noexcept {
  try {
    try {
      // Rethrows the exception being handled to sort it by type, so this method must be called
      // from inside a catch block.
      throw;
    } catch (boost::exception const& e) {
      logger_.log(Level::ERROR, boost::diagnostic_information(e, true).c_str());
    } catch (std::exception const& e) {
      logger_.log(Level::ERROR, boost::diagnostic_information(e, true).c_str());
    } catch (...) {
      logger_.log(Level::ERROR, "Unknown exception during logger IO streaming");
    }
  } catch (...) {
  }
}

}  // namespace qarn::logging
