#pragma once

#include <string>

namespace qarn::mavo {
class IParameterSet;
}

namespace qarn::algorithm::cluster_deisotoping::detail {

/// Throws std::invalid_argument with `message`, carrying `key` as the parameter key of the
/// error information.
[[noreturn]] void refuse(std::string const& key, std::string const& message);

/// The int under `key`; refused when below `minimum`.
int atLeast(qarn::mavo::IParameterSet const& parameters, std::string const& key, int minimum);

/// The double under `key` narrowed to single precision; refused unless the narrowed value is
/// finite.
float finiteFloat(qarn::mavo::IParameterSet const& parameters, std::string const& key);

/// The double under `key` narrowed to single precision; refused unless the narrowed value is
/// finite and above 0.
float positiveFiniteFloat(qarn::mavo::IParameterSet const& parameters, std::string const& key);

}  // namespace qarn::algorithm::cluster_deisotoping::detail
