#include "qdx2sql/qdx2sql_impl.hpp"

#include "qdx2sql/cache_checks.hpp"
#include "qdx2sql/mz_axis_check.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <calibrator-ami-reader/calibrator_ami_reader.hpp>

#include <calibration-core/transformation/temperature_compensation.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <boost/filesystem/operations.hpp>

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qarn::io {

namespace {

namespace fs = boost::filesystem;
using logging::Level;
using logging::LoggerStream;
using qarn::calibration::ICalibrationTransformatorPtr;
using io::calibration::CalibrationReaderSqlite;
using io::calibration::CalibrationStateMode;

/// Resets a kept statement when its use ends, so that it holds no read lock on the cache between
/// uses (a query made from a statement leaves it stepped).
class ResetOnExit {
 public:
  explicit ResetOnExit(CppSQLite3Statement& statement) : statement_(statement) {}
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;
  ~ResetOnExit() {
    try {
      statement_.reset();
    } catch (...) {
    }
  }

 private:
  CppSQLite3Statement& statement_;
};

}  // namespace

void Qdx2SqlImpl::initCalibrationReader() {
  if (calibrationPrefs_.stateSelector) initStateReader();
  // The calibrator file is only looked for when no calibration state was found.
  if (!stateReader_ && calibrationPrefs_.useCalibratorAmi) initCalibratorFileReader();
  if ((calibrationPrefs_.stateSelector || calibrationPrefs_.useCalibratorAmi) && !stateReader_ && !amiReader_) {
    LoggerStream(logger_, Level::INFO) << "no re-calibration found; using calibration state from QDX";
  }
}

void Qdx2SqlImpl::initStateReader() {
  io::calibration::CalibrationStateSelector& selector = *calibrationPrefs_.stateSelector;
  if (selector.analysisInfoRequired()) {
    std::int64_t frameCount = 0;
    {
      static const char* const kFrameCountQuery = "SELECT MAX(Id) FROM Spectra";
      CppSQLite3Query q = db_->execQuery(kFrameCountQuery);
      if (q.eof() || q.fieldIsNull(0)) {
        QARN_THROW(std::runtime_error(std::string("Query result unexpectedly NULL: ") + kFrameCountQuery));
      }
      frameCount = qdx2sql::requireInteger(q, 0, "MAX(Spectra.Id)", cacheFile_);
    }
    bool positive = false;
    bool negative = false;
    {
      CppSQLite3Query q = db_->execQuery("SELECT Polarity FROM AcquisitionKeys");
      if (q.eof()) QARN_THROW(std::runtime_error("Missing polarity information!"));
      for (; !q.eof(); q.nextRow()) {
        std::int64_t polarity = 0;
        qdx2sql::optionalInteger(q, 0, "AcquisitionKeys.Polarity", cacheFile_, polarity);
        (polarity == 1 ? negative : positive) = true;
      }
    }
    selector.setAnalysisInfo(frameCount < 0 ? 0 : static_cast<std::uint64_t>(frameCount), positive, negative, false);
  }
  stateReader_ = CalibrationReaderSqlite::getCalibrationReaderSqlite(analysisFile_.parent_path(), selector);
  if (stateReader_) return;
  const auto requested = selector.getRequestedCalibrationStateInformation();
  if (requested.mode == CalibrationStateMode::uuid) {
    QARN_THROW(Qdx2SqlCalibrationStateError("Requested uuid " + requested.uuid.value_or("MISSING") +
                                            " not found in calibration.sqlite"));
  }
  LoggerStream(logger_, Level::INFO) << "no state found in CalibrationReaderSqlite";
}

void Qdx2SqlImpl::initCalibratorFileReader() {
  const fs::path path = analysisFile_.parent_path() / "Calibrator.ami";
  // Anything under the name is opened, a dangling link or an entry that cannot be examined too:
  // the reader then refuses it, and the facade fails instead of silently reading the spectra's
  // own calibrations.
  boost::system::error_code ignored;
  if (fs::symlink_status(path, ignored).type() != fs::file_not_found) {
    auto reader = std::make_unique<CalibratorAmiReader>();
    if (!reader->open(path.string())) {
      tims::withFilePath(path.string(), [&] { QARN_THROW(std::runtime_error("Couldn't open AMI file " + path.string())); });
    }
    amiReader_ = std::move(reader);
    amiFile_ = path;
    return;
  }
  LoggerStream(logger_, Level::INFO) << "no state found in Calibrator.ami";
}

std::optional<std::string> Qdx2SqlImpl::getCalibrationStateId() const {
  if (!stateReader_) return std::nullopt;
  return stateReader_->getCalibrationStateId();
}

ICalibrationTransformatorPtr Qdx2SqlImpl::getRawTransformator(std::uint64_t transformatorId) {
  std::vector<std::uint8_t> blob;
  {
    if (!blobSelect_) blobSelect_.emplace(db_->compileStatement("SELECT Blob FROM Transformators WHERE ID = ?"));
    CppSQLite3Statement& select = *blobSelect_;
    // Reset after every use, also after a failed one: a query made from a statement leaves it
    // stepped, holding a read lock on the cache.
    const ResetOnExit resetAfterUse(select);
    // Ids beyond the signed range match no row.
    select.bind(1, transformatorId > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())
                       ? -1LL
                       : static_cast<long long>(transformatorId));
    CppSQLite3Query q = select.execQuery();
    if (q.eof()) QARN_THROW(std::invalid_argument("Couldn't get transformator blob."));
    int length = 0;
    const unsigned char* data = q.getBlobField(0, length);
    if (data && length > 0) blob.assign(data, data + length);
  }
  return blobReader_.read(blob);
}

