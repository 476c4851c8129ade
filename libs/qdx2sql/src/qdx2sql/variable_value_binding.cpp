/*
 * Chooses the encoding by the declared type and unpacks the boost::any with the cast for exactly
 * that type. Scalars and text are bound through the statement itself, vectors through bindBlob as
 * one run of bytes.
 */
#include "qdx2sql/variable_value_binding.hpp"

#include "qdx2sql/sqlite_blob.hpp"
#include "qdx2sql/windows1252.hpp"

#include <qarn/diag/throw.hpp>

#include <sqlite/cppsqlite3_statement.hpp>

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::io::qdx2sql {

namespace {

// bindValues hands over the vector's memory without swapping bytes, so a big-endian build must
// fail here.
static_assert(std::endian::native == std::endian::little, "the cache stores the values little-endian as in memory");

template <class T>
void bindValues(CppSQLite3Statement& statement, int index, const boost::any& value) {
  const auto& values = boost::any_cast<const std::vector<T>&>(value);
  // The size is in bytes and is the only trace of the element count: three doubles give 24 bytes.
  bindBlob(statement, index, values.data(), values.size() * sizeof(T));
}

}  // namespace

void bindVariableValue(CppSQLite3Statement& statement, int index, VariableType type, const boost::any& value) {
  switch (type) {
    case VariableType::Int:
      statement.bind(index, static_cast<long long>(boost::any_cast<std::int32_t>(value)));
      return;
    case VariableType::Double:
      statement.bind(index, boost::any_cast<double>(value));
      return;
    case VariableType::String:
      statement.bind(index, std::string_view(windows1252ToUtf8(boost::any_cast<const std::string&>(value))));
      return;
    case VariableType::IntVector:
      bindValues<std::int32_t>(statement, index, value);
      return;
    case VariableType::DoubleVector:
      bindValues<double>(statement, index, value);
      return;
    case VariableType::StringVector: {
      const auto& texts = boost::any_cast<const std::vector<std::string>&>(value);
      std::string joined;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        // The zero byte goes before each text but the first, so "a", "" and "b" become four bytes:
        // a, 0, 0, b.
        if (i != 0) joined.push_back('\0');
        joined += windows1252ToUtf8(texts[i]);
      }
      bindBlob(statement, index, joined.data(), joined.size());
      return;
    }
    default:
      QARN_THROW(std::runtime_error("Not implemented yet."));
  }
}

}  // namespace qarn::io::qdx2sql
