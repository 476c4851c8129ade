#pragma once

#include <array>

// The statements that make a new calibration database.
namespace qarn::io::calibration::schema {

/// Run in this order on a new, empty file before any table exists (and outside any transaction:
/// the journal mode cannot change inside one).
inline constexpr std::array<char const*, 3> newFilePragmas = {
    "PRAGMA encoding = \"UTF-8\"",
    "PRAGMA busy_timeout=1000",
    "PRAGMA journal_mode=WAL",
};

/// GlobalMetadata with its three identification rows, CalibrationState with its unique key index,
/// then the eight other tables. The coefficient tables start with the single column C0; writers add
/// C1, C2 ... as rows need them. Foreign keys are declared, never enforced.
extern char const* const creationScript;

}  // namespace qarn::io::calibration::schema
