#pragma once

#include <sqlite/cppsqlite3_statement.hpp>

#include <climits>
#include <cstddef>

namespace qarn::io::qdx2sql {

/// Binds `size` bytes as a blob; no bytes give a zero-length blob (never NULL, which the wrapper
/// binds for a null pointer). More than SQLite's int range fails as the wrapper's error.
inline void bindBlob(CppSQLite3Statement& statement, int index, const void* data, std::size_t size) {
  if (size == 0) {
    statement.bindZeroBlob(index, 0);
  } else if (size > static_cast<std::size_t>(INT_MAX)) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Error binding blob param: blob too large");
  } else {
    statement.bind(index, static_cast<const unsigned char*>(data), static_cast<int>(size));
  }
}

}  // namespace qarn::io::qdx2sql
