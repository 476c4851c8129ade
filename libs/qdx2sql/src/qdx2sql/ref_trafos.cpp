/*
 * Stores the reference calibrations that spectra used and links each one to its acquisition key.
 * It also formats such a key for the log.
 */
#include "qdx2sql/ref_trafos.hpp"

#include "qdx2sql/sqlite_blob.hpp"

#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3_db.hpp>

namespace qarn::io::qdx2sql {

void logAcquisitionKey(const logging::LoggerStream& s, const AcquisitionKey& key) {
  s << "[ pol=" << key.polarity << ", scanmode=" << key.scanMode << ", acqmode=" << key.acquisitionMode
    << ", mslevel=" << static_cast<int>(key.msLevel) << " ]";
}

void RefTrafos::writeToSQLite(CppSQLite3DB& db, const Map& map, const AcquisitionKeyMap& keys,
                              CppSQLite3Statement& transformatorInsert) {
  CppSQLite3Statement insert =
      db.compileStatement("INSERT INTO ReferenceTransformators (AcquisitionKey,TransformatorId) VALUES (?,?)");
  for (const auto& [key, entry] : map) {
    if (!entry.used) continue;
    bindBlob(transformatorInsert, 1, entry.blob.data(), entry.blob.size());
    transformatorInsert.execDML();
    // SQLite refuses new bindings on a stepped statement until it is reset, and both statements
    // are reused for each entry.
    transformatorInsert.reset();
    // This must be taken before the link row is inserted, which would change the last row id.
    const long long transformatorId = db.lastRowId();
    const auto id = keys.find(key);
    insert.bind(1, static_cast<long long>(id == keys.end() ? -1 : id->second));
    insert.bind(2, transformatorId);
    insert.execDML();
    insert.reset();
  }
}

}  // namespace qarn::io::qdx2sql
