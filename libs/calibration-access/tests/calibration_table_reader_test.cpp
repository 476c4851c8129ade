// Coefficient tables read back: the column count, the row query, and every model's row reader,
// against rows of the table writer and hand-made rows.
#include "reader_test_support.hpp"

#include "calibration-writer/calibration_schema.hpp"

#include <calibration-table-reader/calibration_row_readers.hpp>
#include <calibration-table-reader/calibration_table_reader.hpp>
#include <calibration-table-writer/calibration_table_writer.hpp>
#include <calibration-table-writer/trafo_data_makers.hpp>

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/utilities/i_calibration_utilities.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <tims-calibration/transformators.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace calibration_reader_test {
namespace {


/// An in-memory calibration database with the format's tables (C0 only).
class TableReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test gets a fresh fixture and with it an empty in-memory database, so tests can use the
    // same Ids and can drop or alter tables without affecting one another.
    db.open(":memory:");
    db.execDML(schema::creationScript);
  }

  /// Inserts a hand-made row "<state>, <id>, <model>, <values...>" into the table's first columns,
  /// after giving the table `coefficientColumns` C columns.
  void row(std::string const& table, std::string const& values, int coefficientColumns) {
    // The writer is a temporary, used here only to widen the table. RefMzCalibration has four
    // extra columns between ModelType and C0, so the writer needs their count and their names.
    // These names carry no "c." prefix, unlike the list given to a reader.
    CalibrationTableWriter(db, table, table == "RefMzCalibration" ? 4 : 0,
                           table == "RefMzCalibration" ? "T1,T2,dC1,dC2," : "", true)
        .ensureNumColumns(coefficientColumns);
    // The number of values is the number of commas plus one, so no value may contain a comma
    // itself. "1, 7, 3, 1.0" gives four columns: the state, Id, ModelType and C0.
    auto const count = std::count(values.begin(), values.end(), ',') + 1;
    std::string columns;
    CppSQLite3Query info = db.execQuery("PRAGMA table_info(" + table + ")");
    for (long i = 0; i < count; ++i, info.nextRow()) columns += (i > 0 ? ", " : "") + std::string(info.getStringField(1));
    // The values are pasted in as SQL text, so NULL and exponent notation work as they are. Values
    // that need a certain storage class, such as a blob, are bound separately.
    db.execDML("INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")");
  }

  // As a fixture member, the database outlives the readers, writers and rows that a test body
  // declares.
  CppSQLite3DB db;
};

TEST(CalibrationTableReaderColumns, CoefficientColumnList) {
  // Zero columns give an empty string rather than a stray separator, and the "c." prefix matches
  // the table alias in the reader's query.
  EXPECT_EQ(CalibrationTableReader::getCalibCoeffColumnList(0), "");
  EXPECT_EQ(CalibrationTableReader::getCalibCoeffColumnList(1), "c.C0");
  EXPECT_EQ(CalibrationTableReader::getCalibCoeffColumnList(3), "c.C0, c.C1, c.C2");
}

TEST_F(TableReaderTest, CountsTheCoefficientColumnsAndBuildsTheRowQuery) {
  row("FrameMzCalibration", "3, 1, 1, 1.0, 2.0, 3.0, 4.0, 5.0", 5);
  // The arguments after the table name are the count of extra columns, their select list and the
  // calibration state. The list must end in ", " when it isn't empty, because the C columns follow
  // it directly.
  CalibrationTableReader const frames(db, "FrameMzCalibration", 0, "", 3);
  EXPECT_EQ(frames.numCoefficientColumns(), 5U);
  // Id and ModelType take fields 0 and 1. The state column is only a condition and isn't selected,
  // so it doesn't shift the index.
  EXPECT_EQ(frames.firstCoefficientColumn(), 2);
  EXPECT_EQ(frames.statementText(),
            "SELECT c.Id, c.ModelType, c.C0, c.C1, c.C2, c.C3, c.C4 FROM FrameMzCalibration c WHERE c.CalibrationState=? "
            "AND c.Id = ?");

  CalibrationTableReader const references(db, "RefMzCalibration", 4, "c.T1, c.T2, c.dC1, c.dC2, ", 3);
  // No row was written to this table, so it still has only the C0 of the creation script. The four
  // extra columns move the first coefficient from field 2 to field 6.
  EXPECT_EQ(references.numCoefficientColumns(), 1U);
  EXPECT_EQ(references.firstCoefficientColumn(), 6);

  // A table without a calibration-state column (as a frame store's), with six extra columns.
  db.execDML("CREATE TABLE MzCalibration (Id INTEGER, ModelType INTEGER, DigitizerTimebase, DigitizerDelay, T1, T2, dC1, "
             "dC2, C0, C1)");
  // Passing nullopt drops the state condition from the query. Of the ten columns, Id, ModelType
  // and the six extra ones are not coefficients, which leaves two.
  CalibrationTableReader const store(db, "MzCalibration", 6,
                                     "c.DigitizerTimebase, c.DigitizerDelay, c.T1, c.T2, c.dC1, c.dC2, ", std::nullopt);
  EXPECT_EQ(store.numCoefficientColumns(), 2U);
  EXPECT_EQ(store.statementText(),
            "SELECT c.Id, c.ModelType, c.DigitizerTimebase, c.DigitizerDelay, c.T1, c.T2, c.dC1, c.dC2, c.C0, c.C1 FROM "
            "MzCalibration c WHERE c.Id = ?");
}

