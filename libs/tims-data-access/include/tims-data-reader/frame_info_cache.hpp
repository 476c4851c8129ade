#pragma once

#include <tims-data-reader/frame_info.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace qarn::io::tims {

class DataHolder;

/// Per-frame records of an opened store, each read from the database once (one prepared
/// statement, rebound per frame) and then served from memory. Records are never removed, so a
/// returned reference stays valid while the cache lives. Serves one thread at a time.
class FrameInfoCache {
 public:
  /// Prepares the frame info statement for the store type and the holder's schema major version,
  /// and for a frame store the statement of the frame's NumScans and NumPeaks (a column that the
  /// Frames table lacks reads as NULL). Throws std::runtime_error "Unexpected schema version in
  /// FrameInfoCache::getFrameInfoStatement()" for a frame store of a schema other than 1 to 3 and
  /// SQLite's error (carrying the database path) when a statement cannot be prepared.
  FrameInfoCache(DataHolder& holder, bool isTdf);

  /// The statement text for a store type and schema major version. A NULL TimsId reads as -1 (no
  /// block) in every schema.
  static std::string getFrameInfoStatement(bool isTdf, int schemaMajor);

  /// The frame's record, read on first use. CorruptFrameDataError (nothing cached, the database
  /// path and the frame attached) "Frame doesn't exist" when Frames has no such row, and "TimsId
  /// of the Frames row is not an integer (<type>)." for a TimsId stored as text, real or blob,
  /// which no block offset is (NULL is a frame without block).
  const detail::FrameInfo& operator()(std::int64_t frameId) const;

  /// A fresh record from the database.
  detail::FrameInfo getFrameInfo_makeStruct(std::int64_t frameId) const;

 private:
  detail::FrameInfo readRecord(std::int64_t frameId) const;

  std::shared_ptr<CppSQLite3DB> db_;
  std::string databasePath_;
  mutable std::unordered_map<std::int64_t, detail::FrameInfo> cache_;
  mutable CppSQLite3Statement statement_;
  /// Frame stores: "SELECT NumScans, NumPeaks FROM Frames WHERE Id = ?".
  mutable CppSQLite3Statement limitsStatement_;
  bool hasLimits_ = false;
};

}  // namespace qarn::io::tims
