#pragma once

#include <boost/system/error_code.hpp>

#include <type_traits>

namespace qarn::binaryio {

namespace errc {

/// Error codes of the binary streams, reported through `stream_category()`.
enum type {
  success = 0,
  unspecified_stream_error = 1,
  position_out_of_bounds = 2,
  unexpected_magic_number = 3,
  empty_version_number = 4,
  unexpected_version_number = 5,
  end_of_stream = 6,
  invalid_operation = 7
};

boost::system::error_code make_error_code(type e);

}  // namespace errc

using errc::make_error_code;

/// The error category "binary io stream"; `message` gives the text of each `errc::type` value.
class stream_error_category : public boost::system::error_category {
public:
  const char* name() const noexcept override;
  std::string message(int ev) const override;
};

/// The one process-wide category object, created on first use.
const boost::system::error_category& stream_category();

}  // namespace qarn::binaryio

namespace boost::system {
template <>
struct is_error_code_enum<qarn::binaryio::errc::type> : std::true_type {};
}  // namespace boost::system
