/*
 * Writes an acquisition with shifted stored calibrations, once per polarity, and compares its
 * calibration.sqlite with the truth returned by the writer. SQL queries pick the first or last
 * state that counts as complete, and their keys must match the ones the truth flags lead to. After
 * that, one peak index and one mobility value are converted with both the store's own rows and a
 * state's rows, and the two results must differ by exactly the requested shifts, within a small
 * tolerance.
 */
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using tdfsynth::Options;

/// The key of the first or last complete state, written from the completeness rules: every
/// frame mapped (per-frame calibrations) or a reference of the acquisition's polarity, every
/// frame mapped to a mobility calibration when mobility data are present, the source if given.
std::string completeState(CppSQLite3DB& db, long long frames, bool positive, bool mobility, const char* source,
                          bool last) {
  // Both max and count must equal the frame number, since max alone accepts gaps: with 3 frames,
  // rows for 1 and 3 have max 3 but count 2. The two calibrator branches sit in an outer
  // parenthesis, closed by the polarity text below, because AND binds tighter than OR and the
  // later conditions must apply to both.
  std::string sql =
      "SELECT Key FROM CalibrationState c WHERE ((c.HasFrameCalibrators = 1 AND (SELECT max(FrameId) FROM "
      "FrameMzCalibrationMapping m WHERE m.CalibrationState = c.Id) = ?1 AND (SELECT count(*) FROM "
      "FrameMzCalibrationMapping m WHERE m.CalibrationState = c.Id) = ?1) OR (c.HasFrameCalibrators = 0 AND ";
  sql += positive ? "c.PositiveReferenceCalibratorId IS NOT NULL))" : "c.NegativeReferenceCalibratorId IS NOT NULL))";
  if (mobility) {
    // Reuses ?1, so the single bind of the frame number serves these subqueries too.
    sql += " AND (SELECT max(FrameId) FROM TimsCalibrationMapping t WHERE t.CalibrationState = c.Id) = ?1 AND (SELECT "
           "count(*) FROM TimsCalibrationMapping t WHERE t.CalibrationState = c.Id) = ?1";
  }
  if (source != nullptr) {
    // Parameter 2 exists only when this text is added, so its bind below stands under the same
    // condition.
    sql += " AND c.Source = ?2";
  }
  sql += last ? " ORDER BY c.Id DESC LIMIT 1" : " ORDER BY c.Id ASC LIMIT 1";
  CppSQLite3Statement s = db.compileStatement(sql);
  s.bind(1, frames);
  if (source != nullptr) {
    s.bind(2, source);
  }
  CppSQLite3Query q = s.execQuery();
  // No matching row gives an empty string, the same value the test's expected keys keep when no
  // state qualifies.
  return q.eof() ? std::string() : std::string(q.getStringField(0));
}

// Takes the highest Id of a source without looking at completeness, so it can return a state that
// completeState() passes over.
std::string lastOfSource(CppSQLite3DB& db, const char* source) {
  CppSQLite3Statement s = db.compileStatement("SELECT Key FROM CalibrationState WHERE Source = ? ORDER BY Id DESC LIMIT 1");
  s.bind(1, source);
  CppSQLite3Query q = s.execQuery();
  return q.eof() ? std::string() : std::string(q.getStringField(0));
}

class SynthCalibrationDatabase : public ::testing::TestWithParam<const char*> {};

