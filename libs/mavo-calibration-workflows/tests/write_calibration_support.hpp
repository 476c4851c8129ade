#pragma once

// Shared pieces of the calibration state writer tests: an acquisition directory, transformations
// that tell frames apart, diagnostics of each kind of recalibration, and plain SQL on the written
// calibration file (nothing of the writer or reader is used to look at it).

#include <mavo-calibration-workflows/lcms_calibration_diagnostics.hpp>
#include <mavo-calibration-workflows/write_calibration.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <ioutils/ms_input_info.hpp>
#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::test {

using Rows = std::vector<std::vector<std::string>>;

/// A read-only connection of its own on a calibration file; values as text, NULL as "NULL", blobs
/// as "blob:" and their doubles ("%.10g", comma-separated).
class SqlFile {
public:
  explicit SqlFile(std::string const& path);
  ~SqlFile();
  SqlFile(SqlFile const&) = delete;
  SqlFile& operator=(SqlFile const&) = delete;

  Rows rows(std::string const& sql);
  /// The first column of the only row.
  std::string value(std::string const& sql);
  long long count(std::string const& fromWhere);

private:
  sqlite3* db_ = nullptr;
};

/// Every row of every table belonging to the state with `stateId`, ordered: equal texts mean an
/// untouched state.
std::string stateRows(SqlFile& file, long long stateId);

/// Distinct time-of-flight m/z transformations (`c0` tells them apart) and mobility ones.
qarn::calibration::ICalibrationTransformatorPtr mzTrafo(double c0);
std::shared_ptr<qarn::calibration::tims::ITransformator> mobilityTrafo(double c0 = 0.2);

/// A metadata map with one entry per id: m/z transformation mzTrafo(100 + id), and, when `mobility`,
/// mobilityTrafo(0.2 + id * 1e-4); retention time id * 1.5 s.
qarn::io::mavo::CalibrationMetaDataList metadataFor(std::vector<std::uint64_t> const& ids, bool mobility);
/// Ids first to last.
std::vector<std::uint64_t> idRange(std::uint64_t first, std::uint64_t last);

/// Diagnostics of a mass recalibration that succeeded (model enhanced quadratic, three found
/// calibrants, calibrant RT range [12.5, 80.25] s) or failed.
LcmsCalibrationDiagnostics massDiagnostics(bool succeeded);
/// The same with a lock-mass record (lock m/z 622.02896, found in 3 of 4 spectra).
LcmsCalibrationDiagnostics withLockMass(LcmsCalibrationDiagnostics diagnostics, bool succeeded);
/// Mobility characteristics with three calibrants, the second not found.
qarn::algorithm::CalibrationCharacteristicsMobility mobilityCharacteristics(bool succeeded);

/// Records what a body reports; may stop the process at a chosen progress (see pauseAt).
class WriterCallback : public qarn::mavo::IAlgorithmCallback {
public:
  bool cancellationRequested() const override { return false; }
  void reportProgress(double fraction) const override;
  void reportEvent(qarn::mavo::ProcessingEvent const& event) const override { events.push_back(event); }

  /// At the first progress report of at least `fraction`: `onReached` runs (and never returns,
  /// when it stops the process).
  double pauseAt = 2.0;
  std::function<void()> onReached;
  mutable std::vector<double> progress;
  mutable std::vector<qarn::mavo::ProcessingEvent> events;
};

/// A fresh acquisition directory "run7.d" with a frame-store description of it.
class WriteCalibrationTest : public ::testing::Test {
protected:
  WriteCalibrationTest();

  /// The description of the acquisition: format, polarity and counts as given.
  qarn::io::mavo::MsInputInfo description(qarn::io::DataFormat::type format = qarn::io::DataFormat::tdf,
                                          std::uint64_t ms = 0, std::uint64_t msms = 0,
                                          std::string const& polarity = "positive") const;
  std::string calibrationFile() const { return directory + "/calibration.sqlite"; }
  bool fileExists() const;

  qarn::test_support::TempDir dir{"qarn-write-calibration"};
  std::string directory;
};

}  // namespace qarn::mavo_calibration::test
