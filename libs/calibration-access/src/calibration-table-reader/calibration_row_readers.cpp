/*
 * Turns the calibration coefficients of one query row into transformation objects, for m/z and for
 * ion mobility. In every builder c is the index of the first coefficient column, and the values at
 * offsets from it go to factory functions that make the constants and the transformation. The
 * time-of-flight builders get delay and time base from the caller; the trap and ICR builders read
 * their physical constants from the row. Only the mobility builder checks storage classes itself;
 * requireUsableTofC1 is a separate step that no builder here runs.
 */
#include <calibration-table-reader/calibration_row_readers.hpp>

#include <calibration-table-reader/checked_row.hpp>

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <tims-calibration/linear_voltage_ramp.hpp>
#include <tims-calibration/transformators.hpp>

#include <boost/numeric/conversion/cast.hpp>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

namespace qarn::io::calibration {

using namespace qarn::calibration;

namespace {

double real(CppSQLite3Query const& query, int column) { return query.getFloatField(column); }
int integer(CppSQLite3Query const& query, int column) { return query.getIntField(column); }

/// An unsigned 16-bit value, range-checked on all 64 bits (a 32-bit read would wrap large values
/// into range).
std::uint16_t checkedUInt16(CppSQLite3Query const& query, int column) {
  // numeric_cast throws when the value is outside 0 to 65535, so a stored 70000 is an error and
  // does not become 4464.
  return boost::numeric_cast<std::uint16_t>(query.getInt64Field(column));
}

// Columns c to c + 2 hold the three functional constants. Both the plain and the high-precision
// time-of-flight builders start from this layout.
std::unique_ptr<ICalibrationTransformator> tof1(CppSQLite3Query const& query, int c, double timeDelay, double timeBase) {
  return createTransformatorTof(
      createCalibrationConstantsFunctionalTOF1(real(query, c), real(query, c + 1), real(query, c + 2)),
      createCalibrationConstantsPhysicalTOF(timeDelay, timeBase));
}

}  // namespace

void requireUsableTofC1(CppSQLite3Query const& query, int c, std::string const& where) {
  std::string value;
  // The storage class is tested before the value is read, so a text such as '1.5' is refused
  // although it looks like a number.
  switch (query.fieldDataType(c + 1)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
      double const c1 = query.getFloatField(c + 1);
      // Zero of either sign and both infinities go on to the error below, with the number as the
      // stream prints it.
      if (std::isfinite(c1) && c1 != 0.0) return;
      std::ostringstream text;
      text << c1;
      value = text.str();
      break;
    }
    case SQLITE_NULL:
      value = "NULL";
      break;
    case SQLITE_TEXT:
      value = "text";
      break;
    default:
      value = "a blob";
      break;
  }
  QARN_THROW(CorruptDataError("Field C1 of " + where + " is " + value +
                              ": a time-of-flight m/z calibration needs a finite, non-zero C1."));
}

std::unique_ptr<ICalibrationTransformator> getMzTrafoTof(CppSQLite3Query const& query, int c, double timeDelay,
                                                         double timeBase) {
  double const c3 = real(query, c + 3);
  double const dm = real(query, c + 4);
  // One non-zero value of the two is enough for the five-constant form: c3 = 0 with dm = 2.5 gives
  // TOF2, and only 0 in both gives TOF1. A negative zero counts as zero.
  if (!(c3 == 0.0) || !(dm == 0.0)) {
    return createTransformatorTof2(
        createCalibrationConstantsFunctionalTOF2(real(query, c), real(query, c + 1), real(query, c + 2), c3, dm),
        createCalibrationConstantsPhysicalTOF(timeDelay, timeBase));
  }
  return tof1(query, c, timeDelay, timeBase);
}

