/*
 * Forwards the public interface to a Qdx2SqlImpl that the facade owns, which holds the cache
 * database and does the reading and calibration work. Little is decided here: which column a
 * spectrum is looked up by, whether a transformation may be shared, and which array types count as
 * m/z. The static cache function works without a facade and hands the opened database to its
 * caller.
 */
#include <qdx2sql/qdx2sql.hpp>

#include "qdx2sql/cache_placement.hpp"
#include "qdx2sql/qdx2sql_impl.hpp"
#include "qdx2sql/temporary_caches.hpp"

#include <qdx2sql/array_id.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <cstdio>

namespace qarn::io {

// impl_ is built from logger_, so the class has to declare logger_ before impl_: members are
// initialised in the order of declaration.
Qdx2Sql::Qdx2Sql(const boost::filesystem::path& path, CalibrationPrefs calibration, VariablesPrefs variables,
                 const qdx2sql::CacheFileCreation& creation)
    : logger_(logging::Logger::getLogger("qarn.io.qdx2sql")),
      impl_(std::make_unique<Qdx2SqlImpl>(logger_, path, std::move(calibration), variables, creation)) {}

Qdx2Sql::Qdx2Sql(std::unique_ptr<Qdx2SqlImpl> impl)
    : logger_(logging::Logger::getLogger("qarn.io.qdx2sql")), impl_(std::move(impl)) {}

// Defaulted here, where Qdx2SqlImpl is a complete type, because unique_ptr needs that to delete
// it.
Qdx2Sql::~Qdx2Sql() = default;
// A moved-from facade has a null impl_, which the forwarding methods dereference untested; it may
// only be destroyed or assigned to.
Qdx2Sql::Qdx2Sql(Qdx2Sql&&) noexcept = default;
Qdx2Sql& Qdx2Sql::operator=(Qdx2Sql&&) noexcept = default;

// The clone owns a separate Qdx2SqlImpl, made from this one by the constructor tagged for cloning.
Qdx2Sql Qdx2Sql::clone() const { return Qdx2Sql(std::make_unique<Qdx2SqlImpl>(Qdx2SqlImpl::CloneTag{}, *impl_)); }

std::shared_ptr<CppSQLite3DB> Qdx2Sql::getSQLiteDB() const { return impl_->db(); }
const boost::filesystem::path& Qdx2Sql::getSQLiteDBFileName() const { return impl_->cacheFile(); }
const boost::filesystem::path& Qdx2Sql::getAnalysisFileName() const { return impl_->analysisFile(); }

std::uint64_t Qdx2Sql::getArrayLength(std::uint64_t arrayId) { return impl_->getArrayLength(arrayId); }
qdx2sql_detail::NativeType Qdx2Sql::getNativeStorageFormat(std::uint64_t arrayId) {
  return impl_->getNativeStorageFormat(arrayId);
}
void Qdx2Sql::readNativeArrayData(std::uint64_t arrayId, std::vector<float>& out) {
  impl_->readNativeArrayData(arrayId, out);
}
void Qdx2Sql::readNativeArrayData(std::uint64_t arrayId, std::vector<double>& out) {
  impl_->readNativeArrayData(arrayId, out);
}
void Qdx2Sql::readNativeArrayData(std::uint64_t arrayId, std::vector<std::uint32_t>& out) {
  impl_->readNativeArrayData(arrayId, out);
}
bool Qdx2Sql::readArrayData(std::uint64_t arrayId, std::vector<double>& out) { return impl_->readArrayData(arrayId, out); }
bool Qdx2Sql::readArrayData(std::uint64_t arrayId, std::vector<float>& out) { return impl_->readArrayData(arrayId, out); }

qarn::calibration::ICalibrationTransformatorPtr Qdx2Sql::getRawTransformator(std::uint64_t transformatorId) {
  return impl_->getRawTransformator(transformatorId);
}
qarn::calibration::ICalibrationTransformatorPtr Qdx2Sql::getTransformatorForSpectrum(std::uint64_t spectrumId,
                                                                                    bool temperatureCompensation) {
  // The column name becomes part of the SQL text, so it must stay a fixed literal; the id is bound
  // as a parameter. An id without a row throws.
  return impl_->getTransformatorForSpectrumWhere("s.Id", spectrumId, temperatureCompensation);
}
qarn::calibration::ICalibrationTransformatorConstPtr Qdx2Sql::getSharedTransformatorForSpectrum(
    std::uint64_t spectrumId, bool temperatureCompensation) {
  // With sharing on, successive spectra whose stored calibrations are equal byte for byte get one
  // and the same object, hence the const result. Sharing has no effect while a calibrator file or
  // a calibration state is in use.
  return impl_->getTransformatorForSpectrumWhere("s.Id", spectrumId, temperatureCompensation, true);
}
qarn::calibration::ICalibrationTransformatorConstPtr Qdx2Sql::getSharedTransformatorForSpectrum(
    const StoredCalibrationRow& row, bool temperatureCompensation) {
  // Uses the columns the caller has already fetched and so saves the query, unless a calibrator
  // file or state applies or the row's types are unexpected; then the lookup by id runs after all.
  return impl_->getSharedTransformatorFromRow(row, temperatureCompensation);
}
bool Qdx2Sql::usingStateFromCalibrationFile() const { return impl_->usingStateFromCalibrationFile(); }
std::optional<std::string> Qdx2Sql::getCalibrationStateId() const { return impl_->getCalibrationStateId(); }

bool Qdx2Sql::isMzId(std::uint64_t arrayId) {
  // Only the type part of the id is examined, not whether such an array exists.
  const std::uint8_t type = ArrayId::fromValue(arrayId).type();
  return type == ArrayId::kLineMz || type == ArrayId::kProfileMz;
}

std::unique_ptr<CppSQLite3DB> Qdx2Sql::getValidSQLiteCache(const boost::filesystem::path& path,
                                                           boost::filesystem::path& cacheFile, bool* temporary,
                                                           const VariablesPrefs& prefs) {
  qdx2sql::PlacedCache placed = qdx2sql::getValidSQLiteCache(path, prefs);
  // The caller deletes a temporary cache after use.
  if (placed.temporaryFile) placed.temporaryFile->keep();
  // The outputs are set only after the cache was obtained, so an exception from that call leaves
  // them unchanged.
  cacheFile = placed.file;
  if (temporary) *temporary = placed.temporary;
  // A member of a local object is not moved implicitly on return, and a unique_ptr cannot be
  // copied.
  return std::move(placed.db);
}

void getCurrentScanSpectrumStats(const Qdx2Sql& facade, std::uint64_t& storedBytes, std::uint64_t& decodedBytes) {
  // Both sizes describe the profile block that the implementation holds at the moment of the call.
  storedBytes = facade.impl().profileBlock().storedBytes;
  decodedBytes = facade.impl().profileBlock().decodedBytes;
}

std::string asDecAndHex(std::uint64_t value) {
  char hex[32];
  // The cast matches %llx on platforms where std::uint64_t is unsigned long. The value 255 gives
  // "255 (0xff)".
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(value));
  return std::to_string(value) + " (0x" + hex + ")";
}

}  // namespace qarn::io
