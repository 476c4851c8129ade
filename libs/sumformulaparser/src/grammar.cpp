/*
 * Assembles the three formula grammars from small regular-expression fragments, compiles them and
 * serves them from one shared instance. The callbacks that read the matches address capture groups
 * by number, so a capturing parenthesis added to or removed from a fragment shifts the groups
 * after it. The order of the alternatives counts too, since Perl syntax takes the first one that
 * matches, not the longest.
 */
#include "grammar.hpp"

namespace qarn::sumformula::detail {

namespace {

Grammar buildGrammar() {
  // Fragments.
  std::string const orSymbol = "|";
  std::string const openparenthesis = "\\(";
  std::string const closeparenthesis = "\\)";
  std::string const opensquarebrackets = "\\[";
  std::string const closesquarebrackets = "\\]";
  // Each part is optional, so this matches "12.5", ".5" and also nothing at all; an element
  // without a number thus still matches, with an empty number group.
  std::string const number = "(\\d{0,}\\.{0,1}\\d{0,})";
  std::string const isotope = "(\\^\\d{1,}){0,1}";
  std::string const chargestate = "(\\^\\d{1,}[+-]){0,1}";
  std::string const variable = "(_[^_;<>\\{\\}]*?;)";
  std::string const singleLetterCode = "([A-Z, a-z])";
  std::string const explicitSingleLetterCode = "(\\:[A-Z, a-z])";
  std::string const isotopecomposition = "(\\{[^_;<>\\{\\}]*?\\}){0,1}";
  std::string const mixturecomposition = "(<.*?>)";
  // The lower-case letter is taken when present: "Co" is one symbol, "CO" two.
  std::string const elementsymbol = "([\\*,\\#,\\',\\`,\\@]{0,1}[A-Z][a-z]{0,1})";

  // Composites.
  std::string const parenthesis = "(" + openparenthesis + ")" + orSymbol + "((" + closeparenthesis + ")" + number + ")";
  std::string const squarebrackets = "(" + opensquarebrackets + ")" + orSymbol + "((" + closesquarebrackets + ")" + number + ")";
  std::string const elements = "(" + isotope + elementsymbol + number + ")";
  std::string const SLC = "(" + singleLetterCode + number + ")";
  std::string const Vars = "(" + variable + number + ")";
  std::string const expSLC = "(" + explicitSingleLetterCode + number + ")";
  std::string const elementspecification = "(" + mixturecomposition + number + ")";
  std::string const isotopespecification = "(" + isotopecomposition + number + ")";
  std::string const chargespecification = "(" + chargestate + ")";

  Grammar g;
  // Elements stand before compositions and charges because those two accept empty text: placed
  // first, a composition would win at the "^" of "^13C" with an empty match before the element is
  // tried.
  g.defMIXEDMODE = parenthesis + orSymbol + squarebrackets + orSymbol + elements + orSymbol + Vars + orSymbol + expSLC +
                   orSymbol + elementspecification + orSymbol + isotopespecification + orSymbol + chargespecification;
  g.defSINGLELETTERCODE = parenthesis + orSymbol + squarebrackets + orSymbol + SLC + orSymbol + chargespecification;
  g.defVARIABLESONLY = parenthesis + orSymbol + squarebrackets + orSymbol + Vars + orSymbol + chargespecification;
  g.expMIXEDMODE.assign(g.defMIXEDMODE);
  g.expSINGLELETTERCODE.assign(g.defSINGLELETTERCODE);
  g.expVARIABLESONLY.assign(g.defVARIABLESONLY);
  return g;
}

}  // namespace

boost::regex const* Grammar::forType(SYMBOLTYPE type) const {
  switch (type) {
    case MIXEDMODE: return &expMIXEDMODE;
    case SINGLELETTERCODE: return &expSINGLELETTERCODE;
    case VARIABLESONLY: return &expVARIABLESONLY;
  }
  return nullptr;
}

// A function-local static is ready for any static initialiser that calls this, whatever the order
// of the source files.
Grammar const& grammar() {
  static Grammar const instance = buildGrammar();
  return instance;
}

}  // namespace qarn::sumformula::detail

namespace qarn::sumformula::detail {
namespace {
// Compile the grammar during static initialisation, so the first parse does not pay for it.
[[maybe_unused]] Grammar const& compiledAtStartup = grammar();
}  // namespace
}  // namespace qarn::sumformula::detail