TEST_P(SynthCalibrationDatabase, StatesResolveAsTheTruthSays) {
  Options o;
  o.polarity = GetParam();
  o.calibrationDatabase = true;
  o.mzShiftPpm = 6.0;
  o.mobilityShiftPercent = 1.0;
  fixtures::Written w(o);
  CppSQLite3DB cal;
  cal.open((w.result.dDirectory / "calibration.sqlite").string(), CppSQLite3DB::OpenMode::ReadOnly);
  EXPECT_EQ(plain::text(cal, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaType'"), "CALIBRATION_SQLITE");
  EXPECT_EQ(plain::text(cal, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMajor'"), "1");
  // SQLite records WAL mode in the database file, so a fresh connection reports it.
  EXPECT_EQ(plain::text(cal, "PRAGMA journal_mode"), "wal");

  const auto& states = w.result.truth.calibrationStates;
  ASSERT_EQ(states.size(), 5u);
  const long long frames = o.frames;
  const bool positive = o.polarity == std::string("+");
  std::string firstWith;
  std::string lastWith;
  std::string lastWithout;
  // Later states overwrite the last keys, while firstWith keeps its first value. This matches the
  // queries' order by Id as long as the truth lists its states in ascending Id.
  for (const auto& s : states) {
    EXPECT_EQ(plain::integer(cal, "SELECT count(*) FROM CalibrationState WHERE Id = " + std::to_string(s.id) +
                                      " AND HasFrameCalibrators = " + (s.hasFrameCalibrators ? "1" : "0")),
              1);
    if (s.completeWithMobility) {
      lastWith = s.key;
      firstWith = firstWith.empty() ? s.key : firstWith;
    }
    if (s.completeWithoutMobility) {
      lastWithout = s.key;
    }
  }
  EXPECT_EQ(completeState(cal, frames, positive, true, nullptr, true), lastWith);
  EXPECT_EQ(completeState(cal, frames, positive, true, nullptr, false), firstWith);
  EXPECT_EQ(completeState(cal, frames, positive, false, nullptr, true), lastWithout);
  EXPECT_EQ(completeState(cal, frames, positive, true, "acquisition", true), states[0].key);
  // Asks for the other polarity. The per-frame branch of the query ignores polarity, so the
  // expected key is the highest Id among both kinds of match.
  EXPECT_EQ(completeState(cal, frames, !positive, false, nullptr, true), states[4].key);
  EXPECT_EQ(lastOfSource(cal, "mavo"), states[2].key);  // the incomplete one
  // If the two keys were equal, the queries above could not show that the mobility condition
  // changes the choice.
  EXPECT_NE(lastWith, lastWithout);
  EXPECT_FALSE(states[2].completeWithMobility);
  EXPECT_FALSE(states[2].completeWithoutMobility);

  // Read with its state's rows, a peak index of a frame converts to the state's m/z scale: the
  // per-frame state reads true m/z, the store's own table reads the shifted one.
  const std::uint32_t frameId = 7;
  const double index = 200000.5;
  const std::string state = std::to_string(states[1].id);
  // MzRow is read by column position, so four zeros fill the places where the store's own query
  // has T1, T2, dC1 and dC2.
  const plain::MzRow perFrame = plain::readMzRow(
      cal, "SELECT d.DigitizerTimebase, d.DigitizerDelay, 0, 0, 0, 0, f.C0, f.C1, f.C2, f.C3, f.C4 FROM "
           "FrameMzCalibration f JOIN FrameMzCalibrationMapping m ON m.CalibrationState = f.CalibrationState AND "
           "m.FrameMzCalibrationId = f.Id JOIN DigitizerConstants d ON d.CalibrationState = f.CalibrationState WHERE "
           "f.CalibrationState = " + state + " AND m.FrameId = " + std::to_string(frameId));
  const plain::MzRow own = plain::readMzRow(
      *w.db, "SELECT DigitizerTimebase, DigitizerDelay, T1, T2, dC1, dC2, C0, C1, C2, C3, C4 FROM MzCalibration");
  // The store's own row needs the frame's temperatures; the per-frame row is converted with a
  // fixed factor of 1.0 instead.
  CppSQLite3Query t = w.db->execQuery("SELECT T1, T2 FROM Frames WHERE Id = " + std::to_string(frameId));
  const double stored = own.indexToMz(index, t.getFloatField(0), t.getFloatField(1));
  const double trueMz = perFrame.indexToMzWithFactor(index, 1.0);
  // The relative difference in ppm: a true m/z of 1000 must read as 1000.006 for a shift of 6.
  EXPECT_NEAR((stored / trueMz - 1.0) * 1e6, o.mzShiftPpm, 0.01);

  const plain::MobilityRow ownMobility =
      plain::readMobilityRow(*w.db, "SELECT C0, C1, C2, C3, C4, C5, C6, C7, C8, C9 FROM TimsCalibration");
  const plain::MobilityRow stateMobility = plain::readMobilityRow(
      cal, "SELECT C0, C1, C2, C3, C4, C5, C6, C7, C8, C9 FROM TimsCalibration WHERE CalibrationState = " + state);
  // A mobility shift of 1 percent makes the ratio of the two 1/K0 values 1.01.
  EXPECT_NEAR(ownMobility.oneOverK0(40.0) / stateMobility.oneOverK0(40.0), 1.01, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Polarities, SynthCalibrationDatabase, ::testing::Values("+", "-"));

}  // namespace
