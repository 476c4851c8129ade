#pragma once

#include <data-format-utilities/talvek_iso8601.hpp>

#include <boost/filesystem/path.hpp>

#include <string>

// The calibration database of an acquisition: the SQLite file "calibration.sqlite" directly inside
// the acquisition directory, holding any number of calibration states side by side. States are only
// ever added; each writer appends one.
namespace qarn::io::calibration {

/// The file name of the calibration database inside an acquisition directory.
inline constexpr char const* calibrationFileName = "calibration.sqlite";

/// The identification rows of GlobalMetadata that every file this version writes into carries.
inline constexpr char const* calibrationSchemaType = "CALIBRATION_SQLITE";
inline constexpr char const* calibrationSchemaVersionMajor = "1";
inline constexpr char const* calibrationSchemaVersionMinor = "0";

/// The source text this system writes into CalibrationState.Source.
inline constexpr char const* calibrationSourceMavo = "mavo";

/// The directory joined with "calibration.sqlite". Writer, reader and the frame store's calibration
/// provider find the file through it.
std::string getCalibrationFile(boost::filesystem::path const& directory);

/// The current local time as "YYYY-MM-DDThh:mm:ss.fff+hh:mm" (the letter T, milliseconds and the
/// local UTC offset, "+00:00" for UTC): the form of CalibrationState.DateTime and of the
/// CalibrationDateTime information entry. The frame store's time-stamp form, shared with it.
using qarn::io::tims::getCurrentTimeTalvekIso8601;

}  // namespace qarn::io::calibration