TEST_F(TableReaderTest, ATableNeedsOneCoefficientColumn) {
  // The replacement table has the state, Id, ModelType and the four extra columns but no C column,
  // so it is exactly one column short.
  db.execDML("DROP TABLE RefMzCalibration");
  db.execDML("CREATE TABLE RefMzCalibration (CalibrationState, Id, ModelType, T1, T2, dC1, dC2)");
  EXPECT_EQ(failure([&] { CalibrationTableReader(db, "RefMzCalibration", 4, "c.T1, c.T2, c.dC1, c.dC2, ", 1); }),
            "runtime: Too few columns in table RefMzCalibration");
  // A table that doesn't exist is reported in the same way as one that is too narrow, not as an
  // SQL error.
  EXPECT_EQ(failure([&] { CalibrationTableReader(db, "NoSuchTable", 0, "", 1); }), "runtime: Too few columns in table NoSuchTable");
  db.execDML("ALTER TABLE RefMzCalibration ADD COLUMN C0");
  db.execDML("INSERT INTO RefMzCalibration VALUES (1, -1, 3, 1.0, 2.0, 3.0, 4.0, 5.0)");
  CalibrationTableReader const reader(db, "RefMzCalibration", 4, "c.T1, c.T2, c.dC1, c.dC2, ", 1);
  CoefficientRow fetched;
  ASSERT_TRUE(reader.getCalibratorCoefficients(-1, fetched));
  // Seven fields are Id, ModelType, the four extra columns and C0. C0 is therefore field 6, and
  // the row's negative Id is looked up like any other.
  EXPECT_EQ(fetched.query().numFields(), 7);
  EXPECT_EQ(fetched.query().getFloatField(6), 5.0);
}

TEST_F(TableReaderTest, RowsOfOtherStatesAndAbsentIdsAreNotFound) {
  row("FrameMzCalibration", "1, 7, 3, 1.0", 1);
  row("FrameMzCalibration", "2, 8, 3, 2.0", 1);
  CalibrationTableReader const state1(db, "FrameMzCalibration", 0, "", 1);
  CoefficientRow fetched;
  EXPECT_TRUE(state1.getCalibratorCoefficients(7, fetched));
  EXPECT_EQ(fetched.query().getInt64Field(0), 7);
  // Id 8 exists but belongs to state 2, while Id 9 exists in no state. Both are reported by
  // returning false, not by throwing.
  EXPECT_FALSE(state1.getCalibratorCoefficients(8, fetched));
  EXPECT_FALSE(state1.getCalibratorCoefficients(9, fetched));
  // The same row object fetches again after a miss.
  EXPECT_TRUE(state1.getCalibratorCoefficients(7, fetched));
  EXPECT_EQ(fetched.query().getFloatField(2), 1.0);
  // Without the restriction any state's row is found; the row outlives that reader.
  db.execDML("CREATE TABLE Plain (Id INTEGER, ModelType INTEGER, C0)");
  db.execDML("INSERT INTO Plain VALUES (8, 3, 2.0)");
  // The reader is a temporary that is destroyed at the end of this statement, while `fetched`
  // lives on to the end of the test.
  EXPECT_TRUE(CalibrationTableReader(db, "Plain", 0, "", std::nullopt).getCalibratorCoefficients(8, fetched));
}

