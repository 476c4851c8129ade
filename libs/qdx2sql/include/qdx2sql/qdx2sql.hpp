#pragma once

#include <qdx2sql/acquisition_queries.hpp>
#include <qdx2sql/cache_file_creation.hpp>
#include <qdx2sql/cache_generation.hpp>
#include <qdx2sql/stored_calibration_row.hpp>

#include <calibration-reader/calibration_state_selector.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <qarn/logging/logger.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CppSQLite3DB;

namespace qarn::io {

class Qdx2SqlImpl;

namespace qdx2sql_detail {

/// How the file stores one array.
enum class NativeType : unsigned {
  Float32 = 1,
  /// Also the format of the computed m/z arrays.
  Float64 = 2,
  UInt32 = 3,
  /// The block does not hold the component asked for.
  NotAvailable = 99,
};

}  // namespace qdx2sql_detail

/// The one object through which an acquisition of the older format is read: it finds or builds
/// the SQLite cache of the acquisition's metadata, keeps the main file open, decodes arrays by
/// their 64-bit id (m/z arrays computed through the spectrum's calibration) and hands out each
/// spectrum's m/z transformation from a calibration state of the acquisition, from its calibrator
/// file or from the spectrum's own stored calibration.
///
/// The cache connection is shared by the facade, its clones and every holder of getSQLiteDB; a
/// cache that had to be built in the temporary folder is deleted when the last of them releases
/// it. One thread at a time per facade; clones may be used on other threads.
///
/// The cache is read as untrusted input: its schema objects must be those of the cache schema,
/// numbers must be stored as numbers and array ids must point into the main file; otherwise the
/// error (Qdx2SqlCacheError) names the cache.
class Qdx2Sql {
 public:
  using VariablesPrefs = qdx2sql::VariablesPrefs;

  /// Where the spectra's m/z transformations come from.
  struct CalibrationPrefs {
    /// Engaged: a calibration state of the acquisition directory's "calibration.sqlite".
    std::optional<calibration::CalibrationStateSelector> stateSelector;
    /// The calibrator file "Calibrator.ami" of the acquisition directory when no state was found
    /// and something is there (its lock-mass calibrators, else the spectra's own calibrations
    /// adapted to its reference calibrators); a file that does not open fails the opening.
    bool useCalibratorAmi = false;
  };

  /// Opens the acquisition at `path` (its directory or main file). Errors: the path and file
  /// errors of the main file (Qdx2SqlFileNotFoundError, Qdx2SqlCannotOpenFileError), the cache
  /// errors (Qdx2SqlCacheError), the generator's errors, Qdx2SqlCalibrationStateError for a state
  /// asked for by key that is not there, "Couldn't open AMI file <path>" and the calibrator file
  /// reader's errors for a calibrator file that is asked for and cannot be read.
  Qdx2Sql(const boost::filesystem::path& path, CalibrationPrefs calibration, VariablesPrefs variables,
          const qdx2sql::CacheFileCreation& creation = qdx2sql::CacheFileCreation::real());
  ~Qdx2Sql();
  Qdx2Sql(Qdx2Sql&&) noexcept;
  Qdx2Sql& operator=(Qdx2Sql&&) noexcept;
  Qdx2Sql(const Qdx2Sql&) = delete;
  Qdx2Sql& operator=(const Qdx2Sql&) = delete;

  /// An independent facade on the same acquisition and cache connection, with the same
  /// calibration state (pinned by its key).
  Qdx2Sql clone() const;

  std::shared_ptr<CppSQLite3DB> getSQLiteDB() const;
  const boost::filesystem::path& getSQLiteDBFileName() const;
  /// The main file of the acquisition ("analysis.qdx").
  const boost::filesystem::path& getAnalysisFileName() const;

  /// Number of elements of the array.
  std::uint64_t getArrayLength(std::uint64_t arrayId);
  qdx2sql_detail::NativeType getNativeStorageFormat(std::uint64_t arrayId);
  /// The array as stored, after getNativeStorageFormat or getArrayLength for the same id.
  void readNativeArrayData(std::uint64_t arrayId, std::vector<float>& out);
  void readNativeArrayData(std::uint64_t arrayId, std::vector<double>& out);
  void readNativeArrayData(std::uint64_t arrayId, std::vector<std::uint32_t>& out);
  /// The array whatever its storage format; false (vector unchanged) when its block does not hold
  /// the component.
  bool readArrayData(std::uint64_t arrayId, std::vector<double>& out);
  bool readArrayData(std::uint64_t arrayId, std::vector<float>& out);

  /// The stored transformation of `Transformators` row `transformatorId`, ignoring every
  /// calibration source.
  qarn::calibration::ICalibrationTransformatorPtr getRawTransformator(std::uint64_t transformatorId);
  /// The m/z transformation of spectrum `spectrumId` from the selected source.
  qarn::calibration::ICalibrationTransformatorPtr getTransformatorForSpectrum(std::uint64_t spectrumId,
                                                                       bool temperatureCompensation);
  /// The same transformation as getTransformatorForSpectrum, read-only: when the spectrum's own
  /// stored calibration is in use and its bytes equal those of the spectrum asked for last this
  /// way, the object handed out then (no rebuilding).
  qarn::calibration::ICalibrationTransformatorConstPtr getSharedTransformatorForSpectrum(std::uint64_t spectrumId,
                                                                                   bool temperatureCompensation);
  /// The same as getSharedTransformatorForSpectrum(row.spectrumId, temperatureCompensation), from
  /// the stored calibration a caller's query read with the spectrum: when the spectrum's own
  /// calibration is in use, no query runs. Anything the row cannot settle alike (a calibration
  /// source in use, a stored value of another type, a negative id) is asked for by the id.
  qarn::calibration::ICalibrationTransformatorConstPtr getSharedTransformatorForSpectrum(const StoredCalibrationRow& row,
                                                                                   bool temperatureCompensation);
  /// True when the transformations come from a recalibration.
  bool usingStateFromCalibrationFile() const;
  /// The key of the calibration state in use, if any.
  std::optional<std::string> getCalibrationStateId() const;

  /// True for the ids of computed m/z arrays (types 22 and 67).
  static bool isMzId(std::uint64_t arrayId);

  /// See getValidSQLiteCache of the cache placement: the valid cache of the acquisition, its path
  /// and whether it is temporary (the caller then deletes it after use).
  static std::unique_ptr<CppSQLite3DB> getValidSQLiteCache(const boost::filesystem::path& path,
                                                           boost::filesystem::path& cacheFile, bool* temporary,
                                                           const VariablesPrefs& prefs);

  /// The implementation, for the free operations of this component.
  const Qdx2SqlImpl& impl() const { return *impl_; }

 private:
  explicit Qdx2Sql(std::unique_ptr<Qdx2SqlImpl> impl);

  logging::Logger logger_;
  std::unique_ptr<Qdx2SqlImpl> impl_;
};

/// Stored and decoded byte counts of the profile block read last (both 0 before the first).
void getCurrentScanSpectrumStats(const Qdx2Sql& facade, std::uint64_t& storedBytes, std::uint64_t& decodedBytes);

/// "<decimal> (0x<hex>)".
std::string asDecAndHex(std::uint64_t value);

}  // namespace qarn::io
