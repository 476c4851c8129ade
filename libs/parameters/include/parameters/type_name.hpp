#pragma once

#include <string>
#include <typeinfo>

namespace qarn::mavo {

/// The readable (demangled) name of a type, such as "double" or "int".
std::string readableTypeName(std::type_info const& type);

}  // namespace qarn::mavo
