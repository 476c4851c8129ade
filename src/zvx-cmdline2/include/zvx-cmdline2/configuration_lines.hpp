#pragma once

#include <parameters/parameter_set.hpp>

#include <string>
#include <vector>

namespace qarn::zvx {

/// The values of `keys` in the tree as lines of a configuration file ("<key>=<value>", each
/// ended by a newline), in the order given, with the value texts that "--readconfig" reads (a
/// bool as 1 or 0, numbers in their shortest exact form, texts unquoted, lists in parentheses):
/// a file of these lines gives the same values back. A required key that was not set gets no
/// line, as it was given nowhere. std::logic_error for a key the tree does not hold or a value
/// of a type the command line does not read.
std::string configurationLines(qarn::mavo::ParameterSet const& parameters, std::vector<std::string> const& keys);

}  // namespace qarn::zvx
