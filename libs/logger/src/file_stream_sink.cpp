#include "file_stream_sink.hpp"

namespace qarn::logging::impl {

FileStreamSink::FileStreamSink(OutputMutex output, log_conf const& element, FILE* stream)
    : output_(std::move(output)), formatter_(read_formatter(element)), stream_(stream) {}

void FileStreamSink::write(Event const& event) {
  boost::unique_lock<boost::mutex> const lock = lockOutput(output_);
  if (formatter_) formatter_->format(event, stream_);
  else std::fputs(event.text.c_str(), stream_);
  std::fflush(stream_);
}

}  // namespace qarn::logging::impl
