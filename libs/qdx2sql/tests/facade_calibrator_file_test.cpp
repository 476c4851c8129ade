// The calibrator file "Calibrator.ami" as the facade's calibration source: a generated acquisition
// whose stored calibrations read a planted m/z shift and whose calibrator file corrects it, an
// acquisition without the file, and calibrator files that cannot be read.

#include "facade_fixture.hpp"

#include <qdxsynth-ami/acquisition_calibrator_file.hpp>
#include <qdxsynth-ami/calibrator_file.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

using cache_test::Acquisition;
using facade_test::errorOf;
using qarn::io::Qdx2Sql;
using qarn::test_support::capturedLog;
namespace ami = qdxsynth::ami;

// Relative shift in parts per million: a true m/z of 1000 reads as 1000.04 through the stored
// calibrations. It must stay far above the tolerances used below, 0.1 ppm for the axes and 5 ppm
// for the nearest line, or corrected and uncorrected readings could no longer be told apart.
constexpr double kShiftPpm = 40.0;

// Besides the shift, the run has a temperature drift, so the expected m/z has to be computed with
// each spectrum's own temperature factor.
qdxsynth::Options shiftedRun(int generation) {
  qdxsynth::Options o = Acquisition::small();
  o.tofGeneration = generation;
  o.temperatureCompensation = true;
  o.temperatureDrift = 1.5;
  o.mzShiftPpm = kShiftPpm;
  return o;
}

// No state selector is given and the second preference is true, which makes the facade look for
// the calibrator file. The fixture's open() passes empty preferences instead, and reads the same
// directory through the stored calibrations.
Qdx2Sql openWithCalibratorFile(const std::string& directory) {
  return Qdx2Sql(directory, Qdx2Sql::CalibrationPrefs{std::nullopt, true}, facade_test::minimalPrefs());
}

struct SpectrumRow {
  std::uint32_t id = 0;
  std::uint64_t lineMz = 0;     ///< 0 without a line block
  std::uint64_t profileMz = 0;  ///< 0 without a profile block
};

// Ordering by id matters: the caller indexes this vector with id - 1, which holds while the ids
// run from 1 without gaps. A NULL block id leaves the field at 0.
std::vector<SpectrumRow> spectrumRows(Qdx2Sql& facade) {
  std::vector<SpectrumRow> out;
  CppSQLite3Query q = facade.getSQLiteDB()->execQuery("SELECT Id, LineMzId, ProfileMzId FROM Spectra ORDER BY Id");
  for (; !q.eof(); q.nextRow()) {
    SpectrumRow r;
    r.id = static_cast<std::uint32_t>(q.getInt64Field(0));
    if (!q.fieldIsNull(1)) r.lineMz = static_cast<std::uint64_t>(q.getInt64Field(1));
    if (!q.fieldIsNull(2)) r.profileMz = static_cast<std::uint64_t>(q.getInt64Field(2));
    out.push_back(r);
  }
  return out;
}

/// Largest |read / expected - 1| over the values.
double worstRatio(const std::vector<double>& read, const std::vector<double>& expected) {
  // A non-fatal check, because ASSERT_EQ needs a void function; the loop below therefore stops at
  // the shorter vector. Two empty vectors give 0, which looks like perfect agreement, so callers
  // must count what they compared.
  EXPECT_EQ(read.size(), expected.size());
  double worst = 0.0;
  for (std::size_t i = 0; i < std::min(read.size(), expected.size()); ++i) {
    worst = std::max(worst, std::abs(read[i] / expected[i] - 1.0));
  }
  return worst;
}

