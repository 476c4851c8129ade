#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::io::qdx2sql {

/// How a variable's values are held and stored in the cache (the numbers are the cache's Type
/// column).
enum class VariableType : std::int32_t {
  Int = 0,
  Double = 1,
  String = 2,
  IntVector = 10,
  DoubleVector = 11,
  StringVector = 12,
  /// A documented variable the acquisition does not declare.
  Undeclared = 255,
};

/// A variable with a fixed id in every acquisition.
struct DocumentedQdxVariable {
  std::string name;
  std::int64_t id;
};

/// The documented variables, in their fixed order.
extern const std::vector<DocumentedQdxVariable> documented_variables;

}  // namespace qarn::io::qdx2sql
