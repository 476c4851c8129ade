/*
 * Moves the stream past one date-time record by checking its two nested heads and reading the
 * fields into locals that are discarded.
 */
#include "date_time_record.hpp"

#include "record_reading.hpp"

#include <qarn/binaryio/primitives.hpp>
#include <qarn/binaryio/wrapped_type.hpp>

#include <cstdint>

namespace qarn::io::ami_reader::records {

void skipDateTime(binaryio::IBinaryBase& in) {
  static VersionNumber const expected(1, 0);
  in >> binaryio::expect(dateTimeTZITag()) >> binaryio::expect(expected);
  in >> binaryio::expect(dateTimeTag()) >> binaryio::expect(expected);
  // The types matter although the values are dropped: they select what each extraction reads, and
  // so where the next record starts.
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0;
  std::int16_t millisecond = 0;
  bool daylight = false;
  std::int16_t bias = 0;
  in >> year >> month >> day >> hour >> minute >> millisecond >> daylight >> bias;
}

}  // namespace qarn::io::ami_reader::records
