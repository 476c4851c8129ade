#pragma once

#include <stdexcept>
#include <string>

namespace qarn::algorithm {

/// Base of the element table's exception family: a runtime error with an integer code and an
/// error name. The family is thrown directly, without the diagnostic stack trace.
class ChemToolsException : public std::runtime_error {
public:
  ChemToolsException(std::string const& message, int code, std::string name);

  int errorCode() const noexcept { return code_; }
  std::string const& errorName() const noexcept { return name_; }

private:
  int code_;
  std::string name_;
};

/// The extension stream could not be used: code 600, "PERIOTAB_NOTINIT".
class PeriotabInitException : public ChemToolsException {
public:
  PeriotabInitException();
};

/// No element has the requested atomic number: code 606, "PERIOTAB_ATOMICNUMBER_MISSING".
class AtomicNumberMissingException : public ChemToolsException {
public:
  AtomicNumberMissingException();
};

/// The requested symbol is not in the table: code -1, "NoSuchAtomException"; keeps the symbol.
class NoSuchAtomException : public ChemToolsException {
public:
  explicit NoSuchAtomException(std::string symbol);

  std::string const& symbol() const noexcept { return symbol_; }

private:
  std::string symbol_;
};

/// A user element definition cannot be built: code 607, "PERIOTAB_ATOM_INVALID_USERDEFINITION1";
/// keeps the report of why.
class InvalidUserDefinitionException : public ChemToolsException {
public:
  explicit InvalidUserDefinitionException(std::string report);

  std::string const& report() const noexcept { return report_; }

private:
  std::string report_;
};

}  // namespace qarn::algorithm
