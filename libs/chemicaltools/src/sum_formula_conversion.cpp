#include <chemicaltools/singleton_periodic_table.hpp>
#include <chemicaltools/sum_formula_conversion.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace qarn::algorithm {

namespace {

bool isSubFormula(std::string const& symbol) { return symbol.front() == '['; }

/// The inner text of a bracketed symbol: without its first and its last character, whatever that
/// last one is; a lone "[" has an empty inner text.
std::string innerText(std::string const& symbol) {
  return symbol.size() < 2 ? std::string() : symbol.substr(1, symbol.size() - 2);
}

}  // namespace

// --- to atom compositions ------------------------------------------------------------------------

AtomComposition_t SumFormulaConversion::toAtomComposition(ElementComposition_t const& pairs, PerioTab const& table) {
  AtomComposition_t result;
  BuildingBlocksComposition_t pending;
  for (auto const& [symbol, count] : pairs) {
    if (symbol.empty()) continue;  // names nothing
    if (isSubFormula(symbol)) {
      pending.emplace_back(boost::make_shared<AtomComposition_t>(toAtomComposition(innerText(symbol), table)), count);
      continue;
    }
    ConstElementPtr element = table.GetConstElement(symbol);
    if (!element) element = Element::CreateUserDefinedElement(symbol, table);  // not entered
    result.emplace_back(std::move(element), count);
  }
  if (!pending.empty()) mergeAtomCompositions(pending, result);
  return result;
}

AtomComposition_t SumFormulaConversion::toAtomComposition(sumformula::CSumFormula const& formula,
                                                          PerioTab const& table) {
  return toAtomComposition(formula.getAtomCounts(), table);
}

AtomComposition_t SumFormulaConversion::toAtomComposition(std::string const& text, PerioTab const& table) {
  sumformula::CSumFormula const formula(text, sumformula::MIXEDMODE);
  return toAtomComposition(formula.getAtomCounts(), table);
}

void SumFormulaConversion::ParseFormula(AtomComposition_t& target, boost::shared_ptr<PerioTab> const& table,
                                        std::string const& text, sumformula::SYMBOLTYPE type) {
  sumformula::CSumFormula const formula(text, type);
  ECToAC(target, table, formula.getAtomCounts());
}

boost::shared_ptr<AtomComposition_t> SumFormulaConversion::ParseFormula(std::string const& text,
                                                                        sumformula::SYMBOLTYPE type) {
  auto composition = boost::make_shared<AtomComposition_t>();
  ParseFormula(*composition, SingletonPeriodicTable::GetPerioTabPtr(), text, type);
  return composition;
}

void SumFormulaConversion::ECToAC(AtomComposition_t& target, boost::shared_ptr<PerioTab> const& table,
                                  ElementComposition_t const& pairs) {
  if (!table) QARN_THROW(std::invalid_argument("SumFormulaConversion::ECToAC: no element table given"));
  target.clear();
  BuildingBlocksComposition_t pending;
  for (auto const& [symbol, count] : pairs) {
    if (symbol.empty()) continue;  // names nothing
    if (isSubFormula(symbol)) {
      auto sub = boost::make_shared<AtomComposition_t>();
      ParseFormula(*sub, table, innerText(symbol), sumformula::MIXEDMODE);
      pending.emplace_back(std::move(sub), count);
      continue;
    }
    PerioTab::ElementPtr element = table->GetElement(symbol);
    if (!element) {
      // Created outside the table's lock (the creation reads the table), entered under it. When
      // another thread entered the symbol meanwhile, its element is the one used.
      element = table->AddOrGetElement(Element::CreateUserDefinedElement(symbol, *table));
    }
    target.emplace_back(std::move(element), count);
  }
  if (!pending.empty()) mergeAtomCompositions(pending, target);
}

void SumFormulaConversion::ACToEC(AtomComposition_t const& composition, ElementComposition_t& target) {
  target.clear();
  target.reserve(composition.size());
  for (auto const& [element, count] : composition) target.emplace_back(element ? element->symbol : std::string(), count);
}

}  // namespace qarn::algorithm
