/*
 * Sends each event to one of two standard streams by level, as plain text through writeWholeLine
 * or through the formatter.
 */
#include "console_sink.hpp"

#include <iostream>

namespace qarn::logging::impl {

ConsoleSink::ConsoleSink(OutputMutex output, log_conf const& element)
    : output_(std::move(output)), formatter_(read_formatter(element)) {}

void ConsoleSink::write(Event const& event) {
  std::ostream& target = event.level >= Level::WARN ? std::cerr : std::cout;
  if (!formatter_) {
    writeWholeLine(output_, ConsoleOutput::Target{&target, nullptr}, event.text, lineWaitFor(event.level));
    return;
  }
  // Held through the flush, so a formatted line cannot mix with lines written under the same
  // mutex.
  boost::unique_lock<boost::mutex> const lock = lockOutput(output_);
  formatter_->format(event, target);
  target.flush();
}

}  // namespace qarn::logging::impl
