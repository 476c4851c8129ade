#include <parameters/type_name.hpp>

#include <qarn/sys/type_info.hpp>

namespace qarn::mavo {

std::string readableTypeName(std::type_info const& type) { return qarn::sys::niceName(type); }

}  // namespace qarn::mavo
