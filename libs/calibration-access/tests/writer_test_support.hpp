#pragma once

#include <qarn/test_support/log_capture.hpp>

// Shared fixtures of the calibration writer tests: plain-SQL inspection of written files, the
// transformations of every stored model, log capture and error texts.

#include <calibration-writer/calibration_database.hpp>
#include <calibration-writer/calibration_writer_sqlite.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <qarn/test_support/temp_dir.hpp>
#include <sqlite/cppsqlite3.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qarn::io::calibration {

class CalibrationWriterSqliteImpl;

/// Reaches behind a writer, for the faults that only a second hand on its connection can cause.
struct CalibrationWriterSqliteTestPeer {
  static CalibrationWriterSqliteImpl& impl(CalibrationWriterSqlite& writer);
  static CppSQLite3DB& connection(CalibrationWriterSqlite& writer);
};

}  // namespace qarn::io::calibration

namespace calibration_writer_test {

using namespace qarn::io::calibration;
using MzTrafo = std::shared_ptr<qarn::calibration::ICalibrationTransformator>;
using MobilityTrafo = std::shared_ptr<qarn::calibration::tims::ITransformator>;

/// Result rows as text; NULL reads "NULL".
using Rows = std::vector<std::vector<std::string>>;

/// A plain connection on a written file: only SQL, nothing of the writer.
class Inspector {
public:
  explicit Inspector(std::string const& path);
  Rows rows(std::string const& sql);
  /// The first column of the only row.
  std::string value(std::string const& sql);
  long long count(std::string const& sqlFromWhere);

  CppSQLite3DB db;
};

/// Every table of the file with its rows (values with their storage class), ordered, and the
/// schema objects by name: equal dumps mean equal content.
std::string dump(std::string const& path);

/// The columns of a table as "name type notnull pk" lines.
std::vector<std::string> columnsOf(std::string const& path, std::string const& table);

/// The text of the exception `f` throws, prefixed by its kind: "sqlite: ", "invalid: ",
/// "logic: ", "runtime: ", "bad_cast: " or "other: "; "<none>" when it returns.
std::string failure(std::function<void()> const& f);

using qarn::test_support::capturedLog;

// Transformations of every stored model. Digitizer grid: time base, delay.
MzTrafo tof1(double c0, double c1, double c2, double timebase = 0.25, double delay = 2000.0);
MzTrafo tof2(double c0, double c1, double c2, double c3, double dm, double timebase = 0.25, double delay = 2000.0);
MzTrafo tof1Compensated(double c0, double c1, double c2, std::vector<double> const& temperatures,
                               std::vector<double> const& factors, double timebase = 0.25, double delay = 2000.0);
/// An HPC decorator with `n` polynomial coefficients over `inner`.
MzTrafo hpc(MzTrafo const& inner, int n, bool use = true);
MzTrafo trap(double c0, double c1, double c2, double beginRawMass, double measurementsPerRawMass);
MzTrafo ftms04(double beta, double frequencyHigh, int calibMode, int rawMode, double low, double width, int size);
MzTrafo ftms15(double alpha, double beta, double frequencyHigh, int calibMode, int rawMode, double low, double width,
                      int size);
MzTrafo linear(double c0, double c1);
/// A linear-voltage-ramp mobility calibration; `c0` makes different ones.
MobilityTrafo mobility(double c0 = 0.2, double transit = 1.5);

/// A fresh acquisition directory per test, with writer options that do not wait long for locks.
class WriterTest : public ::testing::Test {
protected:
  CalibrationWriterSqlite open(CalibrationWriterOptions const& settings) { return {directory, "mavo", settings}; }
  std::unique_ptr<CalibrationWriterSqlite> make() { return std::make_unique<CalibrationWriterSqlite>(directory, "mavo", options); }
  /// A file with one committed state (frames 1 to 3, a reference and a mobility calibration).
  void writeCommittedState();
  Inspector inspect() { return Inspector(file); }

  qarn::test_support::TempDir dir{"qarn-calibration"};
  std::string directory = dir.path().string();
  std::string file = getCalibrationFile(directory);
  CalibrationWriterOptions options{2000};
};

}  // namespace calibration_writer_test
