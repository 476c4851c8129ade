#include "stdout_sink.hpp"

#include <cstdio>

namespace qarn::logging::impl {

StdOutSink::StdOutSink(OutputMutex output, log_conf const& element)
    : output_(std::move(output)), formatter_(read_formatter(element)) {}

void StdOutSink::write(Event const& event) {
  boost::lock_guard<boost::mutex> lock(*output_);
  if (formatter_) formatter_->format(event, stdout);
  else std::fputs(event.text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace qarn::logging::impl
