/*
 * Binds the shared file stream sink to standard error.
 */
#include "stderr_sink.hpp"

namespace qarn::logging::impl {

StdErrSink::StdErrSink(OutputMutex output, log_conf const& element) : FileStreamSink(std::move(output), element, stderr) {}

}  // namespace qarn::logging::impl
