#pragma once

#include <exception>
#include <string>
#include <vector>

namespace qarn::zvx {

/// The console's text of a failure that ended the run before or while it ran: the exception's
/// what() unless a plainer text says the same. A value refused by a key's constraint is its
/// message alone (the key, the value given, the allowed values), without the dump of the key's
/// declaration that its what() begins with. A required key that is still not set when the
/// workflow checks its parameters is named with the way to give it, followed by the other
/// required keys in `notGiven` (those given neither on the command line nor in the file).
std::string failureText(std::exception const& failure, std::vector<std::string> const& notGiven);

}  // namespace qarn::zvx
