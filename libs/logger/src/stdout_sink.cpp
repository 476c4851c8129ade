/*
 * Binds the shared file stream sink to standard output.
 */
#include "stdout_sink.hpp"

namespace qarn::logging::impl {

StdOutSink::StdOutSink(OutputMutex output, log_conf const& element) : FileStreamSink(std::move(output), element, stdout) {}

}  // namespace qarn::logging::impl