// The reader's compiled statements are reused: rows alive at once each keep their own cursor, a
// statement given back by a row that went serves the next fetch with its new binding, and a
// row written after a fetch is seen by the next one.
TEST_F(TableReaderTest, RowsAliveAtOnceKeepTheirCursorsAndReusedStatementsSeeNewBindings) {
  row("FrameMzCalibration", "1, 7, 3, 1.0", 1);
  row("FrameMzCalibration", "1, 8, 3, 2.0", 1);
  CalibrationTableReader const reader(db, "FrameMzCalibration", 0, "", 1);
  // Both row objects are destroyed at the end of each round, so the second and third rounds fetch
  // after earlier rows have gone.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    CoefficientRow first;
    CoefficientRow second;
    ASSERT_TRUE(reader.getCalibratorCoefficients(7, first));
    ASSERT_TRUE(reader.getCalibratorCoefficients(8, second));
    // The values are read only after both fetches. If the two rows shared one cursor, the first
    // would now show 2.0 as well.
    EXPECT_EQ(first.query().getFloatField(2), 1.0);
    EXPECT_EQ(second.query().getFloatField(2), 2.0);
    // Fetching into a row again gives its statement back first.
    ASSERT_TRUE(reader.getCalibratorCoefficients(8, first));
    EXPECT_EQ(first.query().getFloatField(2), 2.0);
    // Id 9 is inserted only after the loop, so the fetch that finds it later also shows that a
    // miss isn't remembered.
    EXPECT_FALSE(reader.getCalibratorCoefficients(9, second));
  }
  row("FrameMzCalibration", "1, 9, 3, 3.0", 1);
  CoefficientRow fetched;
  ASSERT_TRUE(reader.getCalibratorCoefficients(9, fetched));
  EXPECT_EQ(fetched.query().getFloatField(2), 3.0);
}

TEST_F(TableReaderTest, EveryModelWrittenAsAFrameRowReadsBackEqual) {
  using namespace qarn::calibration;
  using calibration_writer_test::hpc;
  // One function pointer type covers all model readers: the row, the first coefficient column and
  // two digitizer values. Lambdas without captures convert to it.
  struct Case {
    std::string name;
    MzTrafo written;
    std::unique_ptr<ICalibrationTransformator> (*read)(CppSQLite3Query const&, int, double, double);
  };
  // The ion trap and FTMS readers take no digitizer values, so these adapters drop the last two
  // arguments.
  auto trap3 = [](CppSQLite3Query const& q, int c, double, double) { return getMzTrafoHalvery(q, c); };
  auto f04 = [](CppSQLite3Query const& q, int c, double, double) { return getMzTrafoFtms04(q, c); };
  auto f15 = [](CppSQLite3Query const& q, int c, double, double) { return getMzTrafoFtms1356(q, c); };
  // Both time-of-flight generations go through the same reader, which has to tell them apart from
  // the stored coefficients. The order of the cases matters, because a case's position gives its
  // row Id.
  std::vector<Case> const cases = {
      {"tof1 linear", tof(100.0, 31000.0, 0.0), &getMzTrafoTof},
      {"tof1 quadratic", tof(100.0, 31000.0, 2e-5), &getMzTrafoTof},
      {"tof2 linear", tof2(100.0, 31000.0, 0.0, 0.0, 0.25), &getMzTrafoTof},
      {"tof2 cubic", tof2(100.0, 31000.0, 2e-5, 1e-9, 0.25), &getMzTrafoTof},
      {"tof1 hpc", hpc(tof(100.0, 31000.0, 2e-5), 4), &getMzTrafoTof1Hpc},
      {"ion trap linear", trap(0.5, 2.0, 0.0, 50.0, 10.0), trap3},
      {"ion trap quadratic", trap(0.5, 2.0, 1e-4, 50.0, 10.0), trap3},
      {"ftms04", ftms04(-3.5, 1.5e8, 4, 1, 1e5, 9e5, 1001), f04},
      {"ftms1356", ftms15(2.5e9, -3.5, 1.5e8, 1, 0, 1e5, 9e5, 1001), f15},
  };
  // One writer inserts all models into a table that starts with C0 only, so it has to be widened
  // along the way.
  CalibrationTableWriter writer(db, "FrameMzCalibration", 0, "", true);
  std::int64_t id = 0;
  for (Case const& c : cases) {
    std::optional<DigitizerConstants> digitizer;
    writer.insert(1, ++id, makeMzTrafoData(*c.written, false, digitizer));
  }
  // The reader is built after the last insert so that it counts the final width. Models with few
  // coefficients are thus read from rows with more columns than they fill.
  CalibrationTableReader const wide(db, "FrameMzCalibration", 0, "", 1);
  EXPECT_EQ(wide.numCoefficientColumns(), static_cast<std::size_t>(writer.numCoefficients()));
  // Counting starts again so that each case meets the row it was written to.
  id = 0;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    CoefficientRow fetched;
    ASSERT_TRUE(wide.getCalibratorCoefficients(++id, fetched));
    // Digitizer values: those the helpers give every time-of-flight model.
    auto const read = c.read(fetched.query(), wide.firstCoefficientColumn(), 2000.0, 0.25);
    EXPECT_EQ(read->GetStrategyID(), c.written->GetStrategyID());
    EXPECT_TRUE(read->Equals(*c.written));
    // Comparing the masses by their bits allows no tolerance, so even a difference in the last
    // place fails.
    EXPECT_EQ(bitsOf(massesOf(*read)), bitsOf(massesOf(*c.written)));
  }
}

