#pragma once

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/line_spectrum_block.hpp"
#include "qdx2sql/qdxlib/scan_spectrum_block.hpp"

#include <qdx2sql/qdx2sql.hpp>

#include <calibration-reader/calibration_reader_sqlite.hpp>

#include <calibration-core/serialization/qdx_blob_reader.hpp>

#include <qarn/logging/logger.hpp>

#include <sqlite/cppsqlite3_statement.hpp>

#include <boost/filesystem/path.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CppSQLite3DB;

namespace qarn::io {

class CalibratorAmiReader;
class Qdx2SqlFileFormatError;

/// Everything an open older-format acquisition holds: the main file's reader, the shared cache
/// connection, the array codec, the two held blocks and the calibration source.
class Qdx2SqlImpl {
 public:
  struct CloneTag {};

  Qdx2SqlImpl(logging::Logger logger, const boost::filesystem::path& path, Qdx2Sql::CalibrationPrefs calibration,
              const Qdx2Sql::VariablesPrefs& variables, const qdx2sql::CacheFileCreation& creation);
  /// A clone of `source`: same cache connection, own reader, codec, blocks and calibration source.
  Qdx2SqlImpl(CloneTag, const Qdx2SqlImpl& source);
  ~Qdx2SqlImpl();
  Qdx2SqlImpl(const Qdx2SqlImpl&) = delete;
  Qdx2SqlImpl& operator=(const Qdx2SqlImpl&) = delete;

  const std::shared_ptr<CppSQLite3DB>& db() const { return db_; }
  const boost::filesystem::path& cacheFile() const { return cacheFile_; }
  const boost::filesystem::path& analysisFile() const { return analysisFile_; }
  const QARN::io::QDX::ScanSpectrumBlock& profileBlock() const { return profile_; }

  std::uint64_t getArrayLength(std::uint64_t arrayId);
  qdx2sql_detail::NativeType getNativeStorageFormat(std::uint64_t arrayId);
  template <class T>
  void readNativeArrayData(std::uint64_t arrayId, std::vector<T>& out);
  template <class T>
  bool readArrayData(std::uint64_t arrayId, std::vector<T>& out);

  // The calibration source (qdx2sql_calibration.cpp).
  void initCalibrationReader();
  qarn::calibration::ICalibrationTransformatorPtr getRawTransformator(std::uint64_t transformatorId);
  /// The transformation of the spectrum whose `column` (a fixed column name of this code) holds
  /// `value`. With `share` the result may be the object an earlier shared request got, when the
  /// two are made from the same stored bytes; the caller then only reads it.
  qarn::calibration::ICalibrationTransformatorPtr getTransformatorForSpectrumWhere(const char* column, std::uint64_t value,
                                                                            bool temperatureCompensation,
                                                                            bool share = false);
  /// getTransformatorForSpectrumWhere("s.Id", row.spectrumId, temperatureCompensation, true), from
  /// the columns of the spectrum's row a caller read (see Qdx2Sql::getSharedTransformatorForSpectrum).
  qarn::calibration::ICalibrationTransformatorPtr getSharedTransformatorFromRow(const StoredCalibrationRow& row,
                                                                         bool temperatureCompensation);
  bool usingStateFromCalibrationFile() const { return stateReader_ != nullptr || amiReader_ != nullptr; }
  std::optional<std::string> getCalibrationStateId() const;

