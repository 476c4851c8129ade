/*
 * Turns a variable description table into a map from variable index to type, cache id and
 * declaration. The constructor does all of this in one pass over the entries, and the query
 * methods afterwards only read the map. Lookup by index is a hash lookup, while lookups by name or
 * by cache id scan the map, and the infos they return are copies.
 */
#include "qdx2sql/variable_descriptions.hpp"

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace qarn::io::qdx2sql {

using logging::Level;
using logging::LoggerStream;

VariableDescriptions::VariableDescriptions(const QARN::io::QDX::VarTabDescBlock& block,
                                           const std::vector<DocumentedQdxVariable>& documented, bool allVariables,
                                           const std::set<std::string>& requestedNames)
    : logger_(logging::Logger::getLogger("qarn.io.qdx2sql.VariableDescriptions")) {
  LoggerStream(logger_, Level::TRACE) << "Variable description block has " << block.entries.size() << " entries.";
  // The highest of all file indices and documented ids, so that an id made by ++maxId below can
  // meet neither. With indices up to 40 and documented ids up to 1000, the first fresh id is 1001.
  std::int64_t maxId = 0;
  for (const auto& entry : block.entries) maxId = std::max<std::int64_t>(maxId, entry->fileIndex);
  for (const auto& d : documented) maxId = std::max(maxId, d.id);

  for (const auto& entryPtr : block.entries) {
    const auto& entry = *entryPtr;
    const std::string& name = entry.PermanentName();
    LoggerStream(logger_, Level::TRACE) << name << " (" << entry.DisplayName() << ") idx " << entry.fileIndex
                                        << " type " << static_cast<int>(entry.typeCode) << " vec "
                                        << (entry.vectorFlag == 1 ? "1" : "0");
    // The type is checked before the name, so an unsupported type drops even a documented or
    // requested variable.
    const std::optional<VariableType> type = qdxTypeToSchemaType(entry.typeCode, entry.vectorFlag == 1);
    if (!type) {
      LoggerStream(logger_, Level::WARN) << "Variable " << name << " has unsupported type "
                                         << static_cast<int>(entry.typeCode) << "; skipping";
      continue;
    }
    const auto documentedHere =
        std::find_if(documented.begin(), documented.end(), [&](const DocumentedQdxVariable& d) { return d.name == name; });
    std::int64_t id = 0;
    if (documentedHere != documented.end()) {
      id = documentedHere->id;
    } else {
      if (!allVariables && requestedNames.count(name) == 0) continue;
      id = entry.fileIndex;
      // Compared with the whole documented list, whether or not this table declares the variable
      // that owns the id. An undocumented variable at index 7 gives way to a documented id 7 and
      // takes a fresh one.
      const bool collides = std::any_of(documented.begin(), documented.end(),
                                        [&](const DocumentedQdxVariable& d) { return d.id == entry.fileIndex; });
      if (collides) {
        // Checked before the increment because signed overflow is undefined behaviour.
        if (maxId == std::numeric_limits<std::int64_t>::max()) QARN_THROW(std::runtime_error("int64 overflow"));
        id = ++maxId;
      }
    }
    // emplace leaves an index that is already present untouched; a dropped duplicate may still
    // have used up a fresh id.
    variables_.emplace(entry.fileIndex, VariableInfo{*type, id, entry});
  }
}

std::optional<VariableInfo> VariableDescriptions::getVariableInfo(std::uint16_t variableIndex) const {
  const auto it = variables_.find(variableIndex);
  if (it == variables_.end()) return std::nullopt;
  return it->second;
}

std::optional<VariableInfo> VariableDescriptions::getVariableInfo(const std::string& permanentName) const {
  for (const auto& [index, info] : variables_) {
    if (info.description.PermanentName() == permanentName) return info;
  }
  return std::nullopt;
}

VariableType VariableDescriptions::getVariableType(const std::string& permanentName) const {
  for (const auto& [index, info] : variables_) {
    if (info.description.PermanentName() == permanentName) return info.type;
  }
  QARN_THROW(std::runtime_error("Variable not supported."));
}

// Compares cache ids, not indices: a variable at index 7 that was given id 1001 is found by 1001.
bool VariableDescriptions::isSupportedVariable(std::int64_t variableId) const {
  return std::any_of(variables_.begin(), variables_.end(),
                     [&](const auto& v) { return v.second.variableId == variableId; });
}

std::optional<VariableType> VariableDescriptions::qdxTypeToSchemaType(std::uint8_t typeCode, bool vectorFlag) {
  switch (typeCode) {
    case 5:
      return vectorFlag ? VariableType::IntVector : VariableType::Int;
    case 10:
      return vectorFlag ? VariableType::DoubleVector : VariableType::Double;
    case 11:
      return vectorFlag ? VariableType::StringVector : VariableType::String;
    default:
      return std::nullopt;
  }
}

}  // namespace qarn::io::qdx2sql