std::string Qdx2SqlImpl::extraFile() const {
  return fs::path(analysisFile_).replace_extension(".qdx_xtr").string();
}

void Qdx2SqlImpl::throwStoredCalibrationError(std::int64_t spectrumId, const std::string& problem) const {
  // The spectrum's own calibration is stored with its quick-info record in the extra file (the
  // cache keeps a copy of the bytes): damaged input data, not a fault of the cache.
  const std::string file = extraFile();
  tims::withFilePath(file, [&] {
    QARN_THROW(Qdx2SqlStoredCalibrationError("The stored calibration of spectrum " + std::to_string(spectrumId) +
                                                 " in '" + file + "' (read from its copy in the SQLite cache '" +
                                                 cacheFile_.string() + "') " + problem + ".",
                                             file, spectrumId));
  });
  std::abort();  // not reached: withFilePath rethrows
}

void Qdx2SqlImpl::checkUsable(const ICalibrationTransformatorPtr& trafo, std::int64_t spectrumId,
                              TrafoSource source) const {
  // A calibration that maps every index to one m/z, or its first indices far beyond any acquired
  // range (a time-of-flight c1 or time delay of 1e300, say), is refused instead of giving spectra
  // without an m/z axis or with every m/z beyond the acquired range. Each transformation is
  // checked when it is made for its spectrum (a shared one once).
  const std::string problem = qdx2sql::mzAxisProblem(trafo.get());
  if (problem.empty()) return;
  if (source == TrafoSource::CalibratorFile) {
    tims::withFilePath(amiFile_.string(), [&] {
      QARN_THROW(std::runtime_error("The calibrator file '" + amiFile_.string() + "' gives spectrum " +
                                    std::to_string(spectrumId) + " an m/z calibration that " + problem + "."));
    });
  }
  if (source == TrafoSource::State) {
    QARN_THROW(Qdx2SqlCalibrationStateError("The calibration state " + stateReader_->getCalibrationStateId() +
                                            " of '" + analysisFile_.string() + "' gives spectrum " +
                                            std::to_string(spectrumId) + " an m/z calibration that " + problem + "."));
  }
  throwStoredCalibrationError(spectrumId, problem);
}

