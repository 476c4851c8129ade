/*
 * Reads one frame in full by looking up its NumScans in the database and passing the range from
 * scan 0 up to that count to readFrame, with the lookup wrapped in withFilePath and withFrameId.
 */
#include <sequential-frame-reader/read_complete_frame.hpp>

#include <tims-data-reader/file_path_info.hpp>
#include <tims-data-reader/read_frame.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <sqlite/cppsqlite_tools.hpp>

#include <limits>
#include <string>

namespace qarn::io::tims {

void readCompleteFrame(TdfReader& reader, std::int64_t frameId, algorithm::DataFrame<int, int>& frame,
                       NormalizationType normalization) {
  const long long scans = withFilePath(reader.getDatabasePath(), [&] {
    return withFrameId(frameId, [&] {
      const long long stored = cppsqlite::simpleCheckedQuery<long long>(
          *reader.getSQLiteDb(), "SELECT NumScans FROM Frames WHERE Id=?", {frameId});
      // The upper limit keeps the cast to 32 bits below exact: a stored 4294967296 would otherwise
      // wrap to 0 and ask for an empty range.
      if (stored < 0 || stored > std::numeric_limits<std::uint32_t>::max()) {
        QARN_THROW(calibration::CorruptDataError("Frame " + std::to_string(frameId) + " has an invalid NumScans (" +
                                                 std::to_string(stored) + ")."));
      }
      return stored;
    });
  });
  ScanStaging staging;
  readFrame(reader, frameId, 0, static_cast<std::uint32_t>(scans), normalization, frame, staging);
}

}  // namespace qarn::io::tims
