/*
 * Builds m/z transformations from bare coefficients and reduces conversions to plain vectors that
 * tests can compare. The time-of-flight makers share one digitizer grid, while the ion-trap and
 * FTMS makers take their physical constants from the caller. In the fixture, commitState writes a
 * state and returns its key, open selects that state again by the key, and sql can change the file
 * in between.
 */
#include "reader_test_support.hpp"

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <bit>

namespace calibration_reader_test {

using namespace qarn::calibration;

namespace {
constexpr double timeDelay = 2000.0;
constexpr double timeBase = 0.25;
}  // namespace

// The delay goes before the time base here, the reverse of tof1 in the writer tests; both are
// doubles, so a swap would still compile.
MzTrafo tof(double c0, double c1, double c2) { return createTransformatorTof(timeDelay, timeBase, c0, c1, c2); }

MzTrafo tof2(double c0, double c1, double c2, double c3, double dm) {
  return createTransformatorTof2(createCalibrationConstantsFunctionalTOF2(c0, c1, c2, c3, dm),
                                 createCalibrationConstantsPhysicalTOF(timeDelay, timeBase));
}

MzTrafo tofCompensated(double c0, double c1, double c2, std::vector<double> const& temperatures,
                       std::vector<double> const& factors) {
  // release() gives up the factory's ownership and the smart pointer takes it over in the same
  // expression.
  ICalibrationConstantsFunctionalPtr const functional(
      createCalibrationConstantsFunctionalTOF1TemperatureCompensation(c0, c1, c2, temperatures, factors, 2).release());
  return createTransformator(functional, createCalibrationConstantsPhysicalTOF(timeDelay, timeBase));
}

MzTrafo trap(double c0, double c1, double c2, double beginRawMass, double measurementsPerRawMass) {
  return createTransformatorTrap(createCalibrationConstantsFunctionalHalvery(c0, c1, c2),
                                 createCalibrationConstantsPhysicalHalvery(beginRawMass, measurementsPerRawMass));
}

MzTrafo ftms04(double beta, double frequencyHigh, int calibMode, int rawMode, double low, double width, int size) {
  return createTransformatorIcr(createCalibrationConstantsFunctionalFTMS04(beta, frequencyHigh, calibMode, rawMode),
                                createCalibrationConstantsPhysicalFTMS(low, width, size));
}

MzTrafo ftms15(double alpha, double beta, double frequencyHigh, int calibMode, int rawMode, double low, double width,
               int size) {
  return createTransformatorIcr(createCalibrationConstantsFunctionalFTMS1356(alpha, beta, frequencyHigh, calibMode, rawMode),
                                createCalibrationConstantsPhysicalFTMS(low, width, size));
}

std::vector<double> massesOf(ICalibrationTransformator const& t) {
  std::vector<double> masses;
  // The fixed order lets two results be compared element by element.
  for (double index : {10.5, 200.0, 777.25, 1000.0, 20000.0, 150000.0}) masses.push_back(t.DIndexToMass(index));
  return masses;
}

std::vector<double> mobilitiesOf(tims::ITransformator const& t) {
  std::vector<double> values;
  for (double scan : {0.0, 17.5, 50.0, 99.0, 120.0}) values.push_back(t.scanNumberToOneOverK0(scan));
  return values;
}

std::vector<std::uint64_t> bitsOf(std::vector<double> const& values) {
  std::vector<std::uint64_t> bits;
  // Comparing bits also tells 0.0 from -0.0, which == on doubles treats as equal.
  for (double v : values) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

std::string ReaderTest::commitState(std::function<void(CalibrationWriterSqlite&)> const& fill) {
  // The writer is local, so it is gone before the caller opens a reader on the returned key.
  auto writer = make();
  fill(*writer);
  writer->commitTransaction();
  return writer->getCalibrationStateId();
}

std::unique_ptr<CalibrationReaderSqlite> ReaderTest::open(std::string const& key) {
  return std::make_unique<CalibrationReaderSqlite>(directory, CalibrationStateSelector::useByUUID(key));
}

void ReaderTest::sql(std::string const& statement) {
  // The Inspector is a temporary and is destroyed at the end of this statement.
  calibration_writer_test::Inspector(file).db.execDML(statement);
}

}  // namespace calibration_reader_test