ICalibrationTransformatorPtr Qdx2SqlImpl::getTransformatorForSpectrumWhere(const char* column, std::uint64_t value,
                                                                          bool temperatureCompensation, bool share) {
  // Only the fixed column names of this code are pasted; the value is bound. Texts are made only
  // for an error, so that a request allocates nothing beyond its query and transformation.
  auto condition = [&] { return std::string(column) + " = " + std::to_string(value); };
  std::int64_t spectrumId = 0;
  std::int64_t transformatorId = 0;
  std::int64_t polarity = 0;
  // The stored calibration of the spectrum comes with its row (Transformators.Id is the row id),
  // so that a request runs one statement; a NULL there (no row, or a row without a blob) is left
  // to getRawTransformator, which tells the two apart.
  bool blobNull = true;
  std::vector<std::uint8_t>& blob = blob_;
  blob.clear();
  {
    SpectrumSelect* slot = nullptr;
    for (SpectrumSelect& s : spectrumSelects_) {
      if (s.column && std::strcmp(s.column, column) == 0) {
        slot = &s;
        break;
      }
      if (!s.column && !slot) slot = &s;
    }
    std::optional<CppSQLite3Statement> uncached;
    std::optional<CppSQLite3Statement>& statement = slot ? slot->statement : uncached;
    if (!statement) {
      statement.emplace(db_->compileStatement(
          std::string("SELECT s.Id, ak.Polarity, TransformatorId, LineMzId, ProfileMzId, LineIndexId, "
                      "(SELECT Blob FROM Transformators WHERE ID = s.TransformatorId) FROM Spectra s "
                      "JOIN AcquisitionKeys ak ON ak.Id=s.AcquisitionKey WHERE ") +
          column + " = ?"));
      if (slot) slot->column = column;
    }
    CppSQLite3Statement& select = *statement;
    // Reset after every use, also after a failed one: a query made from a statement leaves it
    // stepped, holding a read lock on the cache.
    const ResetOnExit resetAfterUse(select);
    select.bind(1, value > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())
                       ? -1LL
                       : static_cast<long long>(value));
    CppSQLite3Query q = select.execQuery();
    if (q.eof()) QARN_THROW(std::runtime_error("getTransformatorForSpectrum( " + condition() + " ) failed"));
    auto integerAt = [&](int field, const char* name, bool nullable, std::int64_t& out) {
      const int type = q.fieldDataType(field);
      if (type == SQLITE_INTEGER) {
        out = q.getInt64Field(field);
      } else if (type != SQLITE_NULL || !nullable) {
        qdx2sql::throwCacheError(cacheFile_, std::string("holds no integer in ") + name + " of the spectrum with " +
                                                 condition() + ".");
      }
    };
    integerAt(0, "Spectra.Id", false, spectrumId);
    integerAt(1, "AcquisitionKeys.Polarity", true, polarity);
    integerAt(2, "Spectra.TransformatorId", false, transformatorId);
    blobNull = q.fieldIsNull(6);
    int length = 0;
    const unsigned char* data = q.getBlobField(6, length);
    if (data && length > 0) blob.assign(data, data + length);
  }
  const bool negative = polarity == 1;
  auto own = [&] { return ownTransformator(spectrumId, transformatorId, blobNull, blob); };
  if (amiReader_) {
    // The calibrator file counts spectra from 0.
    if (spectrumId < 1) {
      qdx2sql::throwCacheError(cacheFile_, "holds the spectrum id " + std::to_string(spectrumId) +
                                               ", which has no position in the calibrator file '" + amiFile_.string() +
                                               "'.");
    }
    ICalibrationTransformatorPtr trafo = own();
    // False: nothing in the file fits and the spectrum keeps its own calibration.
    const bool fromFile = tims::withFilePath(amiFile_.string(), [&] {
      return amiReader_->getCalibrator(static_cast<std::size_t>(spectrumId - 1),
                                       negative ? CalibratorAmiReader::eNegative : CalibratorAmiReader::ePositive, trafo);
    });
    checkUsable(trafo, spectrumId, fromFile ? TrafoSource::CalibratorFile : TrafoSource::Own);
    return trafo;
  }
  if (!stateReader_) return usableOwnTransformator(spectrumId, transformatorId, blobNull, blob.data(), blob.size(), share);
  ICalibrationTransformatorPtr trafo;
  if (!temperatureCompensation && stateReader_->hasFrameMzTrafos()) {
    trafo = ICalibrationTransformatorPtr(stateReader_->getMzTrafo(spectrumId).release());
  } else {
    const ICalibrationTransformatorPtr stored = own();
    double t1 = 0.0;
    double t2 = 0.0;
    if (stored) {
      if (const auto info = qarn::calibration::getTemperatureCompensationInfo(*stored)) {
        if (!info->temperatures.empty()) t1 = info->temperatures[0];
        if (info->temperatures.size() > 1) t2 = info->temperatures[1];
      }
    }
    trafo = ICalibrationTransformatorPtr(
        stateReader_->getMzTrafo(spectrumId, negative, t1, t2, temperatureCompensation).release());
  }
  checkUsable(trafo, spectrumId, TrafoSource::State);
  return trafo;
}

