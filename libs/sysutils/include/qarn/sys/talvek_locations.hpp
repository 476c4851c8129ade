#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

namespace qarn::sys {

// The instrument software's data folders are not defined on this platform: the error-code forms
// return an empty path with "function not implemented", the other forms throw
// boost::system::system_error with that code.

boost::filesystem::path talvekAcqDataPath(boost::system::error_code& ec);
boost::filesystem::path talvekMethodDataPath(boost::system::error_code& ec);
boost::filesystem::path talvekSystemDataPath(bool flag, boost::system::error_code& ec);

boost::filesystem::path talvekAcqDataPath();
boost::filesystem::path talvekMethodDataPath();
boost::filesystem::path talvekSystemDataPath(bool flag);

}  // namespace qarn::sys
