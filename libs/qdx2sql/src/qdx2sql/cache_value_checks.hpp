#pragma once

#include <optional>
#include <string>

class CppSQLite3DB;

// The values of an existing cache that the generator could not have written: the cache is the
// program's own file, derived from the raw files, so a row that breaks what the generator always
// writes (an edit, a copy gone wrong) marks the whole cache as unusable, and it is built again.
namespace qarn::io::qdx2sql {

/// What is wrong with the values of the cache open on `db`, as the end of a sentence that starts
/// with "The SQLite cache '<file>' " ("holds a Spectra.Rt that is no finite, non-negative
/// number."); nothing when every check passes. Checks the storage classes of the Spectra and Info
/// columns that the opening and the map reader compute with, retention times (finite and
/// non-negative), acquisition keys that exist, parents before their spectra, acquired m/z ranges
/// whose upper bound lies above the lower one, and spectra that share a transformation or an array
/// with another (a row given twice), and a compressor id that names a known codec. Values that the readers check as they read them (a
/// spectrum's transformation, the polarities) are left to them. Every check is one bounded query
/// over the tables.
std::optional<std::string> cacheValueProblem(CppSQLite3DB& db);

}  // namespace qarn::io::qdx2sql
