/*
 * Builds the library's exceptions on a common base that adds a numeric code and a name to the
 * message, so a handler can tell failures apart without parsing text.
 */
#include <chemicaltools/chem_tools_exceptions.hpp>

#include <utility>

namespace qarn::algorithm {

ChemToolsException::ChemToolsException(std::string const& message, int code, std::string name)
    : std::runtime_error(message), code_(code), name_(std::move(name)) {}

PeriotabInitException::PeriotabInitException()
    : ChemToolsException("Periodic table not initialized correctly.", 600, "PERIOTAB_NOTINIT") {}

AtomicNumberMissingException::AtomicNumberMissingException()
    : ChemToolsException("No atom for that number in periodic table.", 606, "PERIOTAB_ATOMICNUMBER_MISSING") {}

// The message stays generic; the symbol that was not found is kept in its own member.
NoSuchAtomException::NoSuchAtomException(std::string symbol)
    : ChemToolsException("Requested atom does not exist", -1, "NoSuchAtomException"), symbol_(std::move(symbol)) {}

InvalidUserDefinitionException::InvalidUserDefinitionException(std::string report)
    : ChemToolsException("Atom user definition is invalid.", 607, "PERIOTAB_ATOM_INVALID_USERDEFINITION1"),
      report_(std::move(report)) {}

}  // namespace qarn::algorithm
