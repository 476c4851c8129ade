/*
 * Turns a map of named acquisition values into FTMS variables and supplies the same names for SQL
 * queries. getPermanentNames is the single source for the quoted list, the placeholders and the
 * binding, so their number and order agree. A query built with the placeholders needs
 * bindPermanentNames on its statement before it runs.
 */
#include <datastructures/ftms_variables.hpp>

#include <sqlite/cppsqlite3_statement.hpp>

#include <variant>

namespace qarn::algorithm {

namespace {

std::optional<int> optionalInt(std::unordered_map<std::string, qarn::io::PropertyValue> const& values,
                               char const* name) {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  return std::get<int>(it->second);
}

}  // namespace

void FtmsVariables::setVariableValues(std::unordered_map<std::string, qarn::io::PropertyValue> const& values) {
  // Filled locally first, so a missing MW_low or TD, or a value of another type, throws and leaves
  // the object unchanged.
  FtmsVariables v;
  v.detectionMethod = optionalInt(values, "DM");
  v.lowerMass = std::get<double>(values.at("MW_low"));
  v.dataAcquisitionSize = std::get<int>(values.at("TD"));
  v.ampStatus = optionalInt(values, "AMP_STATUS");
  v.ampApplyQpe = optionalInt(values, "AMP_Apply_QPE");
  v.phaseMode = optionalInt(values, "PH_mod");
  v.qpdEnabled = optionalInt(values, "QPD_Enabled").value_or(0);
  *this = v;
}

std::set<std::string> const& FtmsVariables::getPermanentNames() {
  // A function-local static is initialised once, also when several threads ask at the same time.
  static std::set<std::string> const names = {"DM", "MW_low", "TD", "AMP_STATUS", "AMP_Apply_QPE", "QPD_Enabled",
                                              "PH_mod"};
  return names;
}

std::string FtmsVariables::getListOfPermanentNamesAsString() {
  std::string text;
  for (auto const& name : getPermanentNames()) {
    if (!text.empty()) text += ',';
    text += '\'' + name + '\'';
  }
  return text;
}

std::string FtmsVariables::getPermanentNamesPlaceholders() {
  std::string text;
  for (std::size_t i = 0; i < getPermanentNames().size(); ++i) text += i == 0 ? "?" : ",?";
  return text;
}

int FtmsVariables::bindPermanentNames(CppSQLite3Statement& statement, int firstIndex) {
  int index = firstIndex;
  // Seven names from firstIndex 1 take 1 to 7 and return 8; the static set keeps the text pointers
  // valid.
  for (auto const& name : getPermanentNames()) statement.bind(index++, name.c_str());
  return index;
}

}  // namespace qarn::algorithm
