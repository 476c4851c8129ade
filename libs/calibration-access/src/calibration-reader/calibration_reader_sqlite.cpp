#include <calibration-reader/calibration_reader_sqlite.hpp>

#include "calibration_reader_sqlite_impl.hpp"

#include <calibration-writer/damaged_calibration_database_error.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::io::calibration {

namespace {

CalibrationReaderSqliteImpl const& use(std::unique_ptr<CalibrationReaderSqliteImpl> const& impl) {
  if (!impl) QARN_THROW(std::logic_error("CalibrationReaderSqlite: use of a moved-from reader"));
  return *impl;
}

}  // namespace

std::unique_ptr<CalibrationReaderSqlite> CalibrationReaderSqlite::getCalibrationReaderSqlite(
    boost::filesystem::path const& directory, CalibrationStateSelector const& selector) {
  try {
    return std::make_unique<CalibrationReaderSqlite>(directory, selector);
  } catch (DamagedCalibrationDatabaseError const&) {
    // A malformed database is not a missing one: the run must not go on without it unnoticed.
    throw;
  } catch (std::exception const&) {
    // The constructor logged what failed; the caller falls back to the acquisition's own calibration.
    return nullptr;
  }
}

CalibrationReaderSqlite::CalibrationReaderSqlite(boost::filesystem::path const& directory,
                                                 CalibrationStateSelector const& selector)
    : impl_(std::make_unique<CalibrationReaderSqliteImpl>(directory, selector)) {}

CalibrationReaderSqlite::~CalibrationReaderSqlite() = default;
CalibrationReaderSqlite::CalibrationReaderSqlite(CalibrationReaderSqlite&&) noexcept = default;
CalibrationReaderSqlite& CalibrationReaderSqlite::operator=(CalibrationReaderSqlite&&) noexcept = default;

std::shared_ptr<CppSQLite3DB> CalibrationReaderSqlite::getSQLiteDb() const { return use(impl_).getSQLiteDb(); }

bool CalibrationReaderSqlite::hasFrameMzTrafos() const { return use(impl_).hasFrameMzTrafos(); }

std::string CalibrationReaderSqlite::getCalibrationStateId() const { return use(impl_).getCalibrationStateId(); }

std::unique_ptr<qarn::calibration::ICalibrationTransformator> CalibrationReaderSqlite::getMzTrafo(
    std::int64_t frame, bool negative, double t1, double t2, bool attachTemperatures) const {
  return use(impl_).getMzTrafo(frame, negative, t1, t2, attachTemperatures);
}

std::unique_ptr<qarn::calibration::ICalibrationTransformator> CalibrationReaderSqlite::getMzTrafo(std::int64_t frame) const {
  return use(impl_).getMzTrafo(frame);
}

qarn::calibration::ICalibrationTransformatorConstPtr CalibrationReaderSqlite::getReferenceMzTrafo(bool negative) const {
  return use(impl_).getReferenceMzTrafo(negative);
}

std::unique_ptr<qarn::calibration::tims::ITransformator> CalibrationReaderSqlite::getMobTrafo(std::int64_t frame) const {
  return use(impl_).getMobTrafo(frame);
}

std::optional<std::string> CalibrationReaderSqlite::getCalibrationInfoString(bool negative, std::string const& keyName) const {
  return use(impl_).getCalibrationInfoString(negative, keyName);
}

std::optional<std::vector<unsigned char>> CalibrationReaderSqlite::getCalibrationInfoBlob(bool negative,
                                                                                         std::string const& keyName) const {
  return use(impl_).getCalibrationInfoBlob(negative, keyName);
}

std::vector<LockMassCalibrationDiagnostic> CalibrationReaderSqlite::getLockMassCalibrationDiagnostics() const {
  return use(impl_).getLockMassCalibrationDiagnostics();
}

}  // namespace qarn::io::calibration
