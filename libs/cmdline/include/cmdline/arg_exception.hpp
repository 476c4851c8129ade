#pragma once

#include <exception>
#include <string>

namespace TCLAPS {

/// Base of every command-line failure: a message, the identity of the option concerned
/// ("undefined" when none) and a fixed description of the kind of failure.
/// what() gives identity + " -- " + message.
class ArgException : public std::exception {
public:
  ArgException(const std::string& message = "undefined exception", const std::string& id = "undefined",
               const std::string& typeDescription = "Generic ArgException");
  ~ArgException() override;

  const char* what() const noexcept override;

  const std::string& error() const { return message_; }
  const std::string& argId() const { return id_; }
  const std::string& typeDescription() const { return typeDescription_; }

private:
  std::string message_;
  std::string id_;
  std::string typeDescription_;
  std::string what_;
};

/// Values on the command line do not meet the requirements of the defined options.
class CmdLineParseException : public ArgException {
public:
  CmdLineParseException(const std::string& message = "", const std::string& id = "undefined");
  ~CmdLineParseException() override;
};

/// An option is improperly defined by the developer.
class SpecificationException : public ArgException {
public:
  SpecificationException(const std::string& message = "", const std::string& id = "undefined");
  ~SpecificationException() override;
};

/// An empty option handle was given to the parser.
class ArgNullPtrException : public ArgException {
public:
  ArgNullPtrException(const std::string& message = "", const std::string& id = "undefined");
  ~ArgNullPtrException() override;
};

/// A value given to an option could not be read.
class ArgParseException : public ArgException {
public:
  ArgParseException(const std::string& message = "", const std::string& id = "undefined");
  ~ArgParseException() override;
};

}  // namespace TCLAPS