TEST_F(TableReaderTest, TimeOfFlightRowsSelectTheGenerationByC3AndDm) {
  // The four rows differ only in C3 and C4. With both zero the strategy is 1, and either one being
  // nonzero gives 12, even at 1e-12, so there is no threshold around zero. NULL in both counts as
  // zero and gives 1.
  row("FrameMzCalibration", "1, 1, 1, 100.0, 31000.0, 0.0, 0.0, 0.0", 5);
  row("FrameMzCalibration", "1, 2, 1, 100.0, 31000.0, 0.0, 0.0, 1e-9", 5);
  row("FrameMzCalibration", "1, 3, 1, 100.0, 31000.0, 0.0, 1e-12, 0.0", 5);
  row("FrameMzCalibration", "1, 4, 1, 100.0, 31000.0, 0.0, NULL, NULL", 5);
  CalibrationTableReader const reader(db, "FrameMzCalibration", 0, "", 1);
  std::vector<int> strategies;
  for (int id = 1; id <= 4; ++id) {
    CoefficientRow fetched;
    ASSERT_TRUE(reader.getCalibratorCoefficients(id, fetched));
    // The literal 2 is the first coefficient column of a table without extra columns.
    strategies.push_back(getMzTrafoTof(fetched.query(), 2, 2000.0, 0.25)->GetStrategyID());
  }
  EXPECT_EQ(strategies, (std::vector<int>{1, 12, 12, 1}));
  CoefficientRow fetched;
  ASSERT_TRUE(reader.getCalibratorCoefficients(1, fetched));
  // Time delay and time base go to the physical constants in that order.
  auto const t = getMzTrafoTof(fetched.query(), 2, 2000.0, 0.25);
  // The expected value is 2000 + 4 * 0.25 = 2001. With the two arguments swapped it would be 0.25
  // + 4 * 2000 = 8000.25.
  EXPECT_DOUBLE_EQ(t->DIndexToRaw(4.0), 2000.0 + 4.0 * 0.25);
}

