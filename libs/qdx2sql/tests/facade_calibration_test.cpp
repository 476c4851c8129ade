// The m/z transformation of each spectrum: from a calibration state of the acquisition, else from
// the spectrum's own stored calibration.

#include "facade_fixture.hpp"
#include "qdx2sql/trafo_blob.hpp"

#include <qdxsynth/calibration_blob.hpp>

#include <qdx2sql/qdx2sql_errors.hpp>

#include <calibration-reader/calibration_state_selector.hpp>
#include <calibration-writer/calibration_writer_sqlite.hpp>

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/serialization/legacy_blob.hpp>
#include <calibration-core/transformation/calibration_polynomial_hpc.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_hpc.hpp>
#include <calibration-core/transformation/ftms/calibration_transformator_ftms04.hpp>
#include <calibration-core/transformation/halvery/calibration_transformator_halvery_linear.hpp>
#include <calibration-core/transformation/temperature_compensation.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>
#include <calibration-core/transformation/tof2/calibration_transformator_tof2_cubic.hpp>

#include <io/sequential-peaklist-reader/qdx.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/tags.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace {

using namespace qarn::calibration;
using cache_test::Acquisition;
using facade_test::errorOf;
using qarn::io::Qdx2Sql;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::calibration::CalibrationWriterSqlite;
using qarn::test_support::capturedLog;
using Trafo = std::shared_ptr<ICalibrationTransformator>;

// Moves a concrete model into shared ownership behind the common interface, so that tests can keep
// different models in one vector.
template <class T>
Trafo share(T model) {
  return std::make_shared<T>(std::move(model));
}

// The two physical constants are the same for every time-of-flight model here, a time delay of
// 2000 and a time base of 0.25. Tests vary only the functional constants, so a different m/z can
// be traced to those.
Trafo tof1(double c0, double c1, double c2) {
  return share(Transformation::CalibrationTransformatorTOFLinear(createCalibrationConstantsFunctionalTOF1(c0, c1, c2),
                                                                 createCalibrationConstantsPhysicalTOF(2000.0, 0.25)));
}
Trafo tof2(double c0, double c1, double c2, double c3, double dm) {
  return share(Transformation::CalibrationTransformatorTOF2Cubic(createCalibrationConstantsFunctionalTOF2(c0, c1, c2, c3, dm),
                                                                 createCalibrationConstantsPhysicalTOF(2000.0, 0.25)));
}
// Wraps a transformation in a polynomial correction. The decorator gets its own clone of the inner
// model, so later use of the original cannot affect it.
Trafo hpc(const Trafo& inner) {
  const std::vector<double> coefficients = {1e-3, -1e-6, 1e-9};
  auto polynomial = boost::make_shared<Transformation::CalibrationPolynomialHPC>(coefficients, 0.125, -0.5, 100.0, 1500.0);
  // The decorator takes a boost pointer while these tests use std ones, and the two cannot share
  // ownership. The clone is therefore released from its unique owner into a boost pointer and cast
  // from the cloning interface to the transformation interface.
  boost::shared_ptr<ICalibrationTransformator> copy(
      boost::dynamic_pointer_cast<ICalibrationTransformator>(boost::shared_ptr<ICloneable>(inner->Clone().release())));
  auto decorator = std::make_shared<Transformation::CalibrationTransformatorHPC>(copy, polynomial);
  decorator->SetUseHPC(true);
  return decorator;
}
Trafo trap(double c0, double c1, double c2, double begin, double perMass) {
  return share(Transformation::CalibrationTransformatorHalveryLinear(createCalibrationConstantsFunctionalHalvery(c0, c1, c2),
                                                                     createCalibrationConstantsPhysicalHalvery(begin, perMass)));
}
Trafo ftms04() {
  return share(Transformation::CalibrationTransformatorFTMS04(createCalibrationConstantsFunctionalFTMS04(-3.5, 1.5e8, 4, 1),
                                                              createCalibrationConstantsPhysicalFTMS(1e5, 9e5, 1001)));
}

