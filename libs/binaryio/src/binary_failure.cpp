/*
 * Builds the exception that the streams throw: each constructor ends in
 * boost::system::system_error, with unspecified_stream_error as the code when the caller gives
 * none, and a null C string counts as empty text.
 */
#include <qarn/binaryio/binary_failure.hpp>

namespace qarn::binaryio {

BinaryFailure::BinaryFailure(const char* text)
    : BinaryFailure(text, make_error_code(errc::unspecified_stream_error)) {}

BinaryFailure::BinaryFailure(const std::string& text)
    : BinaryFailure(text, make_error_code(errc::unspecified_stream_error)) {}

BinaryFailure::BinaryFailure(const char* text, boost::system::error_code code)
    : boost::system::system_error(code, text ? text : "") {}

BinaryFailure::BinaryFailure(const std::string& text, boost::system::error_code code)
    : boost::system::system_error(code, text) {}

}  // namespace qarn::binaryio
