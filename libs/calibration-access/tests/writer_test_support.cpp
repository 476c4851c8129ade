/*
 * Turns stored calibrations into comparable text and builds the transformation objects that the
 * writer tests store. The builder functions wrap factory-made constants in concrete models and
 * return them as shared base pointers, which writeCommittedState hands to a writer. After that,
 * Inspector opens the file on its own connection, and dump and columnsOf flatten its content and
 * schema into strings. Exceptions become strings too, through failure, so tests can compare plain
 * text throughout.
 */
#include "writer_test_support.hpp"

#include "calibration-writer/calibration_writer_sqlite_impl.hpp"

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms04.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms15.hpp>
#include <calibration-core/transformation/halvery/calibration_transformator_halvery_linear.hpp>
#include <calibration-core/transformation/linear/calibration_transformator_linear.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_cubic.hpp>
#include <tims-calibration/transformators.hpp>

#include <boost/make_shared.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <typeinfo>

#include <unistd.h>

namespace qarn::io::calibration {

// Dereferences impl_ without a null check, so the writer must still hold its implementation, and
// the reference must not outlive it.
CalibrationWriterSqliteImpl& CalibrationWriterSqliteTestPeer::impl(CalibrationWriterSqlite& writer) {
  return *writer.impl_;
}

// SQLite transactions belong to a connection, so statements run through this reference take part
// in whatever transaction the writer has open.
CppSQLite3DB& CalibrationWriterSqliteTestPeer::connection(CalibrationWriterSqlite& writer) {
  return writer.impl_->connection();
}

}  // namespace qarn::io::calibration