// Reduces a transformation to its m/z at three indices, two of them fractional. Two models count
// as equal in these tests when they agree at these points, so a model that differs elsewhere only
// would not be noticed.
std::vector<double> massesOf(const ICalibrationTransformator& t) {
  std::vector<double> out;
  for (double index : {10.5, 100.0, 900.25}) out.push_back(t.DIndexToMass(index));
  return out;
}

/// Equal within the precision of the quadratic time-of-flight inversion (a root search).
void expectClose(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], std::abs(expected[i]) * 1e-8) << i;
}

/// The acquisition of these tests: small, positive, every spectrum with its lines.
class FacadeCalibration : public ::testing::Test {
 protected:
  FacadeCalibration() : a_(options()), synth_(a_.options()) {}

  // Static, because the constructor calls it to build its first member, before the fixture object
  // is complete.
  static qdxsynth::Options options() {
    qdxsynth::Options o = Acquisition::small();
    o.spectraKind = qdxsynth::SpectraKind::Line;
    return o;
  }

  std::uint32_t spectra() const { return synth_.spectrumCount(); }

  // The false in the preferences switches off the search for a calibrator file, so only
  // calibration.sqlite can provide a state. The selector may be empty, which means no state is
  // asked for at all.
  Qdx2Sql open(std::optional<CalibrationStateSelector> selector) {
    return Qdx2Sql(a_.directory(), Qdx2Sql::CalibrationPrefs{std::move(selector), false}, facade_test::minimalPrefs());
  }

  /// Commits one state written by `fill`; its key.
  std::string commitState(const std::function<void(CalibrationWriterSqlite&)>& fill) {
    // The order matters: the general information first, then the transformations written by the
    // callback, then the commit, and the key is read last. The writer is gone when this returns,
    // so a facade opened afterwards finds the finished state. Each call adds a further state
    // instead of replacing the one before.
    CalibrationWriterSqlite writer(a_.directory(), "test");
    writer.setEssentialCalibrationInformation(false, {});
    fill(writer);
    writer.commitTransaction();
    return writer.getCalibrationStateId();
  }

  // Changes stored states behind the writer's back, to produce rows the writer would not be asked
  // to write. A state must have been committed before, as the statements edit its rows.
  void onCalibration(const std::string& sql) {
    CppSQLite3DB db;
    db.open(a_.directory() + "/calibration.sqlite", CppSQLite3DB::OpenMode::ReadWrite);
    db.execDML(sql);
  }

