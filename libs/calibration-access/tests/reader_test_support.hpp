#pragma once

// Shared fixtures of the calibration reader tests: transformations made by the calibration-core
// factories (the models a reader rebuilds from stored constants), conversions at a spread of
// indices, and a writer fixture that commits states and opens readers on them.

#include "writer_test_support.hpp"

#include <calibration-reader/calibration_reader_sqlite.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace calibration_reader_test {

using namespace qarn::io::calibration;
using calibration_writer_test::failure;
using calibration_writer_test::MobilityTrafo;
using calibration_writer_test::MzTrafo;

// Every time-of-flight maker uses the digitizer grid time delay 2000, time base 0.25.
MzTrafo tof(double c0, double c1, double c2);
MzTrafo tof2(double c0, double c1, double c2, double c3, double dm);
MzTrafo tofCompensated(double c0, double c1, double c2, std::vector<double> const& temperatures,
                       std::vector<double> const& factors);
MzTrafo trap(double c0, double c1, double c2, double beginRawMass, double measurementsPerRawMass);
MzTrafo ftms04(double beta, double frequencyHigh, int calibMode, int rawMode, double low, double width, int size);
MzTrafo ftms15(double alpha, double beta, double frequencyHigh, int calibMode, int rawMode, double low, double width,
               int size);

/// m/z at a spread of fractional indices.
std::vector<double> massesOf(qarn::calibration::ICalibrationTransformator const& t);
/// 1/K0 at a spread of scans.
std::vector<double> mobilitiesOf(qarn::calibration::tims::ITransformator const& t);
/// The bit patterns, so that equal NaNs compare equal.
std::vector<std::uint64_t> bitsOf(std::vector<double> const& values);

/// The message of the exception of type E that `f` throws; "<none>" when it returns, "<other: ...>"
/// for an exception of another type.
template <class E>
std::string messageOf(std::function<void()> const& f) {
  try {
    f();
  } catch (E const& e) {
    return e.what();
  } catch (std::exception const& e) {
    return std::string("<other: ") + e.what() + ">";
  }
  return "<none>";
}

/// A writer fixture whose states are read back.
class ReaderTest : public calibration_writer_test::WriterTest {
protected:
  /// Commits one state filled by `fill` and returns its key.
  std::string commitState(std::function<void(CalibrationWriterSqlite&)> const& fill);
  std::unique_ptr<CalibrationReaderSqlite> open(std::string const& key);
  /// Runs SQL on the file through a connection of its own (committed at once).
  void sql(std::string const& statement);
};

}  // namespace calibration_reader_test
