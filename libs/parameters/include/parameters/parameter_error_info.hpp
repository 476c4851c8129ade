#pragma once

#include <boost/exception/error_info.hpp>

#include <string>

namespace qarn::mavo {

/// Error information attached to failed typed reads and mapping propagation: the key concerned
/// and the text listing of the parameter set it was resolved in.
using errinfo_parameter_key = boost::error_info<struct tag_parameter_key, std::string>;
using errinfo_parameterset_info = boost::error_info<struct tag_parameterset_info, std::string>;

}  // namespace qarn::mavo