  // Edits the cache over a connection of its own. A facade that is already open sees the change in
  // whatever it looks up afterwards.
  void onCache(const std::string& sql) {
    CppSQLite3DB db;
    db.open(a_.cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
    db.execDML(sql);
  }

  // The expected calibration of a spectrum, built from the synthesizer's blob without going
  // through the facade. The returned pointer does not delete anything itself: its deleter captures
  // the pointer that owns the object, which keeps the object alive as long as the result is in
  // use.
  Trafo own(std::uint32_t spectrum) const {
    auto t = qarn::io::deserializeTrafoBlob(synth_.spectrumCalibrationBlob(spectrum));
    return Trafo(t.get(), [t](ICalibrationTransformator*) {});
  }

  // Must stay declared before the synthesizer: members are initialized in declaration order, and
  // the synthesizer is built from the options of this one.
  Acquisition a_;
  qdxsynth::Synthesizer synth_;
};

TEST_F(FacadeCalibration, WithoutAStateEverySpectrumGetsItsOwnCalibration) {
  // Asking for the last state when there is none must give the same calibrations as not asking.
  // The difference is in the log: the two messages appear only if a search took place, so each
  // find result is compared with the flag itself.
  for (const bool withSelector : {false, true}) {
    // An optional, so that the facade can be created inside the log capture and still be used
    // after it.
    std::optional<Qdx2Sql> facade;
    const std::string log = capturedLog([&] {
      facade.emplace(open(withSelector ? std::optional(CalibrationStateSelector::useLast()) : std::nullopt));
    });
    EXPECT_EQ(log.find("no state found in CalibrationReaderSqlite") != std::string::npos, withSelector);
    EXPECT_EQ(log.find("no re-calibration found; using calibration state from QDX") != std::string::npos, withSelector);
    EXPECT_FALSE(facade->usingStateFromCalibrationFile());
    EXPECT_EQ(facade->getCalibrationStateId(), std::nullopt);
    for (std::uint32_t id = 1; id <= spectra(); ++id) {
      const auto trafo = facade->getTransformatorForSpectrum(id, false);
      expectClose(massesOf(*trafo), massesOf(*own(id)));
      // A second check against the synthesizer's own formula, at an index the three-point
      // comparison does not use and with an absolute tolerance.
      EXPECT_NEAR(trafo->DIndexToMass(1234.5), synth_.storedIndexToMz(id, 1234.5), 1e-9);
    }
    // Ids start at 1, so the spectrum count plus one is the first id that does not exist.
    EXPECT_EQ(errorOf([&] { facade->getTransformatorForSpectrum(spectra() + 1, false); }),
              "getTransformatorForSpectrum( s.Id = " + std::to_string(spectra() + 1) + " ) failed");
    EXPECT_EQ(errorOf([&] { facade->getRawTransformator(100000); }), "Couldn't get transformator blob.");
  }
}

/// Bit for bit the same doubles.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  // Stricter than == on the vectors: 0.0 and -0.0 count as different, while a NaN equals a NaN
  // with the same bits. The sizes are compared first, so memcmp never reads past the shorter
  // vector.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST_F(FacadeCalibration, SharedTransformationsAreReusedOnlyForByteIdenticalStoredCalibrations) {
  using MzPeaks = qarn::algorithm::TableC<
      qarn::algorithm::AttributeList<qarn::algorithm::Attribute<qarn::algorithm::tags::MZ, double>>>;
  // The MS1 line spectra in reading order get the blobs of the table, one each.
  std::vector<std::int64_t> ids;
  {
    // Takes the ids in the order the reader delivers them, because the sharing under test depends
    // on which spectrum came directly before. The same reader is run again at the end over the
    // changed cache.
    qarn::io::SequentialPeaklistReaderQDX<MzPeaks> reader(facade_test::open(a_.directory()), 0, 0);
    for (; !reader.eof(); reader.nextSpectrum()) ids.push_back(reader.getSpectrumId());
  }
  const std::vector<std::uint8_t> a = synth_.spectrumCalibrationBlob(static_cast<std::uint32_t>(ids.at(0)));
  const std::vector<std::uint8_t> b = synth_.spectrumCalibrationBlob(static_cast<std::uint32_t>(ids.at(1)));
  ASSERT_GT(a.size(), 12u);
  // Both blobs must differ to begin with, otherwise the switch from one to the other in the table
  // below would prove nothing.
  ASSERT_NE(a, b);
  // One byte off: the lowest of the first stored constant, and the blob's last byte.
  std::vector<std::uint8_t> firstConstant = a;
  firstConstant[4] ^= 0x01;
  std::vector<std::uint8_t> lastByte = a;
  lastByte.back() ^= 0x01;
  struct Case {
    const std::vector<std::uint8_t>* blob;
    bool reused;  // the shared object of the spectrum before
  };
  // Reuse looks back one spectrum only. The fifth row shows it: blob a was used in the first two
  // rows, but firstConstant came in between, so a new object is expected. The row with lastByte
  // checks that the comparison covers the blob up to its final byte.
  const std::vector<Case> cases = {{&a, false},    {&a, true},         {&firstConstant, false}, {&firstConstant, true},
                                   {&a, false},    {&b, false},        {&lastByte, false},      {&a, false},
                                   {&a, true}};
  ASSERT_GE(ids.size(), cases.size());
  {
    // The scope ends the statement and the connection before the facade opens the same cache.
    CppSQLite3DB db;
    db.open(a_.cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
    // Finds the row through the spectrum's TransformatorId. This needs a separate row for each of
    // the spectra changed here, since with a shared row a later update would overwrite the blob of
    // an earlier case.
    CppSQLite3Statement update = db.compileStatement(
        "UPDATE Transformators SET Blob = ? WHERE Id = (SELECT TransformatorId FROM Spectra WHERE Id = ?)");
    for (std::size_t i = 0; i < cases.size(); ++i) {
      update.bind(1, cases[i].blob->data(), static_cast<int>(cases[i].blob->size()));
      update.bind(2, static_cast<long long>(ids[i]));
      update.execDML();
      // SQLite does not accept new bindings on a statement that has been run until it is reset.
      update.reset();
    }
  }
  std::vector<double> indices;
  // 4000 fractional indices from 0.37 to 52987.12, a long batch for the vector form of the
  // conversion.
  for (int k = 0; k < 4000; ++k) indices.push_back(0.37 + 13.25 * k);

  Qdx2Sql facade = facade_test::open(a_.directory());
  // Holding the pointer, not just the address, keeps the earlier object alive. If it were freed, a
  // new object could get the same address and look like a reused one. It starts out null, which
  // gives the "not reused" the first case expects.
  ICalibrationTransformatorConstPtr previous;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto id = static_cast<std::uint64_t>(ids[i]);
    const ICalibrationTransformatorConstPtr shared = facade.getSharedTransformatorForSpectrum(id, false);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared.get() == previous.get(), cases[i].reused);
    // The m/z values are those of the spectrum's own blob read afresh, to the bit.
    std::vector<double> expected;
    // Compared to the bit, not with a tolerance: sharing an object must not change a single result
    // compared with reading the blob again.
    qarn::io::deserializeTrafoBlob(*cases[i].blob)->DIndexToMass(indices, expected);
    std::vector<double> actual;
    shared->DIndexToMass(indices, actual);
    EXPECT_TRUE(sameBits(actual, expected));
    // The writable form is always a transformation of its own.
    const auto own = facade.getTransformatorForSpectrum(id, false);
    // A caller may change the transformation it gets in writable form. Were it the shared one, the
    // change would reach every other holder.
    EXPECT_NE(own.get(), shared.get());
    previous = shared;
  }

  // The reader's m/z column is the facade's m/z array (computed with a transformation of its own).
  qarn::io::SequentialPeaklistReaderQDX<MzPeaks> reader(facade_test::open(a_.directory()), 0, 0);
  // Reader and table advance together. The updates above followed the same reading order, so step
  // i meets the spectrum that got blob i.
  for (std::size_t i = 0; i < cases.size(); ++i, reader.nextSpectrum()) {
    SCOPED_TRACE(i);
    const std::vector<double> column = reader.makeOutputPeaklist().getColumn<qarn::algorithm::tags::MZ>();
    std::vector<double> mz;
    ASSERT_TRUE(reader.facade().readArrayData(reader.getArrayId<qarn::algorithm::tags::MZ>(), mz));
    // Two empty vectors would count as equal, so the comparison needs at least one value to mean
    // anything.
    ASSERT_FALSE(mz.empty());
    EXPECT_TRUE(sameBits(column, mz));
  }
}

