#pragma once

#include "qdx2sql/qdxlib/var_tab_desc_block.hpp"

#include <qdx2sql/variable_type.hpp>

#include <qarn/logging/logger.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qarn::io::qdx2sql {

/// One variable of the typed set: its schema type, its id in the cache and its declaration.
struct VariableInfo {
  VariableType type = VariableType::Undeclared;
  /// The variable's permanent id in the cache (not its index within the acquisition).
  std::int64_t variableId = 0;
  QARN::io::QDX::VarTabDescEntryBlock description;
};

/// The typed variable set of an acquisition, made from its variable description table: the
/// documented variables under their fixed ids, and the others the caller asks for under their
/// variable index or, where that collides with a documented id, a fresh id. Immutable once made.
class VariableDescriptions {
 public:
  /// Includes every declared variable of a supported type that is documented, or requested by
  /// name, or any when `allVariables`. An unsupported type code is dropped with a WARN line;
  /// of two declarations at one variable index the first stays.
  VariableDescriptions(const QARN::io::QDX::VarTabDescBlock& block, const std::vector<DocumentedQdxVariable>& documented,
                       bool allVariables, const std::set<std::string>& requestedNames);

  std::optional<VariableInfo> getVariableInfo(std::uint16_t variableIndex) const;
  std::optional<VariableInfo> getVariableInfo(const std::string& permanentName) const;
  /// Throws std::runtime_error "Variable not supported." for a name that is not included.
  VariableType getVariableType(const std::string& permanentName) const;
  bool isSupportedVariable(std::int64_t variableId) const;
  /// The included variables by variable index.
  const std::unordered_map<std::uint16_t, VariableInfo>& variables() const { return variables_; }

  /// The schema type of a type code of the file (5 integer, 10 double, 11 text) with its vector
  /// flag; nothing for other codes.
  static std::optional<VariableType> qdxTypeToSchemaType(std::uint8_t typeCode, bool vectorFlag);

 private:
  logging::Logger logger_;
  std::unordered_map<std::uint16_t, VariableInfo> variables_;
};

}  // namespace qarn::io::qdx2sql
