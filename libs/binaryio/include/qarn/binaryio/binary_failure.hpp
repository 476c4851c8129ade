#pragma once

#include <qarn/binaryio/stream_error.hpp>

#include <boost/system/system_error.hpp>

#include <string>

namespace qarn::binaryio {

/// The exception of the binary streams. Its text is the given text, ": " and the code's message,
/// or the message alone when the given text is empty.
class BinaryFailure : public boost::system::system_error {
public:
  explicit BinaryFailure(const char* text);
  explicit BinaryFailure(const std::string& text);
  BinaryFailure(const char* text, boost::system::error_code code);
  BinaryFailure(const std::string& text, boost::system::error_code code);
};

}  // namespace qarn::binaryio