TEST_F(FacadeCalibration, AStateAskedForByAMissingKeyFailsAtOpening) {
  const std::string expected = "Requested uuid no-such-state not found in calibration.sqlite";
  // Here no state exists at all; after the commit below there is one, but with another key. Both
  // must fail when the facade is opened, and neither may fall back to the spectra's own
  // calibrations.
  EXPECT_EQ(errorOf([&] { open(CalibrationStateSelector::useByUUID("no-such-state")); }), expected);
  commitState([](CalibrationWriterSqlite& w) { w.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0)); });
  EXPECT_THROW(open(CalibrationStateSelector::useByUUID("no-such-state")), qarn::io::Qdx2SqlCalibrationStateError);
}

TEST_F(FacadeCalibration, TheCalibratorFileIsOnlyLookedForWhenNoStateWasFound) {
  auto openBoth = [&] {
    // Like open() of the fixture, but with the search for a calibrator file switched on.
    return Qdx2Sql(a_.directory(), Qdx2Sql::CalibrationPrefs{CalibrationStateSelector::useLast(), true},
                   facade_test::minimalPrefs());
  };
  // Neither a state nor a calibrator file: the spectra's own calibrations, after both searches.
  {
    std::optional<Qdx2Sql> facade;
    const std::string log = capturedLog([&] { facade.emplace(openBoth()); });
    const std::size_t noState = log.find("no state found in CalibrationReaderSqlite");
    const std::size_t noFile = log.find("no state found in Calibrator.ami");
    const std::size_t fallback = log.find("no re-calibration found; using calibration state from QDX");
    ASSERT_NE(noState, std::string::npos) << log;
    // A missing message gives npos, the largest value of its type, and would pass this comparison.
    // That is why noFile and fallback are each checked against npos as well.
    EXPECT_GT(noFile, noState) << log;
    EXPECT_NE(noFile, std::string::npos) << log;
    EXPECT_GT(fallback, noFile) << log;
    EXPECT_NE(fallback, std::string::npos) << log;
    EXPECT_FALSE(facade->usingStateFromCalibrationFile());
    expectClose(massesOf(*facade->getTransformatorForSpectrum(2, false)), massesOf(*own(2)));
  }
  // A calibrator file that cannot be read: used (and refused) only while no state is there.
  const std::string amiPath = a_.directory() + "/Calibrator.ami";
  // A directory takes the place of the file: the path exists but cannot be opened as a database,
  // so any attempt to use it shows up as an error.
  boost::filesystem::create_directory(amiPath);
  EXPECT_EQ(errorOf(openBoth), "Couldn't open AMI file " + amiPath);
  // From here on the same call succeeds although the unreadable path is still there, because a
  // state is found first. Each spectrum gets a c0 of 100 plus its id, so spectrum 2 must come back
  // with 102.
  const std::string key = commitState([&](CalibrationWriterSqlite& w) {
    w.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
    for (std::uint32_t id = 1; id <= spectra(); ++id) w.addFrameTransformator(id, *tof1(100.0 + id, 31000.0, 0.0), false);
  });
  std::optional<Qdx2Sql> facade;
  const std::string log = capturedLog([&] { facade.emplace(openBoth()); });
  EXPECT_EQ(log.find("Calibrator.ami"), std::string::npos) << log;
  EXPECT_EQ(facade->getCalibrationStateId(), key);
  expectClose(massesOf(*facade->getTransformatorForSpectrum(2, false)), massesOf(*tof1(102.0, 31000.0, 0.0)));
}

