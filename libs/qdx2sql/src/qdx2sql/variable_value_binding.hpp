#pragma once

#include <qdx2sql/variable_type.hpp>

#include <boost/any.hpp>

class CppSQLite3Statement;

namespace qarn::io::qdx2sql {

/// Binds one variable value to parameter `index` in the cache's encoding of its type: Int as a
/// 64-bit integer, Double as a real, String as UTF-8 text (converted from Windows-1252),
/// IntVector and DoubleVector as a blob of their little-endian values without a count,
/// StringVector as a blob of the converted texts joined by one zero byte (no terminator); an
/// empty list is a zero-length blob. A value that is not of its type's kind throws
/// boost::bad_any_cast; another type std::runtime_error "Not implemented yet.".
void bindVariableValue(CppSQLite3Statement& statement, int index, VariableType type, const boost::any& value);

}  // namespace qarn::io::qdx2sql