TEST_F(TableReaderTest, HpcRowsReadTheStoredNumberOfPolynomialCoefficients) {
  // c0, c1, c2, HPC c0, c2, min and max mass, count, coefficients.
  row("FrameMzCalibration", "1, 1, 2, 100.0, 31000.0, 0.0, 1e-9, 2e-9, 100.0, 1500.0, 0, 0.5, 0.25", 11);
  row("FrameMzCalibration", "1, 2, 2, 100.0, 31000.0, 0.0, 1e-9, 2e-9, 100.0, 1500.0, 3, 1e-3, -1e-6, 1e-9", 11);
  // The row has 13 fields, 0 to 12. A count of 5 needs a fourth coefficient at field 2 + 8 + 3 =
  // 13, which doesn't exist.
  row("FrameMzCalibration", "1, 3, 2, 100.0, 31000.0, 0.0, 1e-9, 2e-9, 100.0, 1500.0, 5, 1e-3, -1e-6, 1e-9", 11);
  // Space for this many doubles could not be set aside, so the expected field error requires that
  // the count isn't used for allocation before the columns are read. The NULLs in C9 and C10 don't
  // stop the reading either.
  row("FrameMzCalibration", "1, 4, 2, 100.0, 31000.0, 0.0, 1e-9, 2e-9, 100.0, 1500.0, 1000000000000000, 1.0", 11);
  // A negative count is read as no coefficients, not as an error.
  row("FrameMzCalibration", "1, 5, 2, 100.0, 31000.0, 0.0, 1e-9, 2e-9, 100.0, 1500.0, -4, 1.0", 11);
  CalibrationTableReader const reader(db, "FrameMzCalibration", 0, "", 1);
  auto const utilities = qarn::calibration::createCalibrationUtilities();
  // The lambda returns a value, so it uses EXPECT: the fatal ASSERT macros work only in functions
  // returning void. Callers use the polynomial after the row and the transformator here have gone
  // out of scope.
  auto polynomial = [&](int id) {
    CoefficientRow fetched;
    EXPECT_TRUE(reader.getCalibratorCoefficients(id, fetched));
    qarn::calibration::ICalibrationTransformatorPtr const t(getMzTrafoTof1Hpc(fetched.query(), 2, 2000.0, 0.25));
    auto const decorator = utilities->GetHPCCorrectionDecorator(t);
    EXPECT_TRUE(decorator && decorator->GetUseHPC());
    // The row's ModelType is 2, yet the strategy is that of the plain first-generation model,
    // since the correction is reached through the decorator.
    EXPECT_EQ(t->GetStrategyID(), 1);
    return decorator->GetHPCPolynomial();
  };
  auto const none = polynomial(1);
  EXPECT_TRUE(none->GetPolynomialCoefficients().empty());
  EXPECT_EQ(none->GetC0(), 1e-9);
  EXPECT_EQ(none->GetC2(), 2e-9);
  EXPECT_EQ(none->GetGlobalMinMass(), 100.0);
  EXPECT_EQ(none->GetGlobalMaxMass(), 1500.0);
  EXPECT_EQ(polynomial(2)->GetPolynomialCoefficients(), (std::vector<double>{1e-3, -1e-6, 1e-9}));
  EXPECT_TRUE(polynomial(5)->GetPolynomialCoefficients().empty());
  // A count beyond the row's columns fails at the first missing one, also a huge count.
  for (int id : {3, 4}) {
    CoefficientRow fetched;
    ASSERT_TRUE(reader.getCalibratorCoefficients(id, fetched));
    EXPECT_EQ(failure([&] { getMzTrafoTof1Hpc(fetched.query(), 2, 2000.0, 0.25); }), "sqlite: CPPSQLITE_ERROR[1000]: Invalid field index requested");
  }
}

TEST_F(TableReaderTest, MobilityRowsReadTheRampAndCheckItsIntegers) {
  auto const written = calibration_writer_test::mobility(0.2, 1.5);
  // Row 1 comes from the real writer for the round trip. Rows 2 to 7 are made by hand, each with
  // one thing wrong.
  CalibrationTableWriter(db, "TimsCalibration", 0, "", true).insert(1, 1, makeMobTrafoData(*written));
  // ndelay, ncycles, vstart, vend, transit, degree, c0, c1, vmin, vmax.
  row("TimsCalibration", "1, 2, 2, -1, 100, 240.0, 40.0, 1.5, 1, 0.2, 300.0, 100.0, 2000.0", 10);
  // 65536 is 2^16, one more than an unsigned 16-bit number can hold.
  row("TimsCalibration", "1, 3, 2, 0, 65536, 240.0, 40.0, 1.5, 1, 0.2, 300.0, 100.0, 2000.0", 10);
  row("TimsCalibration", "1, 4, 2, 4294967296, 100, 240.0, 40.0, 1.5, 1, 0.2, 300.0, 100.0, 2000.0", 10);
  row("TimsCalibration", "1, 5, 2, 0, 100, 240.0, 40.0, 1.5, 2, 0.2, 300.0, 100.0, 2000.0", 10);
  row("TimsCalibration", "1, 6, 2, 0, 100, 240.0, 240.0, 1.5, 1, 0.2, 300.0, 100.0, 2000.0", 10);
  // Only eight coefficients are given, so C8 and C9 stay NULL. The error names C8, the first of
  // them.
  row("TimsCalibration", "1, 7, 2, 0, 100, 240.0, 40.0, 1.5, 1, 0.2, 300.0", 10);
  CalibrationTableReader const reader(db, "TimsCalibration", 0, "", 1);
  auto read = [&](int id) {
    CoefficientRow fetched;
    EXPECT_TRUE(reader.getCalibratorCoefficients(id, fetched));
    return getMobTrafoLvrT4T3(fetched.query(), 2);
  };
  auto const back = read(1);
  EXPECT_TRUE(*back == *written);
  // The results must be exactly equal, also at the fractional scan number 17.5.
  for (double scan : {0.0, 17.5, 50.0, 99.0}) EXPECT_EQ(back->scanNumberToOneOverK0(scan), written->scanNumberToOneOverK0(scan));

  EXPECT_EQ(failure([&] { read(2); }), "bad_cast: bad numeric conversion: negative overflow");
  EXPECT_EQ(failure([&] { read(3); }), "bad_cast: bad numeric conversion: positive overflow");
  // 2^32 would read as 0 in 32 bits.
  EXPECT_EQ(failure([&] { read(4); }), "bad_cast: bad numeric conversion: positive overflow");
  // The exception type is checked on its own, because the text from failure() says only "runtime".
  EXPECT_THROW(read(5), CorruptDataError);
  EXPECT_EQ(failure([&] { read(5); }), "runtime: LVR: unsupported degree != 1.");
  // Calling rfind with position 0 tests for a prefix, so the rest of the message is left open.
  EXPECT_EQ(failure([&] { read(6); }).rfind("invalid: ", 0), 0U);  // vstart = vend: no ramp
  // vmin, vmax NULL: refused by name, not read as 0.
  EXPECT_EQ(failure([&] { read(7); }),
            "runtime: Field C8 of table TimsCalibration, row Id 7, is NULL: a finite number is needed.");
}

