#include <parameters/type_name.hpp>

#include <boost/core/demangle.hpp>

namespace qarn::mavo {

std::string readableTypeName(std::type_info const& type) { return boost::core::demangle(type.name()); }

}  // namespace qarn::mavo