 private:
  void checkId(std::uint64_t arrayId, const char* label);
  /// Reads and decodes the profile block at `offset` unless it is the one held.
  void loadProfile(std::uint64_t offset);
  /// Number of values of the held profile block.
  std::uint64_t profileEntries() const;
  /// Reads the line header for `arrayId` (type 16..21) unless held, and seeks to the field's data;
  /// whether the block holds the field.
  bool readLineHeader(std::uint64_t arrayId);
  /// Call only inside a catch handler of `cause`: throws Qdx2SqlSpectrumFormatError "Line
  /// spectrum <id> of '<analysis.qdx>' cannot be read: <cause>" for the spectrum whose line block
  /// `arrayId` names, or rethrows `cause` when the cache names none.
  [[noreturn]] void throwLineBlockError(std::uint64_t arrayId, const Qdx2SqlFileFormatError& cause);
  template <class T>
  void readLineField(std::uint64_t arrayId, std::vector<T>& out);
  void computeLineMz(std::uint64_t arrayId, std::vector<double>& out);
  void computeProfileMz(std::uint64_t arrayId, std::vector<double>& out);
  /// Where a spectrum's transformation came from, for the text of checkUsable.
  enum class TrafoSource { Own, State, CalibratorFile };
  /// Looks for the calibration state the selector asks for.
  void initStateReader();
  /// Opens "Calibrator.ami" of the acquisition directory when something is there.
  void initCalibratorFileReader();
  /// Fails, naming the spectrum, for a missing transformation or one that does not map the indices
  /// 0 and 1 to finite, ascending m/z of a usable range.
  void checkUsable(const qarn::calibration::ICalibrationTransformatorPtr& trafo, std::int64_t spectrumId,
                   TrafoSource source) const;
  /// The extra file ("analysis.qdx_xtr"), which stores the spectra's own calibrations.
  std::string extraFile() const;
  /// Throws Qdx2SqlStoredCalibrationError "The stored calibration of spectrum <id> in '<extra file>'
  /// (read from its copy in the SQLite cache '<cache>') <problem>." with the extra file attached.
  [[noreturn]] void throwStoredCalibrationError(std::int64_t spectrumId, const std::string& problem) const;
  /// The spectrum's own stored calibration: made from `blob` (the bytes of its Transformators row),
  /// or, when that is NULL, looked up by getRawTransformator; an unreadable stored calibration is
  /// a format error naming the spectrum and the extra file.
  qarn::calibration::ICalibrationTransformatorPtr ownTransformator(std::int64_t spectrumId, std::int64_t transformatorId,
                                                            bool blobNull, const std::vector<std::uint8_t>& blob);
  /// The own calibration when no calibration source is in use, checked: with `share` the object
  /// handed out last for sharing when `blob` (`length` bytes, not null) equals its blob.
  qarn::calibration::ICalibrationTransformatorPtr usableOwnTransformator(std::int64_t spectrumId,
                                                                  std::int64_t transformatorId, bool blobNull,
                                                                  const unsigned char* blob, std::size_t length,
                                                                  bool share);

  logging::Logger logger_;
  logging::Logger idLogger_;
  boost::filesystem::path analysisFile_;
  std::unique_ptr<QDXBlockedReader> reader_;
  std::shared_ptr<CppSQLite3DB> db_;
  boost::filesystem::path cacheFile_;
  std::string compressorId_;
  compression::ICompressorPtr compressor_;
  QARN::io::QDX::ScanSpectrumBlock profile_;
  std::uint64_t profileOffset_ = 0;
  QARN::io::QDX::LineSpectrumBlock line_;
  std::uint64_t lineId_ = 0;
  bool linePresent_ = false;
  /// Conversion buffers of readArrayData, kept so that repeated reads allocate nothing.
  std::vector<float> floatScratch_;
  std::vector<double> doubleScratch_;
  std::vector<std::uint32_t> uint32Scratch_;
  Qdx2Sql::CalibrationPrefs calibrationPrefs_;
  std::unique_ptr<io::calibration::CalibrationReaderSqlite> stateReader_;
  /// The calibrator file in use and its path; at most one of the two readers is present.
  std::unique_ptr<CalibratorAmiReader> amiReader_;
  boost::filesystem::path amiFile_;
  // The statements of the calibration source, compiled on first use and kept, since a reader asks
  // for a transformation per spectrum. Declared after the connection, so finalized before it.
  std::optional<CppSQLite3Statement> blobSelect_;
  struct SpectrumSelect {
    const char* column = nullptr;
    std::optional<CppSQLite3Statement> statement;
  };
  std::array<SpectrumSelect, 4> spectrumSelects_;
  /// The stored calibration blob of the request running (kept to reuse its memory).
  std::vector<std::uint8_t> blob_;
  /// Reads the stored calibration blobs; those of consecutive spectra, which differ in their
  /// temperatures alone, cost one model build each.
  qarn::calibration::QdxBlobReader blobReader_;
  /// The own calibration handed out last for sharing and the blob it was made from.
  std::vector<std::uint8_t> sharedOwnBlob_;
  qarn::calibration::ICalibrationTransformatorPtr sharedOwn_;
};

}  // namespace qarn::io
