/*
 * Writes each event to the one C stream given at construction, as plain text through
 * writeWholeLine or through the formatter under the output mutex.
 */
#include "file_stream_sink.hpp"

namespace qarn::logging::impl {

FileStreamSink::FileStreamSink(OutputMutex output, log_conf const& element, FILE* stream)
    : output_(std::move(output)), formatter_(read_formatter(element)), stream_(stream) {}

void FileStreamSink::write(Event const& event) {
  if (!formatter_) {
    // Up to a NUL character, as fputs writes it.
    writeWholeLine(output_, ConsoleOutput::Target{nullptr, stream_}, std::string_view(event.text.c_str()), lineWaitFor(event.level));
    return;
  }
  boost::unique_lock<boost::mutex> const lock = lockOutput(output_);
  formatter_->format(event, stream_);
  // Flushed before the lock ends, so the line is out before the next holder writes.
  std::fflush(stream_);
}

}  // namespace qarn::logging::impl