namespace calibration_writer_test {

using namespace qarn::calibration;

namespace {

// Moves the model to the heap under its concrete type T; the conversion to the base pointer
// happens on return, so the concrete type is kept for virtual calls and casts.
template <class T>
MzTrafo share(T model) {
  return std::make_shared<T>(std::move(model));
}

}  // namespace

Inspector::Inspector(std::string const& path) {
  db.open(path, CppSQLite3DB::OpenMode::ReadWrite);
}

// NULL is tested before the value is read. The result cannot tell a NULL from the stored text
// 'NULL'; dump avoids this by quoting in SQL. A statement without result rows gives an empty list.
Rows Inspector::rows(std::string const& sql) {
  Rows result;
  CppSQLite3Query query = db.execQuery(sql);
  for (; !query.eof(); query.nextRow()) {
    std::vector<std::string> row;
    for (int i = 0; i < query.numFields(); ++i) row.emplace_back(query.fieldIsNull(i) ? "NULL" : query.fieldValue(i));
    result.push_back(std::move(row));
  }
  return result;
}

// Does not throw when the row count is wrong: three matching rows give "<3 rows>" and none gives
// "<0 rows>", so a failed comparison shows what was found.
std::string Inspector::value(std::string const& sql) {
  Rows const r = rows(sql);
  return r.size() == 1 && !r[0].empty() ? r[0][0] : "<" + std::to_string(r.size()) + " rows>";
}

// Takes everything that follows FROM, including a WHERE clause. An aggregate without GROUP BY
// yields exactly one row, so stoll receives a number even when nothing matches.
long long Inspector::count(std::string const& sqlFromWhere) {
  return std::stoll(value("SELECT count(*) FROM " + sqlFromWhere));
}

std::string dump(std::string const& path) {
  Inspector file(path);
  std::ostringstream out;
  // Sorting by name makes the dump independent of the order in which objects were created. Indexes
  // that SQLite creates itself have no SQL text and print as NULL.
  for (auto const& object : file.rows("SELECT type, name, sql FROM sqlite_master ORDER BY name")) {
    out << object[0] << " " << object[1] << ": " << object[2] << "\n";
    if (object[0] != "table") continue;
    // Every value quoted (so that 1, 1.0, '1' and X'01' differ), rows ordered by that text.
    std::string select;
    // Builds one text expression per table: columns a and b become quote("a") || '|' ||
    // quote("b"), so a row holding 1 and 'x' prints as 1|'x'. Without quote(), a single NULL would
    // turn the whole concatenation into NULL.
    int position = 0;
    for (auto const& column : file.rows("PRAGMA table_info(" + object[1] + ")")) {
      if (position++ > 0) select += " || '|' || ";
      select += "quote(\"" + column[1] + "\")";
    }
    // Duplicate rows stay as repeated lines, so dumps also differ when only the number of equal
    // rows differs.
    for (auto const& row : file.rows("SELECT " + select + " AS r FROM \"" + object[1] + "\" ORDER BY r")) {
      out << "  " << row[0] << "\n";
    }
  }
  return out.str();
}

std::vector<std::string> columnsOf(std::string const& path, std::string const& table) {
  std::vector<std::string> columns;
  for (auto const& row : Inspector(path).rows("PRAGMA table_info(" + table + ")")) {
    // table_info gives cid, name, type, notnull, default and pk; the default is left out. A key
    // column reads like "Id INTEGER 1 1", where the last number is its 1-based place in the
    // primary key, or 0 outside it. An unknown table gives an empty list.
    columns.push_back(row[1] + " " + row[2] + " " + row[3] + " " + row[5]);
  }
  return columns;
}

// The order of the handlers matters: invalid_argument derives from logic_error and must come
// first, and std::exception must come last. Other subclasses fall to their base, so out_of_range
// reads "logic: ". Anything not derived from std::exception passes through to the caller.
std::string failure(std::function<void()> const& f) {
  try {
    f();
  } catch (CppSQLite3Exception const& e) {
    return std::string("sqlite: ") + e.what();
  } catch (std::invalid_argument const& e) {
    return std::string("invalid: ") + e.what();
  } catch (std::logic_error const& e) {
    return std::string("logic: ") + e.what();
  } catch (std::runtime_error const& e) {
    return std::string("runtime: ") + e.what();
  } catch (std::bad_cast const& e) {
    return std::string("bad_cast: ") + e.what();
  } catch (std::exception const& e) {
    return std::string("other: ") + e.what();
  }
  return "<none>";
}


// The physical factory takes the delay before the time base, the reverse of this function's
// parameters. Both are doubles, so a mix-up would compile.
MzTrafo tof1(double c0, double c1, double c2, double timebase, double delay) {
  return share(Transformation::CalibrationTransformatorTOFLinear(createCalibrationConstantsFunctionalTOF1(c0, c1, c2),
                                                                 createCalibrationConstantsPhysicalTOF(delay, timebase)));
}

MzTrafo tof2(double c0, double c1, double c2, double c3, double dm, double timebase, double delay) {
  return share(Transformation::CalibrationTransformatorTOF2Cubic(createCalibrationConstantsFunctionalTOF2(c0, c1, c2, c3, dm),
                                                                 createCalibrationConstantsPhysicalTOF(delay, timebase)));
}

MzTrafo tof1Compensated(double c0, double c1, double c2, std::vector<double> const& temperatures,
                               std::vector<double> const& factors, double timebase, double delay) {
  // The factory returns the compensation interface, while the model wants the TOF1 interface of
  // the same object. The pointer cast gives that second view and shares ownership, so the object
  // survives after record goes out of scope.
  boost::shared_ptr<ICalibrationConstantsFunctionalTemperatureCompensation> record(
      createCalibrationConstantsFunctionalTOF1TemperatureCompensation(c0, c1, c2, temperatures, factors, 2).release());
  return share(Transformation::CalibrationTransformatorTOFLinear(
      boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(record),
      createCalibrationConstantsPhysicalTOF(delay, timebase)));
}

MzTrafo hpc(MzTrafo const& inner, int n, bool use) {
  std::vector<double> coefficients;
  // Coefficients shrink by 1000 per step and alternate in sign: n = 3 gives 1e-3, -1e-6 and 1e-9.
  // With n = 0 the polynomial gets an empty list.
  for (int i = 0; i < n; ++i) coefficients.push_back(1e-3 / std::pow(1000.0, i) * (i % 2 == 0 ? 1.0 : -1.0));
  auto polynomial = boost::make_shared<Transformation::CalibrationPolynomialHPC>(coefficients, 0.125, -0.5, 100.0, 1500.0);
  // The decorator works on a clone, so it shares no object with the caller's inner. Cloning also
  // bridges the pointer kinds: inner is a std::shared_ptr, the decorator takes a boost one, and
  // Clone returns an ICloneable that has to be cast back.
  boost::shared_ptr<ICalibrationTransformator> innerCopy(boost::dynamic_pointer_cast<ICalibrationTransformator>(
      boost::shared_ptr<ICloneable>(inner->Clone().release())));
  auto decorator = std::make_shared<Transformation::CalibrationTransformatorHPC>(innerCopy, polynomial);
  decorator->SetUseHPC(use);
  return decorator;
}

MzTrafo trap(double c0, double c1, double c2, double beginRawMass, double measurementsPerRawMass) {
  return share(Transformation::CalibrationTransformatorHalveryLinear(
      createCalibrationConstantsFunctionalHalvery(c0, c1, c2),
      createCalibrationConstantsPhysicalHalvery(beginRawMass, measurementsPerRawMass)));
}

MzTrafo ftms04(double beta, double frequencyHigh, int calibMode, int rawMode, double low, double width, int size) {
  return share(Transformation::CalibrationTransformatorFTMS04(
      createCalibrationConstantsFunctionalFTMS04(beta, frequencyHigh, calibMode, rawMode),
      createCalibrationConstantsPhysicalFTMS(low, width, size)));
}

MzTrafo ftms15(double alpha, double beta, double frequencyHigh, int calibMode, int rawMode, double low, double width,
                      int size) {
  return share(Transformation::CalibrationTransformatorFTMS15(
      createCalibrationConstantsFunctionalFTMS1356(alpha, beta, frequencyHigh, calibMode, rawMode),
      createCalibrationConstantsPhysicalFTMS(low, width, size)));
}

MzTrafo linear(double c0, double c1) {
  return share(Transformation::CalibrationTransformatorLinear(createCalibrationConstantsFunctionalLinear(c0, c1),
                                                              createCalibrationConstantsPhysicalLinear(0.0, 1.0)));
}

// The ramp and the last three numbers are fixed, so results differ only by c0 and transit. The
// factory takes transit first, the reverse of the order here.
MobilityTrafo mobility(double c0, double transit) {
  return qarn::calibration::tims::makeLvrTransformatorLinear(qarn::calibration::tims::LinearVoltageRamp(0, 100, 240.0, 40.0),
                                                             transit, c0, 300.0, 100.0, 2000.0);
}

// Frame 1 must be added before the clone calls, which use it as their source. The reference has c0
// = 100 and the frame 101, so the two can be told apart in the file. The writer is destroyed on
// return, leaving only the committed file.
void WriterTest::writeCommittedState() {
  auto writer = make();
  writer->setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
  writer->addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
  writer->addFrameTransformators(1, *tof1(101.0, 31000.0, 0.0), *mobility(), true);
  writer->cloneFrameMzTransformator(1, 2, 3);
  writer->cloneMobilityTransformator(1, 2, 3);
  writer->commitTransaction();
}

}  // namespace calibration_writer_test
