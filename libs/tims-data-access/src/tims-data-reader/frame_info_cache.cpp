#include <tims-data-reader/frame_info_cache.hpp>

#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>

#include <cstring>
#include <stdexcept>

namespace qarn::io::tims {

FrameInfoCache::FrameInfoCache(DataHolder& holder, bool isTdf)
    : db_(holder.getDb()), databasePath_(holder.getDatabasePath()) {
  statement_ = withFilePath(databasePath_, [&] {
    return db_->compileStatement(getFrameInfoStatement(isTdf, holder.getSchemaVersionMajor()));
  });
}

std::string FrameInfoCache::getFrameInfoStatement(bool isTdf, int schemaMajor) {
  if (!isTdf) {
    return "SELECT COALESCE(TimsId, -1), 0, 0, COALESCE(NumPeaks, -1), Polarity, T1, T2 FROM Frames WHERE Id = ?";
  }
  switch (schemaMajor) {
    case 1:
      // A NULL TimsId is a frame without block here too, never the block at offset 0.
      return "SELECT COALESCE(TimsId, -1), 0, 0, -1, Polarity, T1, T2 FROM Frames WHERE Id = ?";
    case 2:
    case 3:
      return "SELECT COALESCE(TimsId, -1), AccumulationTime, RampTime, -1, Polarity, T1, T2 FROM Frames WHERE Id = ?";
    default:
      QARN_THROW(std::runtime_error("Unexpected schema version in FrameInfoCache::getFrameInfoStatement()"));
  }
}

const detail::FrameInfo& FrameInfoCache::operator()(std::int64_t frameId) const {
  const auto found = cache_.find(frameId);
  if (found != cache_.end()) return found->second;
  return cache_.emplace(frameId, getFrameInfo_makeStruct(frameId)).first->second;
}

detail::FrameInfo FrameInfoCache::getFrameInfo_makeStruct(std::int64_t frameId) const {
  return withFilePath(databasePath_, [&] {
    // Reset on every way out: a statement left on a row keeps a read lock on the database.
    struct ResetAtExit {
      CppSQLite3Statement& statement;
      ~ResetAtExit() {
        try {
          statement.reset();
        } catch (...) {
        }
      }
    } resetAtExit{statement_};
    statement_.reset();
    statement_.bind(1, frameId);
    CppSQLite3Query query = statement_.execQuery();
    if (query.eof()) QARN_THROW(CorruptFrameDataError(frameId, "Frame doesn't exist"));
    detail::FrameInfo info;
    info.timsId = query.getInt64Field(0, 0);
    info.accumulationTime = query.getFloatField(1, 0.0);
    info.rampTime = query.getFloatField(2, 0.0);
    info.numPeaks = query.getInt64Field(3, 0);
    info.negativePolarity = std::strcmp(query.getStringField(4, ""), "-") == 0;
    info.t1 = query.getFloatField(5, 0.0);
    info.t2 = query.getFloatField(6, 0.0);
    return info;
  });
}

}  // namespace qarn::io::tims
