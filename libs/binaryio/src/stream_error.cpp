/*
 * Gives the stream error codes their texts and ties them to one category object: make_error_code
 * pairs a code's integer with stream_category(), whose message() turns that integer into text.
 */
#include <qarn/binaryio/stream_error.hpp>

namespace qarn::binaryio {

const char* stream_error_category::name() const noexcept { return "binary io stream"; }

std::string stream_error_category::message(int ev) const {
  switch (ev) {
    case errc::success: return "Success";
    case errc::unspecified_stream_error: return "Unspecified stream error";
    case errc::position_out_of_bounds: return "Binary position out of bounds";
    case errc::unexpected_magic_number: return "Unexpected magic number";
    case errc::empty_version_number: return "Empty version number";
    case errc::unexpected_version_number: return "Unexpected version number";
    case errc::end_of_stream: return "End of stream";
    case errc::invalid_operation: return "Invalid operation";
    default: return "Unknown stream error";
  }
}

const boost::system::error_category& stream_category() {
  // Without an id of their own, Boost categories compare by address, so codes made anywhere must
  // share this one object to compare equal.
  static const stream_error_category category;  // thread-safe first-use construction
  return category;
}

boost::system::error_code errc::make_error_code(type e) { return boost::system::error_code(static_cast<int>(e), stream_category()); }

}  // namespace qarn::binaryio