TEST_F(FacadeCalibration, PerSpectrumStatesOfEveryModelReadBackAsWrittenAndComeBeforeTheOwnCalibration) {
  const std::vector<Trafo> models = {tof1(100.0, 31000.0, 2e-5), tof2(100.0, 31000.0, 2e-5, 1e-9, 0.25),
                                     hpc(tof1(101.0, 31000.0, 0.0)), trap(0.5, 2.0, 0.0, 50.0, 10.0), ftms04()};
  // Hands out the five models in turn: id 1 gets the first, id 5 the last, and id 6 starts again
  // with the first.
  auto modelOf = [&](std::uint32_t id) { return models[(id - 1) % models.size()]; };
  const std::string key = commitState([&](CalibrationWriterSqlite& w) {
    // A reference is stored next to the models of the single spectra. The comparisons below would
    // fail if it were used in place of them.
    w.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
    for (std::uint32_t id = 1; id <= spectra(); ++id) w.addFrameTransformator(id, *modelOf(id), false);
  });
  Qdx2Sql facade = open(CalibrationStateSelector::useLast());
  EXPECT_TRUE(facade.usingStateFromCalibrationFile());
  EXPECT_EQ(facade.getCalibrationStateId(), key);
  CppSQLite3Query q = facade.getSQLiteDB()->execQuery("SELECT Id, LineMzId, LineIndexId FROM Spectra ORDER BY Id");
  for (; !q.eof(); q.nextRow()) {
    const auto id = static_cast<std::uint32_t>(q.getInt64Field(0));
    SCOPED_TRACE(id);
    const auto trafo = facade.getTransformatorForSpectrum(id, false);
    // Checks the kind of model as well, since agreement at three indices alone would not tell a
    // model from another that happens to give similar values.
    EXPECT_EQ(trafo->GetStrategyID(), modelOf(id)->GetStrategyID());
    expectClose(massesOf(*trafo), massesOf(*modelOf(id)));
    // Guards the test itself: if the state gave the same m/z as the spectrum's own calibration, a
    // fallback to the latter would go unnoticed.
    EXPECT_NE(massesOf(*trafo), massesOf(*own(id)));
    // The computed m/z arrays go through the state too.
    std::vector<double> positions, mz;
    // Column 2 is the line index and column 1 the m/z, so the order here is the reverse of the
    // SELECT. The positions come from the facade as stored and need no rounding before the
    // expected m/z are computed.
    ASSERT_TRUE(facade.readArrayData(static_cast<std::uint64_t>(q.getInt64Field(2)), positions));
    ASSERT_TRUE(facade.readArrayData(static_cast<std::uint64_t>(q.getInt64Field(1)), mz));
    ASSERT_EQ(mz.size(), positions.size());
    std::vector<double> expected;
    for (double p : positions) expected.push_back(modelOf(id)->DIndexToMass(p));
    expectClose(mz, expected);
  }
  // With temperature compensation a time-of-flight state carries the spectrum's two temperatures.
  const auto compensated = facade.getTransformatorForSpectrum(1, true);
  const auto info = getTemperatureCompensationInfo(*compensated);
  ASSERT_TRUE(info);
  const auto ownInfo = getTemperatureCompensationInfo(*own(1));
  // The size is checked before the first two temperatures are accessed. Spectrum 1 was chosen
  // because the rotation gives it a time-of-flight model.
  ASSERT_TRUE(ownInfo && ownInfo->temperatures.size() >= 2);
  EXPECT_EQ(info->temperatures, (std::vector<double>{ownInfo->temperatures[0], ownInfo->temperatures[1]}));
}

