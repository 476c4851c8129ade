#include "console_sink.hpp"

#include <iostream>

namespace qarn::logging::impl {

ConsoleSink::ConsoleSink(OutputMutex output, log_conf const& element)
    : output_(std::move(output)), formatter_(read_formatter(element)) {}

void ConsoleSink::write(Event const& event) {
  boost::unique_lock<boost::mutex> const lock = lockOutput(output_);
  std::ostream& target = event.level >= Level::WARN ? std::cerr : std::cout;
  if (formatter_) formatter_->format(event, target);
  else target.write(event.text.data(), static_cast<std::streamsize>(event.text.size()));
  target.flush();
}

}  // namespace qarn::logging::impl
