#pragma once

#include <sqlite/cppsqlite3.hpp>

#include <string>

namespace qarn::io::tims::detail {

/// The GlobalMetadata value of `key` converted to T (bool, int), read with the key bound as a
/// parameter. Fails like the checked single-value query, its messages followed by the statement
/// as it reads with the key filled in: "Query result unexpectedly empty: ", "Query result
/// unexpectedly NULL: ", "Query result has wrong type: ", "Query resulted in more than one
/// result: ".
template <class T>
T checkedGlobalMetadatum(CppSQLite3DB& db, const std::string& key);

}  // namespace qarn::io::tims::detail