// A coefficient stored as text or as a blob would read as 0 (and the text "-inf" as a number):
// refused naming the table, the column and the row, each of them on an otherwise readable row.
TEST_F(TableReaderTest, MobilityRowsRefuseCoefficientsThatAreNoNumbers) {
  using Bind = std::function<void(CppSQLite3Statement&)>;
  // Static storage lets the lambdas below use the array without capturing it.
  static unsigned char const bytes[] = {0x00, 0xff, 0x10};
  // `message` is only the end of the expected text. The column, table and row Id are put in front
  // of it when it is compared.
  struct Case {
    char const* column;
    Bind value;
    char const* message;
  };
  // C0 and C1 must be integers, so 100.5 is refused rather than cut to 100, and the text "100" is
  // refused although it looks like a number. C2, C6 and C7 may be fractional but must be finite,
  // which rules out a real infinity too.
  std::vector<Case> const cases = {
      {"C0", [](CppSQLite3Statement& s) { s.bind(1, bytes, 3); }, "is a blob: an integer is needed."},
      {"C1", [](CppSQLite3Statement& s) { s.bind(1, "100"); }, "is text: an integer is needed."},
      {"C1", [](CppSQLite3Statement& s) { s.bind(1, 100.5); }, "is 100.5: an integer is needed."},
      {"C2", [](CppSQLite3Statement& s) { s.bind(1, "-inf"); }, "is text: a finite number is needed."},
      {"C6", [](CppSQLite3Statement& s) { s.bind(1, "abc"); }, "is text: a finite number is needed."},
      {"C7", [](CppSQLite3Statement& s) { s.bind(1, -std::numeric_limits<double>::infinity()); },
       "is -inf: a finite number is needed."},
  };
  int id = 10;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.column);
    // The row starts out readable, so the one value replaced below is the only possible reason for
    // a refusal.
    row("TimsCalibration", "1, " + std::to_string(id) + ", 2, 0, 100, 240.0, 40.0, 1.5, 1, 0.2, 300.0, 100.0, 2000.0", 10);
    CalibrationTableReader const reader(db, "TimsCalibration", 0, "", 1);
    // The column name is the test's own; the value goes in as a bound parameter.
    CppSQLite3Statement update = db.compileStatement(std::string("UPDATE TimsCalibration SET ") + c.column + " = ? WHERE Id = ?");
    // The case binds parameter 1, the new value, and the Id goes into parameter 2. Binding keeps
    // the storage class, which is what the reader has to judge.
    c.value(update);
    update.bind(2, id);
    update.execDML();
    CoefficientRow fetched;
    ASSERT_TRUE(reader.getCalibratorCoefficients(id, fetched));
    // The exception is caught by hand because its whole text is compared. Reaching ADD_FAILURE
    // means that the bad value was accepted.
    try {
      getMobTrafoLvrT4T3(fetched.query(), 2);
      ADD_FAILURE() << "no failure";
    } catch (CorruptDataError const& e) {
      // The second case runs with Id 11 and expects "Field C1 of table TimsCalibration, row Id 11,
      // is text: an integer is needed."
      EXPECT_EQ(std::string(e.what()),
                std::string("Field ") + c.column + " of table TimsCalibration, row Id " + std::to_string(id) + ", " + c.message);
    }
    ++id;
  }
}

}  // namespace
}  // namespace calibration_reader_test