TEST_F(FacadeCalibration, AStateWithOnlyAReferenceCompensatesItPerSpectrumAndPolarity) {
  const Trafo reference = tof1(100.0, 31000.0, 0.0);
  // No rows for single spectra are written, so every request has to fall back on the reference.
  // With compensation switched off it must come back unchanged.
  const std::string key = commitState([&](CalibrationWriterSqlite& w) { w.addReferenceTransformator(false, *reference); });
  Qdx2Sql facade = open(CalibrationStateSelector::useByUUID(key));
  expectClose(massesOf(*facade.getTransformatorForSpectrum(2, false)), massesOf(*reference));
  // Polarity codes other than 1 count as positive; 1 asks for the negative reference, which is missing.
  onCache("UPDATE AcquisitionKeys SET Polarity = 7");
  expectClose(massesOf(*facade.getTransformatorForSpectrum(2, false)), massesOf(*reference));
  onCache("UPDATE AcquisitionKeys SET Polarity = NULL");
  expectClose(massesOf(*facade.getTransformatorForSpectrum(2, false)), massesOf(*reference));
  onCache("UPDATE AcquisitionKeys SET Polarity = 1");
  EXPECT_EQ(errorOf([&] { facade.getTransformatorForSpectrum(2, false); }),
            "no reference calibration available for negative polarity");
}

TEST_F(FacadeCalibration, AnFtmsStateHoldingOnlyAReferenceFailsWithTheReadersText) {
  const std::string key = commitState([&](CalibrationWriterSqlite& w) { w.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0)); });
  // Turns a valid time-of-flight reference into one of another model type directly in the table.
  // The facade still opens with it, and the error comes only when a transformation is requested.
  onCalibration("UPDATE RefMzCalibration SET ModelType = 4");
  Qdx2Sql facade = open(CalibrationStateSelector::useByUUID(key));
  EXPECT_EQ(errorOf([&] { facade.getTransformatorForSpectrum(1, false); }), "FTMS04 as reference trafo is not supported.");
}

