/*
 * Builds the message from path and details, and keeps the path separately for callers to read.
 */
#include <parameters/required_parameter_not_set.hpp>

namespace qarn::mavo {

RequiredParameterNotSet::RequiredParameterNotSet(std::string const& path, std::string const& parameterText)
    : std::invalid_argument("Parameter '" + path + "' required but not set. Details: " + parameterText), path_(path) {}

}  // namespace qarn::mavo
