#pragma once

#include <string>
#include <typeinfo>

namespace qarn::mavo {

/// The readable name of a type: "double", "int", "string", "list of double", "list of list of
/// string", "map of string to string" for the value types of parameters; the demangled name for
/// any other type.
std::string readableTypeName(std::type_info const& type);

}  // namespace qarn::mavo
