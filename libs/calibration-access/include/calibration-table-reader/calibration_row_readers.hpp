#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <sqlite/cppsqlite3.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <memory>
#include <string>

// Transformations from fetched coefficient rows (CalibrationTableReader). Each reader takes the
// cursor on a row and the result column `c` where the model's values begin; value i is column
// c + i. NULL values read as 0. A reader that needs a column the row does not have throws the
// cursor's CppSQLite3Exception "Invalid field index requested". The readers do not look at the
// model code: the caller picks the reader by the code.
namespace qarn::io::calibration {

/// Refuses a time-of-flight row (m/z model 1 or 2) whose c1, result column c + 1, is not a finite,
/// non-zero number: NULL and text read as 0, and with 0 every index maps to m/z 0. Throws
/// CorruptDataError "Field C1 of <where> is <NULL | text | blob | the value>: a time-of-flight
/// m/z calibration needs a finite, non-zero C1."; `where` names the table, the row and the frame.
void requireUsableTofC1(CppSQLite3Query const& query, int c, std::string const& where);

/// m/z model 1: c0, c1, c2, c3, dm. Second-generation time of flight when c3 or dm is not 0 (a NaN
/// counts as not 0), else first generation from c0, c1, c2; both on the digitizer's time delay and
/// time base.
std::unique_ptr<qarn::calibration::ICalibrationTransformator> getMzTrafoTof(CppSQLite3Query const& query, int c,
                                                                            double timeDelay, double timeBase);

/// m/z model 2: first-generation c0, c1, c2; HPC c0, c2, global minimum and maximum mass; the count
/// n (64-bit) and the n polynomial coefficients. The first-generation transformation wrapped by the
/// HPC correction, switched on. A count of 0 or less gives no coefficients.
std::unique_ptr<qarn::calibration::ICalibrationTransformator> getMzTrafoTof1Hpc(CppSQLite3Query const& query, int c,
                                                                                double timeDelay, double timeBase);

/// m/z model 3: c0, c1, c2, begin raw mass, measurements per raw mass: the ion trap.
std::unique_ptr<qarn::calibration::ICalibrationTransformator> getMzTrafoHalvery(CppSQLite3Query const& query, int c);

/// m/z model 4: calibration mode (int), beta, frequency high, raw mode (int), frequency low,
/// frequency width, size (int).
std::unique_ptr<qarn::calibration::ICalibrationTransformator> getMzTrafoFtms04(CppSQLite3Query const& query, int c);

/// m/z model 5: calibration mode (int), alpha, beta, frequency high, raw mode (int), frequency low,
/// frequency width, size (int).
std::unique_ptr<qarn::calibration::ICalibrationTransformator> getMzTrafoFtms1356(CppSQLite3Query const& query, int c);

/// Mobility model 2: ndelay, ncycles, vstart, vend, transit time, degree, c0, c1, vmin, vmax: the
/// linear voltage ramp with the linear model. ndelay, ncycles and the degree must fit an unsigned
/// 16-bit integer: boost::numeric::negative_overflow ("bad numeric conversion: negative overflow")
/// below 0, positive_overflow above 65535. A degree other than 1 throws CorruptDataError "LVR:
/// unsupported degree != 1."; an invalid ramp or coefficients throw their std::invalid_argument.
std::unique_ptr<qarn::calibration::tims::ITransformator> getMobTrafoLvrT4T3(CppSQLite3Query const& query, int c);

}  // namespace qarn::io::calibration