// Row layout: c to c + 2 the inner TOF1 constants, c + 3 and c + 4 the two correction constants, c
// + 5 and c + 6 the mass limits, c + 7 the number of polynomial coefficients, and the coefficients
// themselves from c + 8 on.
std::unique_ptr<ICalibrationTransformator> getMzTrafoTof1Hpc(CppSQLite3Query const& query, int c, double timeDelay,
                                                             double timeBase) {
  ICalibrationTransformatorPtr const inner(tof1(query, c, timeDelay, timeBase));
  double const hpcC0 = real(query, c + 3);
  double const hpcC2 = real(query, c + 4);
  double const minMass = real(query, c + 5);
  double const maxMass = real(query, c + 6);
  long long const count = query.getInt64Field(c + 7);
  // No reservation by the stored count: a count beyond the row fails at its first missing column.
  std::vector<double> coefficients;
  // A count of 3 reads c + 8, c + 9 and c + 10; a count of zero or less reads nothing and leaves
  // the list empty.
  for (long long i = 0; i < count; ++i) coefficients.push_back(real(query, c + 8 + static_cast<int>(i)));
  return createTransformatorHpc(inner, createCalibrationPolynomialHPC(coefficients, hpcC0, hpcC2, minMass, maxMass));
}

std::unique_ptr<ICalibrationTransformator> getMzTrafoHalvery(CppSQLite3Query const& query, int c) {
  return createTransformatorTrap(
      createCalibrationConstantsFunctionalHalvery(real(query, c), real(query, c + 1), real(query, c + 2)),
      createCalibrationConstantsPhysicalHalvery(real(query, c + 3), real(query, c + 4)));
}

// Argument order differs from column order: the integer in the first column c is passed third,
// after the reals of c + 1 and c + 2. Reordering the reads to match the columns would mix up the
// constants.
std::unique_ptr<ICalibrationTransformator> getMzTrafoFtms04(CppSQLite3Query const& query, int c) {
  return createTransformatorIcr(createCalibrationConstantsFunctionalFTMS04(real(query, c + 1), real(query, c + 2),
                                                                           integer(query, c), integer(query, c + 3)),
                                createCalibrationConstantsPhysicalFTMS(real(query, c + 4), real(query, c + 5),
                                                                       integer(query, c + 6)));
}

// Has one more real than the FTMS04 layout, at c + 3, so what follows sits one column later: the
// second integer at c + 4 and the physical constants at c + 5 to c + 7.
std::unique_ptr<ICalibrationTransformator> getMzTrafoFtms1356(CppSQLite3Query const& query, int c) {
  return createTransformatorIcr(
      createCalibrationConstantsFunctionalFTMS1356(real(query, c + 1), real(query, c + 2), real(query, c + 3),
                                                   integer(query, c), integer(query, c + 4)),
      createCalibrationConstantsPhysicalFTMS(real(query, c + 5), real(query, c + 6), integer(query, c + 7)));
}

// Column 0 of the query must hold the row's Id, which is used in the error messages. Ten columns
// from c are checked in a first pass and converted only afterwards, so the unchecked reads below
// meet numbers only.
std::unique_ptr<qarn::calibration::tims::ITransformator> getMobTrafoLvrT4T3(CppSQLite3Query const& query, int c) {
  // Text and blobs would read as 0, a text '-inf' as a number: each coefficient must be stored as
  // a number. The three counts are integers (their 16-bit range is checked below), the others
  // finite.
  CheckedRow const row(query, "TimsCalibration", "Id", query.getInt64Field(0));
  // The limits are inclusive, so the largest finite double as bound, with either sign, lets every
  // finite number through and keeps infinities out.
  constexpr double kLargest = std::numeric_limits<double>::max();
  for (int k = 0; k < 10; ++k) {
    if (k == 0 || k == 1 || k == 5) {
      row.integer(c + k, query.fieldName(c + k));
    } else {
      row.real(c + k, query.fieldName(c + k), -kLargest, kLargest);
    }
  }
  std::uint16_t const ndelay = checkedUInt16(query, c);
  std::uint16_t const ncycles = checkedUInt16(query, c + 1);
  std::uint16_t const degree = checkedUInt16(query, c + 5);
  // The degree is only tested and not passed on: the transformation made below is the linear one.
  if (degree != 1) QARN_THROW(CorruptDataError("LVR: unsupported degree != 1."));
  qarn::calibration::tims::LinearVoltageRamp const ramp(ndelay, ncycles, real(query, c + 2), real(query, c + 3));
  return qarn::calibration::tims::makeLvrTransformatorLinear(ramp, real(query, c + 4), real(query, c + 6), real(query, c + 7),
                                          real(query, c + 8), real(query, c + 9));
}

}  // namespace qarn::io::calibration