ICalibrationTransformatorPtr Qdx2SqlImpl::ownTransformator(std::int64_t spectrumId, std::int64_t transformatorId,
                                                           bool blobNull, const std::vector<std::uint8_t>& blob) {
  if (transformatorId < 0) {
    qdx2sql::throwCacheError(cacheFile_, "holds the negative TransformatorId " + std::to_string(transformatorId) +
                                             " for spectrum " + std::to_string(spectrumId) + ".");
  }
  try {
    if (blobNull) return getRawTransformator(static_cast<std::uint64_t>(transformatorId));
    return blobReader_.read(blob);
  } catch (const Qdx2SqlCacheError&) {
    throw;
  } catch (const CppSQLite3Exception& e) {
    // The cache cannot be queried for the stored bytes: a fault of the cache, not of the data.
    qdx2sql::throwCacheError(cacheFile_, "cannot give the stored calibration of spectrum " + std::to_string(spectrumId) +
                                             ": " + e.what());
  } catch (const std::runtime_error& e) {
    // A damaged stored calibration (a constant that is no finite number, a time base of 0, say):
    // named with the spectrum and the file that holds it.
    throwStoredCalibrationError(spectrumId, std::string("cannot be read: ") + e.what());
  }
}

ICalibrationTransformatorPtr Qdx2SqlImpl::usableOwnTransformator(std::int64_t spectrumId, std::int64_t transformatorId,
                                                                 bool blobNull, const unsigned char* blob,
                                                                 std::size_t length, bool share) {
  // The own calibration is a function of the blob's bytes alone: a blob equal to the one of the
  // transformation handed out last for sharing gives that transformation again (it passed
  // checkUsable then). Shared ones are only handed out read-only.
  if (share && !blobNull && sharedOwn_ && length == sharedOwnBlob_.size() &&
      (length == 0 || std::memcmp(blob, sharedOwnBlob_.data(), length) == 0)) {
    return sharedOwn_;
  }
  if (blob != blob_.data()) blob_.assign(blob, blob + length);
  ICalibrationTransformatorPtr trafo = ownTransformator(spectrumId, transformatorId, blobNull, blob_);
  checkUsable(trafo, spectrumId, TrafoSource::Own);
  if (share && !blobNull) {
    sharedOwnBlob_ = blob_;
    sharedOwn_ = trafo;
  }
  return trafo;
}

ICalibrationTransformatorPtr Qdx2SqlImpl::getSharedTransformatorFromRow(const StoredCalibrationRow& row,
                                                                        bool temperatureCompensation) {
  // The row settles the request as the facade's own query would only for the spectrum's own
  // calibration with integer ids and polarity (Spectra.Id is the table's integer key); anything
  // else takes the query, which tells its errors apart.
  const bool integerPolarity = row.polarityType == SQLITE_INTEGER || row.polarityType == SQLITE_NULL;
  if (amiReader_ || stateReader_ || row.spectrumId < 0 || row.transformatorIdType != SQLITE_INTEGER ||
      !integerPolarity) {
    return getTransformatorForSpectrumWhere("s.Id", static_cast<std::uint64_t>(row.spectrumId), temperatureCompensation,
                                            true);
  }
  const bool bytes = !row.blobNull && row.blob != nullptr && row.blobLength > 0;
  return usableOwnTransformator(row.spectrumId, row.transformatorId, row.blobNull, bytes ? row.blob : nullptr,
                                bytes ? row.blobLength : 0, true);
}

}  // namespace qarn::io
