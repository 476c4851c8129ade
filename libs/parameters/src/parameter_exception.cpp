/*
 * Carries a message and the parameter's text separately, and joins them for what().
 */
#include <parameters/parameter_exception.hpp>

#include <utility>

namespace qarn::mavo {

// whatText reads the members, since the arguments are already moved from.
ParameterException::ParameterException(std::string msg, std::string paramText)
    : message(std::move(msg)), parameterText(std::move(paramText)), whatText(parameterText + " -- " + message) {}

char const* ParameterException::what() const noexcept { return whatText.c_str(); }

}  // namespace qarn::mavo
