#pragma once

#include <qdx2sql/acquisition_key.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CppSQLite3DB;
class CppSQLite3Statement;

namespace qarn::logging {
class LoggerStream;
}

namespace qarn::io::qdx2sql {

/// Appends "[ pol=.., scanmode=.., acqmode=.., mslevel=.. ]".
void logAcquisitionKey(const logging::LoggerStream& s, const AcquisitionKey& key);

/// The reference calibrations of an acquisition's analysis header, by the acquisition key of
/// their measurement mode.
class RefTrafos {
 public:
  /// One reference calibration: the block's bytes, the transformator made from them and whether
  /// a spectrum used it.
  struct RefTrafo {
    std::vector<std::uint8_t> blob;
    calibration::ICalibrationTransformatorPtr transformator;
    bool used = false;
  };
  using Map = std::unordered_map<AcquisitionKey, RefTrafo, AcquisitionKeyHash>;

  /// Inserts the blob of every used entry of `map` through `transformatorInsert` (the
  /// Transformators insert, one bound blob) and a ReferenceTransformators row (the key's id in
  /// `keys`, -1 when absent; the new Transformators row id), in the map's order.
  static void writeToSQLite(CppSQLite3DB& db, const Map& map, const AcquisitionKeyMap& keys,
                            CppSQLite3Statement& transformatorInsert);
};

}  // namespace qarn::io::qdx2sql