TEST(FacadeCalibratorFile, ThePlantedPeaksReadAtTheirTrueMzThroughTheFilesCalibrators) {
  struct Case {
    int generation;
    bool lockMass;  ///< else the file holds only reference calibrators
  };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{1, false}}) {
    SCOPED_TRACE("TOF" + std::to_string(c.generation) + (c.lockMass ? ", lock mass" : ", references"));
    const Acquisition a(shiftedRun(c.generation));
    const qdxsynth::Synthesizer& plan = a.synth();
    ami::CalibratorFile file = ami::lockMassCalibratorFile(plan);
    if (!c.lockMass) file.organizer.lockMass.entries.clear();
    ami::placeCalibratorFile(a.directory(), file);

    // Held in an optional so that the constructor runs inside the log capture while the facade
    // outlives the lambda.
    std::optional<Qdx2Sql> facade;
    const std::string log = capturedLog([&] { facade.emplace(openWithCalibratorFile(a.directory())); });
    EXPECT_EQ(log.find("no re-calibration found"), std::string::npos) << log;
    EXPECT_TRUE(facade->usingStateFromCalibrationFile());
    // A calibration taken from the file is not a stored state, so there is no id to report.
    EXPECT_EQ(facade->getCalibrationStateId(), std::nullopt);
    // The spectra's own calibrations, for the comparison.
    Qdx2Sql stored = facade_test::open(a.directory());
    // A clone opens the file again.
    Qdx2Sql clone = facade->clone();

    const std::vector<SpectrumRow> rows = spectrumRows(*facade);
    ASSERT_EQ(rows.size(), plan.spectrumCount());
    std::size_t lines = 0;
    std::size_t profiles = 0;
    for (const SpectrumRow& row : rows) {
      SCOPED_TRACE(row.id);
      const qdxsynth::SpectrumDescription s = plan.spectrum(row.id);
      const double g = plan.trueAxis().temperatureFactor(s.t1, s.t2);
      if (row.lineMz != 0) {
        const qdxsynth::LinePeaks peaks = plan.linePeaks(row.id);
        std::vector<double> truth;
        for (double position : peaks.position) truth.push_back(plan.trueAxis().indexToMass(position, g));
        std::vector<double> mz, cloneMz, storedMz;
        ASSERT_TRUE(facade->readArrayData(row.lineMz, mz));
        ASSERT_TRUE(clone.readArrayData(row.lineMz, cloneMz));
        ASSERT_TRUE(stored.readArrayData(row.lineMz, storedMz));
        EXPECT_LT(worstRatio(mz, truth), 1e-7);
        // Exact equality holds only if the clone repeats the same arithmetic on the same
        // calibrators.
        EXPECT_EQ(cloneMz, mz);
        // Without the file the same lines read the planted shift.
        for (std::size_t i = 0; i < std::min(storedMz.size(), truth.size()); ++i) {
          // A truth of 1000 must read 1000.04 here, within 0.0001. This shows that the file, and
          // not an unshifted acquisition, accounts for the agreement above.
          EXPECT_NEAR(storedMz[i] / truth[i], 1.0 + kShiftPpm * 1e-6, 1e-7) << i;
        }
        lines += mz.size();
      }
      if (row.profileMz != 0) {
        std::vector<double> mz;
        ASSERT_TRUE(facade->readArrayData(row.profileMz, mz));
        ASSERT_EQ(mz.size(), plan.options().bins);
        std::vector<double> sampled, truth;
        // Entry i of a profile is the m/z of bin i, so the bin number itself is the expected
        // index. Bins 0, 997, 1994 and so on sample the range without comparing each bin.
        for (std::size_t i = 0; i < mz.size(); i += 997) {
          sampled.push_back(mz[i]);
          truth.push_back(plan.trueAxis().indexToMass(static_cast<double>(i), g));
        }
        EXPECT_LT(worstRatio(sampled, truth), 1e-7);
        ++profiles;
      }
    }
    // Guards against an empty pass: with no line or profile blocks in the table, the checks in the
    // loop would not run.
    EXPECT_GT(lines, 100u);
    EXPECT_GT(profiles, 5u);

    // Each planted feature: at the MS1 spectrum nearest its apex, a line within a few ppm of its
    // true monoisotopic m/z, where the stored calibrations put it near the planted shift.
    std::size_t features = 0;
    for (const synthcommon::FeatureTruth& f : plan.plannedTruth().features) {
      std::uint32_t apex = 0;
      for (const SpectrumRow& row : rows) {
        const qdxsynth::SpectrumDescription s = plan.spectrum(row.id);
        if (s.msLevel != 0 || row.lineMz == 0) continue;
        // Id 0 marks that no candidate was found yet, and testing it first keeps plan.spectrum()
        // from being asked for id 0. On equal distance the lower id stays, because the comparison
        // is strict.
        if (apex == 0 || std::abs(s.rt - f.rtApex) < std::abs(plan.spectrum(apex).rt - f.rtApex)) apex = row.id;
      }
      ASSERT_NE(apex, 0u);
      const std::uint64_t lineMz = rows[apex - 1].lineMz;
      // Returns the signed deviation of the closest line, since the stored reading must lie 40 ppm
      // above the truth and not below it: for 500.0, a line at 500.02 gives +40. Without lines the
      // result is infinite and fails both limits.
      auto nearestPpm = [&](Qdx2Sql& source) {
        std::vector<double> mz;
        EXPECT_TRUE(source.readArrayData(lineMz, mz));
        double best = std::numeric_limits<double>::infinity();
        for (double m : mz) {
          if (std::abs(m / f.monoisotopicMz - 1.0) * 1e6 < std::abs(best)) best = (m / f.monoisotopicMz - 1.0) * 1e6;
        }
        return best;
      };
      EXPECT_LT(std::abs(nearestPpm(*facade)), 5.0) << "feature " << f.id;
      EXPECT_NEAR(nearestPpm(stored), kShiftPpm, 5.0) << "feature " << f.id;
      ++features;
    }
    EXPECT_GT(features, 0u);
  }
}

