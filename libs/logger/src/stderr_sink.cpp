#include "stderr_sink.hpp"

#include <cstdio>

namespace qarn::logging::impl {

StdErrSink::StdErrSink(OutputMutex output, log_conf const& element)
    : output_(std::move(output)), formatter_(read_formatter(element)) {}

void StdErrSink::write(Event const& event) {
  boost::lock_guard<boost::mutex> lock(*output_);
  if (formatter_) formatter_->format(event, stderr);
  else std::fputs(event.text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace qarn::logging::impl
