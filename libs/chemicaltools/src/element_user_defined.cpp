#include <chemicaltools/chem_tools_exceptions.hpp>
#include <chemicaltools/element.hpp>
#include <chemicaltools/perio_tab.hpp>

#include <sumformulaparser/element_definition_parser.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm {

using sumformula::ComponentDefinition;

namespace {

constexpr char const* kChannel = "qarn.algorithm.chemicaltools.Element.CreateUserDefinedElement";

void logReport(std::string const& channel, std::string const& report) {
  auto logger = logging::Logger::getLogger(channel.c_str());
  logging::LoggerStream(logger, logging::Level::ERROR) << report;
}

std::string prefix(std::string const& definition) {
  return "User-defined atom '" + definition + "' cannot be constructed because ";
}

/// Throws, after logging, when the table has no element of that symbol; returns a copy otherwise.
boost::shared_ptr<Element> copyOfBaseElement(PerioTab const& table, std::string const& channel,
                                             std::string const& definition, std::string const& symbol) {
  PerioTab::ConstElementPtr const base = table.GetConstElement(symbol);
  if (!base) {
    logReport(channel, prefix(definition) + "base element '" + symbol + "' is not in the periodic table of the elements");
    throw NoSuchAtomException(symbol);
  }
  return boost::make_shared<Element>(*base);
}

/// A mixture of several components needs fractions that weigh: none negative, a positive finite
/// sum. A single component enters unchanged, whatever its fraction.
void checkFractions(std::vector<ComponentDefinition> const& components, std::string const& definition) {
  if (components.size() < 2) return;
  double sum = 0.0;
  bool valid = true;
  for (ComponentDefinition const& component : components) {
    if (!(component.fraction >= 0.0)) valid = false;  // negative or not a number
    sum += component.fraction;
  }
  if (valid && sum > 0.0 && std::isfinite(sum)) return;
  std::string const report =
      prefix(definition) + "the fractions of a mixture must not be negative and must add up to a positive number.";
  logReport(kChannel, report);
  throw InvalidUserDefinitionException(report);
}

}  // namespace

boost::shared_ptr<Element> Element::CreateUserDefinedElement(std::string const& definition, PerioTab const& table) {
  std::vector<ComponentDefinition> definitions = sumformula::CElementDefinitionParser(definition).components();
  if (definitions.empty()) {
    logReport(kChannel, prefix(definition) + "parser returned empty composition. (syntax error?)");
    throw NoSuchAtomException(definition);
  }
  checkFractions(definitions, definition);

  auto result = boost::make_shared<Element>(definition);
  double merged = 0.0;
  for (ComponentDefinition const& component : definitions) {
    boost::shared_ptr<Element> const element =
        component.kind == ComponentDefinition::kindIsotopeComposition
            ? parseUserDefinition(definitions, table, kChannel, definition, boost::shared_ptr<Element>(), component)
            : copyOfBaseElement(table, kChannel, definition, component.symbol);
    if (result->valences.empty()) {
      // The hash is not recomputed: it stays the one of atomic number 0.
      result->valences = element->valences;
      result->valency = element->Valency();
      result->atomicNumber = element->atomicNumber;
    }
    result->isUserDefined = true;
    addFraction(result, element, merged, component);
    merged += component.fraction;
  }
  result->recalc();
  return result;
}

boost::shared_ptr<Element> Element::parseUserDefinition(std::vector<ComponentDefinition>& /*definitions*/,
                                                        PerioTab const& table, std::string channel,
                                                        std::string const& definition,
                                                        boost::shared_ptr<Element> holder,
                                                        ComponentDefinition const& component) {
  holder = copyOfBaseElement(table, channel, definition, component.symbol);
  holder->symbol = "Mix";

  double sum = 0.0;
  bool negative = false;
  for (sumformula::Isotope const& isotope : component.isotopes) {
    sum += isotope.abundance;
    negative = negative || isotope.abundance < 0.0;
  }
  if (component.isotopes.empty() || sum == 0.0 || std::isnan(sum)) {
    std::string const report = prefix(definition) + "all isotope abundances of a mixture are zero or NaN.";
    logReport(channel, report);
    throw InvalidUserDefinitionException(report);
  }
  if (negative) {
    std::string const report = prefix(definition) + "an isotope abundance of a mixture is negative.";
    logReport(channel, report);
    throw InvalidUserDefinitionException(report);
  }

  for (double& abundance : holder->abundances) abundance = 0.0;
  for (sumformula::Isotope const& isotope : component.isotopes) {
    std::int32_t const index = holder->getIsotopeIndexForNominalMass(static_cast<std::int32_t>(isotope.nominalMass));
    if (index < 0) {
      std::string const report = prefix(holder->symbol) + "there is no exact mass defined for nominal mass '" +
                                 std::to_string(isotope.nominalMass) + "' for element '" + component.symbol + "'";
      logReport(channel, report);
      throw InvalidUserDefinitionException(report);
    }
    // A nominal mass named twice gets both shares, so the abundances still add up to 1.
    holder->abundances[static_cast<std::size_t>(index)] += isotope.abundance;
  }
  holder->recalc();
  return holder;
}

void Element::addFraction(boost::shared_ptr<Element> const& element, boost::shared_ptr<Element> const& component,
                          double mergedFractions, ComponentDefinition const& definition) {
  double const total = mergedFractions + definition.fraction;
  double heldScale = 1.0;
  double addedScale = 1.0;
  if (total > 0.0) {
    heldScale = mergedFractions / total;
    addedScale = definition.fraction / total;  // exactly 1 for the first component
  }
  if (heldScale != 1.0) {
    for (double& abundance : element->abundances) abundance *= heldScale;
  }
  for (std::size_t i = 0; i < component->isotopeCount(); ++i) {
    double const mass = component->IsoMasses(i);
    double const abundance = component->Abundances(i) * addedScale;
    std::int32_t const nominal = nominalMass(mass);
    std::int32_t const index = element->getIsotopeIndexForNominalMass(nominal);
    if (index < 0) {
      // A new nominal mass goes to its place in mass order: the isotope patterns read an element's
      // isotopes from the lightest to the heaviest abundant one, so a lighter component merged
      // after a heavier one must not end up behind it.
      auto const at = static_cast<std::ptrdiff_t>(
          std::upper_bound(element->isoMasses.begin(), element->isoMasses.end(), mass) - element->isoMasses.begin());
      element->isoMasses.insert(element->isoMasses.begin() + at, mass);
      element->abundances.insert(element->abundances.begin() + at, abundance);
      element->intMasses.insert(element->intMasses.begin() + at, nominal);
      continue;
    }
    auto const k = static_cast<std::size_t>(index);
    double const held = element->abundances[k];
    double const merged = held + abundance;
    // The merged exact mass is the abundance-weighted mean, so that sum(mass * abundance) and with
    // it the average mass stay the fraction-weighted mean of the components.
    // Equal masses (the same isotope from two components) stay exactly as they are.
    if (merged > 0.0 && mass != element->isoMasses[k]) {
      element->isoMasses[k] = (held * element->isoMasses[k] + abundance * mass) / merged;
    }
    element->abundances[k] = merged;
  }
}

}  // namespace qarn::algorithm
