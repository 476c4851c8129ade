#pragma once

#include <exception>
#include <string>

namespace qarn::mavo {

/// A parameter value was rejected. `what()` is the parameter's text form, " -- " and the message.
class ParameterException : public std::exception {
public:
  ParameterException(std::string message, std::string parameterText);

  char const* what() const noexcept override;
  std::string const& getMessage() const { return message; }
  std::string const& getParameterText() const { return parameterText; }

private:
  std::string message;
  std::string parameterText;
  std::string whatText;
};

}  // namespace qarn::mavo