TEST(FacadeCalibratorFile, WithoutTheFileTheSpectraKeepTheirOwnCalibrations) {
  const Acquisition a(shiftedRun(1));
  std::optional<Qdx2Sql> facade;
  const std::string log = capturedLog([&] { facade.emplace(openWithCalibratorFile(a.directory())); });
  const std::size_t noFile = log.find("no state found in Calibrator.ami");
  EXPECT_NE(noFile, std::string::npos) << log;
  EXPECT_GT(log.find("no re-calibration found; using calibration state from QDX"), noFile) << log;
  EXPECT_FALSE(facade->usingStateFromCalibrationFile());
  // Nothing is created under the calibrator file's name.
  EXPECT_FALSE(boost::filesystem::exists(a.directory() + "/Calibrator.ami"));
  for (std::uint32_t id = 1; id <= a.synth().spectrumCount(); ++id) {
    const auto trafo = facade->getTransformatorForSpectrum(id, false);
    for (double index : {100.0, 9000.5, 19000.0}) {
      // The tolerance of 1e-9 is 0.001 ppm, so even a small part of a 40 ppm correction would show
      // here.
      EXPECT_NEAR(trafo->DIndexToMass(index) / a.synth().storedIndexToMz(id, index), 1.0, 1e-9) << id;
    }
  }
}

TEST(FacadeCalibratorFile, AFileThatDoesNotOpenFailsTheOpening) {
  const Acquisition a(shiftedRun(1));
  const std::string path = a.directory() + "/Calibrator.ami";
  ami::CalibratorFile unknownVersion = ami::lockMassCalibratorFile(a.synth());
  unknownVersion.formatVersion = 7;
  ami::CalibratorFile version1;
  version1.formatVersion = 1;
  ami::CalibratorFile truncated = ami::lockMassCalibratorFile(a.synth());
  truncated.blobLengthOverride = 1u << 30;

  struct Case {
    const char* name;
    std::function<void()> place;
    std::optional<std::string> message;  ///< exactly; none: the reader's own error, naming the file
  };
  const std::string notOpened = "Couldn't open AMI file " + path;
  const Case cases[] = {
      {"a directory", [&] { boost::filesystem::create_directory(path); }, notOpened},
      {"a dangling link", [&] { std::filesystem::create_symlink(a.directory() + "/nowhere.ami", path); }, notOpened},
      {"an unknown format version", [&] { ami::writeCalibratorFile(path, unknownVersion); }, notOpened},
      {"format version 1", [&] { ami::writeCalibratorFile(path, version1); }, std::nullopt},
      {"a blob beyond the file", [&] { ami::writeCalibratorFile(path, truncated); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one path and leave a directory, a link or a file behind, so it is cleared
    // first. remove_all accepts a missing path and removes a link itself, not its target.
    boost::filesystem::remove_all(path);
    c.place();
    try {
      openWithCalibratorFile(a.directory());
      ADD_FAILURE() << "opened";
    } catch (const std::exception& e) {
      if (c.message) {
        EXPECT_EQ(std::string(e.what()), *c.message);
      } else {
        // Here the reader's own error must come through and not be replaced by the general opening
        // message.
        EXPECT_EQ(std::string(e.what()).find("Couldn't open AMI file"), std::string::npos) << e.what();
      }
      const std::string* attached = qarn::io::tims::attachedFilePath(e);
      // Stops before the dereference when no path is attached. The path must travel with the
      // exception in each case, as the message alone need not name it.
      ASSERT_NE(attached, nullptr) << e.what();
      EXPECT_EQ(*attached, path);
    }
  }
}

TEST(FacadeCalibratorFile, ASpectrumWithoutAPositionInTheFileIsRefusedNamingItsSource) {
  const Acquisition a(shiftedRun(1));
  const std::string amiPath = ami::placeCalibratorFile(a.directory(), ami::lockMassCalibratorFile(a.synth())).string();
  // Opened before the ids change, so opening sees a regular table and the failures come from the
  // lookups by id.
  Qdx2Sql facade = openWithCalibratorFile(a.directory());
  {
    // The scope closes this second connection before the lookups below.
    CppSQLite3DB db;
    db.open(a.cacheFile(), CppSQLite3DB::OpenMode::ReadWrite);
    // Both rows exist under their new ids, so the lookups cannot fail merely for want of a row.
    db.execDML("UPDATE Spectra SET Id = 0 WHERE Id = 1");
    db.execDML("UPDATE Spectra SET Id = 100000 WHERE Id = 2");
  }
  // Id 0 has no position in the file (positions count from id 1): a cache error.
  const std::string zero = errorOf([&] { facade.getTransformatorForSpectrum(0, false); });
  EXPECT_NE(zero.find("spectrum id 0"), std::string::npos) << zero;
  EXPECT_NE(zero.find(a.cacheFile()), std::string::npos) << zero;
  // Beyond the file's lock-mass calibrators: the reader's error, carrying the file's path.
  try {
    facade.getTransformatorForSpectrum(100000, false);
    ADD_FAILURE() << "no error";
  } catch (const std::out_of_range& e) {
    // The message names neither the spectrum nor the file; the path is found on the exception as
    // an attachment.
    EXPECT_EQ(std::string(e.what()), "Spectrum number out of range.");
    const std::string* attached = qarn::io::tims::attachedFilePath(e);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(*attached, amiPath);
  }
  // An untouched id still resolves after the two refusals, so a failed lookup must leave the
  // facade usable.
  EXPECT_NO_THROW(facade.getTransformatorForSpectrum(3, false));
}

}  // namespace