TEST_F(FacadeCalibration, AClonePinsTheStateItsSourceResolved) {
  const std::string first = commitState([&](CalibrationWriterSqlite& w) {
    w.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
    for (std::uint32_t id = 1; id <= spectra(); ++id) w.addFrameTransformator(id, *tof1(100.0, 31000.0, 0.0), false);
  });
  Qdx2Sql facade = open(CalibrationStateSelector::useLast());
  ASSERT_EQ(facade.getCalibrationStateId(), first);
  const std::string second = commitState([&](CalibrationWriterSqlite& w) {
    w.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
    for (std::uint32_t id = 1; id <= spectra(); ++id) w.addFrameTransformator(id, *tof1(102.0, 31000.0, 0.0), false);
  });
  // The source was opened with "last", and by now a newer state is the last one. A clone that
  // repeated the search would report the second key; a newly opened facade must do exactly that.
  EXPECT_EQ(facade.clone().getCalibrationStateId(), first);
  EXPECT_EQ(open(CalibrationStateSelector::useLast()).getCalibrationStateId(), second);
}

TEST_F(FacadeCalibration, ASpectrumWithoutItsStoredCalibrationFailsAndOnlyThatSpectrum) {
  // Spectrum 2 names a calibration row that is gone, spectrum 3 one whose blob is NULL (no
  // transformation): each request fails with its own text, the neighbours still read.
  facade_test::open(a_.directory());
  onCache("UPDATE Spectra SET TransformatorId = 900000 WHERE Id = 2");
  // The row itself stays and only its blob is emptied, so the lookup succeeds and the failure
  // comes one step later than for spectrum 2. That is why the two texts differ.
  onCache("UPDATE Transformators SET Blob = NULL WHERE Id = (SELECT TransformatorId FROM Spectra WHERE Id = 3)");
  Qdx2Sql facade = facade_test::open(a_.directory());
  EXPECT_EQ(errorOf([&] { facade.getTransformatorForSpectrum(2, false); }), "Couldn't get transformator blob.");
  const std::string empty = errorOf([&] { facade.getTransformatorForSpectrum(3, false); });
  EXPECT_NE(empty.find("The stored calibration of spectrum 3 in '" + a_.directory() + "/analysis.qdx_xtr'"),
            std::string::npos)
      << empty;
  EXPECT_NE(empty.find("makes no m/z transformation"), std::string::npos) << empty;
  // Spectra 1 and 4 enclose the two broken ones, so an error that spread to a neighbour on either
  // side would be seen.
  for (const std::uint32_t id : {1u, 4u}) {
    expectClose(massesOf(*facade.getTransformatorForSpectrum(id, false)), massesOf(*own(id)));
  }
}

