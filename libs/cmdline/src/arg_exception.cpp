/*
 * Exceptions that carry a message, the identity of the option concerned and a description of the
 * error category. The derived classes differ only in that description, which still tells the
 * category after CmdLine::handleException has rethrown the error as a plain ArgException.
 */
#include <cmdline/arg_exception.hpp>

namespace TCLAPS {

// The combined text, such as "-n (--name) -- message", is built here so that what() needs no
// allocation and its pointer stays valid as long as the object is unchanged.
ArgException::ArgException(const std::string& message, const std::string& id, const std::string& typeDescription)
    : message_(message), id_(id), typeDescription_(typeDescription), what_(id + " -- " + message) {}

ArgException::~ArgException() = default;

const char* ArgException::what() const noexcept { return what_.c_str(); }

CmdLineParseException::CmdLineParseException(const std::string& message, const std::string& id)
    : ArgException(message, id,
                   "Exception found when the values on the command line do not meet the requirements of the "
                   "defined Args.") {}
CmdLineParseException::~CmdLineParseException() = default;

SpecificationException::SpecificationException(const std::string& message, const std::string& id)
    : ArgException(message, id, "Exception found when an Arg object is improperly defined by the developer.") {}
SpecificationException::~SpecificationException() = default;

ArgNullPtrException::ArgNullPtrException(const std::string& message, const std::string& id)
    : ArgException(message, id, "Exception found when an Arg shared ptr is a null pointer.") {}
ArgNullPtrException::~ArgNullPtrException() = default;

ArgParseException::ArgParseException(const std::string& message, const std::string& id)
    : ArgException(message, id, "Exception found while parsing the value the Arg has been passed.") {}
ArgParseException::~ArgParseException() = default;

}  // namespace TCLAPS
