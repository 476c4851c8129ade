#pragma once

#include <sqlite/cppsqlite3_db.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace qarn::io::tims {

/// The m/z range a usable time-of-flight calibration maps the digitizer's index range into.
inline constexpr double kLowestUsableMz = 1.0;
inline constexpr double kHighestUsableMz = 1.0e5;

/// Checks each row of the store's MzCalibration table that a frame uses, once, with the
/// temperatures of the first frame that uses it: its fields must be finite (DigitizerTimebase
/// also positive), and TOF index 0 and index numBins - 1 must map to finite, positive, ascending
/// m/z within kLowestUsableMz to kHighestUsableMz. Finite but absurd values (a coefficient of
/// 1e300, a negative time base, a single digitizer sample) would otherwise turn every peak into
/// an m/z no feature is found at. Throws CorruptDataError naming the table, the row and the
/// field (or, where the m/z range alone shows the fault, the fields that make it).
void checkMzCalibrations(std::shared_ptr<CppSQLite3DB> const& db, std::string const& databasePath,
                         std::uint32_t numBins);

}  // namespace qarn::io::tims
