/*
 * Implements reader functions that need only the ISqliteReader interface: metadata lookup with
 * strict integer parsing, and recalibration of m/z values. The metadata functions build on each
 * other, from an optional string to a required string to a required number, and report problems as
 * CorruptDataError. Recalibration turns an m/z value into an index with the raw transformation and
 * back into m/z with the current one.
 */
#include <tims-data-reader/i_sqlite_reader.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <charconv>
#include <limits>
#include <stdexcept>

namespace qarn::io::tims {

using calibration::CorruptDataError;

ISqliteReader::~ISqliteReader() = default;

std::optional<std::string> ISqliteReader::getGlobalMetadatum(const std::string& key) const {
  try {
    const std::shared_ptr<CppSQLite3DB> db = getSQLiteDb();
    CppSQLite3Statement statement = db->compileStatement("SELECT Value FROM GlobalMetadata WHERE Key=?");
    statement.bind(1, std::string_view(key));
    CppSQLite3Query query = statement.execQuery();
    // A missing key and a NULL value look the same to the caller. Only the first row is read.
    if (query.eof() || query.fieldIsNull(0)) return std::nullopt;
    // The text is copied into a string while the query that owns it is still alive.
    return std::string(query.getStringField(0));
  } catch (const CppSQLite3Exception& e) {
    QARN_THROW(CorruptDataError("SQLite error retrieving global metadatum " + key + ": " + e.what()));
  }
}

std::string ISqliteReader::getGlobalMetadatumRequiredString(const std::string& key) const {
  std::optional<std::string> value = getGlobalMetadatum(key);
  if (!value) QARN_THROW(CorruptDataError("Global metadatum " + key + " not set but required."));
  // Without the move the string would be copied, since *value is not itself a local variable.
  return std::move(*value);
}

template <class T>
T getGlobalMetadatumRequired(const ISqliteReader& reader, const std::string& key) {
  const std::string text = reader.getGlobalMetadatumRequiredString(key);
  const char* first = text.data();
  const char* const last = text.data() + text.size();
  // An optional sign and decimal digits, nothing else (from_chars takes no '+').
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  std::uint64_t magnitude = 0;
  // Parsing stops at the first character that is no digit, so "12x" leaves end before last and is
  // refused below; a number beyond 64 bits sets error.
  const auto [end, error] = std::from_chars(first, last, magnitude);
  // Catches empty text and a lone sign, testing for the end before reading a character.
  const bool digitsOnly = first != last && *first >= '0' && *first <= '9';
  bool ok = digitsOnly && error == std::errc() && end == last;
  T value{};
  if (ok) {
    if constexpr (std::is_signed_v<T>) {
      // The negative range reaches one further: "-2147483648" is accepted and "2147483648" is not.
      const std::uint64_t bound = negative ? std::uint64_t{1} << 31 : std::numeric_limits<std::int32_t>::max();
      ok = magnitude <= bound;
      // Widened to 64 bits before negation, because 2147483648 has no positive 32-bit form.
      if (ok) value = static_cast<T>(negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude));
    } else {
      // Any minus sign is refused, even in "-0"; the largest accepted value is 4294967295.
      ok = !negative && magnitude <= std::numeric_limits<T>::max();
      if (ok) value = static_cast<T>(magnitude);
    }
  }
  if (!ok) QARN_THROW(CorruptDataError("Global metadatum " + key + " not interpretable as desired type."));
  return value;
}

template std::int32_t getGlobalMetadatumRequired<std::int32_t>(const ISqliteReader&, const std::string&);
template std::uint32_t getGlobalMetadatumRequired<std::uint32_t>(const ISqliteReader&, const std::string&);

namespace {

// Both pointers are checked before either is used, so a frame without calibration gives an error
// naming it.
void requireTransformations(const qarn::calibration::ICalibrationTransformatorConstPtr& raw,
                            const qarn::calibration::ICalibrationTransformatorConstPtr& current, std::int64_t frameId) {
  if (!raw || !current) {
    QARN_THROW(CorruptDataError("No m/z calibration for frame " + std::to_string(frameId) + "."));
  }
}

}  // namespace

double recalibrateMz(const ISqliteReader& reader, std::int64_t frameId, double mz) {
  const auto raw = reader.getRawMzTrafo(frameId, false);
  const auto current = reader.getMzTrafo(frameId, false);
  return recalibrateMz(raw, current, frameId, mz);
}

double recalibrateMz(const qarn::calibration::ICalibrationTransformatorConstPtr& raw,
                     const qarn::calibration::ICalibrationTransformatorConstPtr& current, std::int64_t frameId, double mz) {
  requireTransformations(raw, current, frameId);
  // If raw maps 500.0 to index 1000 and current maps index 1000 to 500.002, the result is 500.002.
  return current->DIndexToMass(raw->MassToDIndex(mz));
}

// Fetches the transformations once for the whole vector and works in place.
void recalibrateMz(const ISqliteReader& reader, std::int64_t frameId, std::vector<double>& mz) {
  const auto raw = reader.getRawMzTrafo(frameId, false);
  const auto current = reader.getMzTrafo(frameId, false);
  // Has to come before the first conversion, so that a missing transformation leaves the caller's
  // values untouched.
  requireTransformations(raw, current, frameId);
  // From here until the next call returns the vector holds indices, not m/z values, so the order
  // of the two calls is fixed.
  raw->MassToDIndex(mz);
  current->DIndexToMass(mz);
}

}  // namespace qarn::io::tims
