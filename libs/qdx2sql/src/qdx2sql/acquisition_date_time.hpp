#pragma once

#include <cstdint>
#include <string>

namespace qarn::io::qdx2sql {

/// The acquisition start as the cache's "AcquisitionDateTime" text: the local time (UTC plus
/// the offset) in ISO-8601 extended form with a 'T' and milliseconds, followed by the offset as
/// "+hh:mm" or "-hh:mm", e.g. 2014-03-05T09:07:06.500+01:00 for 08:07:06.500 UTC and +60 minutes.
///
/// Throws std::out_of_range "Time-zone offset > 23:59." when the offset is 1440 minutes or more
/// either way, and the date library's error for an invalid Gregorian date (years 1400 to 9999),
/// also when the local time leaves that range.
std::string utcToLocalTimeIso8601(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                                  std::uint8_t minute, std::uint8_t second, std::uint16_t millisecond,
                                  std::int16_t timeZoneOffsetMinutes);

}  // namespace qarn::io::qdx2sql
