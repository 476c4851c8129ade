#pragma once

#include <boost/optional.hpp>

#include <string>
#include <utility>
#include <vector>

namespace qarn::sys {

/// Name/value pairs of the process environment, in the order the environment lists them.
using EnvSequenceType = std::vector<std::pair<std::string, std::string>>;

/// The value of an environment variable; empty when it is not set.
boost::optional<std::string> getenvvar(const std::string& name);

/// Sets (or, with an empty `value`, removes) a variable; returns the value it had before.
/// With `overwrite` false an existing variable is left unchanged.
/// Throws std::runtime_error when the C library refuses the change.
boost::optional<std::string> setenvvar(const std::string& name, const boost::optional<std::string>& value,
                                       bool overwrite);

/// All variables of the process environment. Throws std::runtime_error on a malformed entry.
EnvSequenceType getenvvars();

/// Variants that promise UTF-8 text; on this platform text is taken byte for byte.
namespace utf8 {

boost::optional<std::string> getenvvar(const std::string& name);
boost::optional<std::string> setenvvar(const std::string& name, const boost::optional<std::string>& value,
                                       bool overwrite);
EnvSequenceType getenvvars();

/// The program's arguments, the program name first, read whole from /proc/self/cmdline.
std::vector<std::string> getProgramArguments();

}  // namespace utf8

}  // namespace qarn::sys