TEST_F(FacadeCalibration, ADamagedStoredCalibrationIsADataErrorNamingTheFileTheSpectrumAndTheField) {
  // Spectrum 3's stored calibration blob with one time-of-flight field damaged: a format error (the
  // acquisition's data, not the cache, is at fault) naming the extra file, the spectrum and the
  // stored field, with numbers in a bounded form; its neighbour still reads.
  struct Case {
    // Each case spoils a valid set of constants through its function and names the part of the
    // error text that must appear. The first rows hold values refused by themselves, among them
    // 1e-300, which is positive but still too small. The later ones pass that check and are
    // refused for the m/z they produce.
    const char* name;
    std::function<void(qdxsynth::TofBlobConstants&)> damage;
    std::string message;
  };
  const std::string valueOf = "cannot be read: calibration blob: the stored calibration's ";
  const std::vector<Case> cases{
      {"c1 zero", [](auto& k) { k.c1 = 0.0; }, valueOf + "c1 is 0 (a time-of-flight c1 must be positive"},
      {"c1 tiny", [](auto& k) { k.c1 = 1e-300; }, valueOf + "c1 is 1e-300 ("},
      {"c1 negative", [](auto& k) { k.c1 = -312500.0; }, valueOf + "c1 is -312500 ("},
      {"time base zero", [](auto& k) { k.timeBase = 0.0; }, valueOf + "time base is 0 ("},
      {"time base negative", [](auto& k) { k.timeBase = -0.25; }, valueOf + "time base is -0.25 ("},
      // Finite, positive fields whose m/z lie far beyond any acquired range.
      {"c1 huge", [](auto& k) { k.c1 = 1e300; }, "(field c1 = 1e+300); a usable calibration maps them to finite"},
      {"second generation c1 huge",
       [](auto& k) {
         // Repeats the huge c1 with the second model generation, which must be refused with the
         // same text as the first.
         k.generation = 2;
         k.c1 = 1e300;
       },
       "(field c1 = 1e+300); a usable calibration maps them to finite"},
      {"time delay huge", [](auto& k) { k.timeDelay = 1e300; },
       "maps the indices 0 and 1 to the m/z inf and inf (field time delay = 1e+300); a usable"},
  };
  // Opened once and dropped, so that there is a cache whose Transformators rows the updates below
  // can change.
  facade_test::open(a_.directory());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew in every round, so that the damage of one case does not carry over into the next.
    // Undamaged, these are the constants of tof1(100, 31000, 0).
    qdxsynth::TofBlobConstants k;
    k.timeDelay = 2000.0;
    k.timeBase = 0.25;
    k.c0 = 100.0;
    k.c1 = 31000.0;
    c.damage(k);
    const std::vector<std::uint8_t> blob = qdxsynth::tofBlob(k);
    {
      // Closed again before the facade is opened, which then reads the new blob.
      CppSQLite3DB db;
      db.open(a_.cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
      CppSQLite3Statement update = db.compileStatement(
          "UPDATE Transformators SET Blob = ? WHERE Id = (SELECT TransformatorId FROM Spectra WHERE Id = 3)");
      update.bind(1, blob.data(), static_cast<int>(blob.size()));
      update.execDML();
    }
    Qdx2Sql facade = facade_test::open(a_.directory());
    // The marker stays if nothing is thrown and then fails the text checks with a readable
    // message. Only the format error is caught, so an error of another type, such as one blaming
    // the cache, ends the test as a failure.
    std::string error = "<none>";
    try {
      facade.getTransformatorForSpectrum(3, false);
    } catch (const qarn::io::Qdx2SqlFileFormatError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find("The stored calibration of spectrum 3 in '" + a_.directory() + "/analysis.qdx_xtr'"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Written out in full, 1e300 takes 301 digits, so a message giving a few such numbers that way
    // would break this limit.
    EXPECT_LT(error.size(), 600u) << error;
    EXPECT_NO_THROW(facade.getTransformatorForSpectrum(2, false));
  }

  // A state row whose C1 is 0, NULL or text.
  const std::string key = commitState([&](CalibrationWriterSqlite& w) {
    w.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
    // Every spectrum gets constants of its own, 104 for spectrum 4 and 105 for spectrum 5, so that
    // damage to the row of one leaves the other readable.
    for (std::uint32_t id = 1; id <= spectra(); ++id) w.addFrameTransformator(id, *tof1(100.0 + id, 31000.0, 0.0), false);
  });
  // SQLite accepts a NULL or a text in a column meant for numbers. All three values must be
  // refused, not silently read as a c1 of 0.
  for (const char* value : {"0", "NULL", "'abc'"}) {
    SCOPED_TRACE(value);
    // Goes through the mapping table to hit only the row used by frame 4. Each round overwrites
    // the value of the round before.
    onCalibration(std::string("UPDATE FrameMzCalibration SET C1 = ") + value +
                  " WHERE Id = (SELECT FrameMzCalibrationId FROM FrameMzCalibrationMapping WHERE FrameId = 4)");
    Qdx2Sql stateFacade = open(CalibrationStateSelector::useByUUID(key));
    const std::string stateError = errorOf([&] { stateFacade.getTransformatorForSpectrum(4, false); });
    // The reader refuses the row itself, naming the frame (the spectrum's number).
    EXPECT_NE(stateError.find("of frame 4 in calibration state " + key), std::string::npos) << stateError;
    EXPECT_NO_THROW(stateFacade.getTransformatorForSpectrum(5, false));
  }
}

}  // namespace
