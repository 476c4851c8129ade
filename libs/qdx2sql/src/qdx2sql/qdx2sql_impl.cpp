/*
 * Opens an older-format QDX acquisition and serves its profile and line arrays as numbers, using a
 * SQLite cache for metadata. An array id packs a block's position in the main file with the kind
 * of array. Requests check the id, load the block it points to unless that block is still held,
 * then copy, convert or compute the values. The m/z arrays are computed from a spectrum's
 * transformation. The held blocks, the reader's position and the scratch buffers are shared
 * mutable state, so calls on one object must not overlap; a clone gets its own and shares just the
 * cache connection.
 */
#include "qdx2sql/qdx2sql_impl.hpp"

#include "qdx2sql/cache_checks.hpp"
#include "qdx2sql/cache_placement.hpp"
#include "qdx2sql/qdx_path.hpp"
#include "qdx2sql/temporary_caches.hpp"
#include "qdx2sql/widened_floats.hpp"

#include <qdx2sql/array_id.hpp>
#include <qdx2sql/compressor_factory.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <calibrator-ami-reader/calibrator_ami_reader.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/operations.hpp>
#include <boost/uuid/string_generator.hpp>

#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>

namespace qarn::io {

namespace {

namespace fs = boost::filesystem;
using logging::Level;
using logging::LoggerStream;
using qdx2sql_detail::NativeType;

// Runs inside shared_ptr deleters, where an escaping exception would end the program; a failed
// close is therefore only logged.
void closeSQLiteAndCatchErrors(CppSQLite3DB* db, logging::Logger& logger) noexcept {
  try {
    db->close();
  } catch (const CppSQLite3Exception& e) {
    LoggerStream(logger, Level::ERROR) << "Caught CppSQLite3Exception while closing SQLite: " << e.what();
  } catch (...) {
    LoggerStream(logger, Level::ERROR) << "Caught unspecified exception while closing SQLite.";
  }
  // Outside the try block, so the object is freed even when close() threw.
  delete db;
}

/// Owner of a cache kept beside the data: closes the connection.
struct CacheCloser {
  void operator()(CppSQLite3DB* db) const noexcept {
    // Fetched by name instead of taken from a Qdx2SqlImpl: clones and users of db() share the
    // connection, so it can outlive the object that opened it.
    logging::Logger logger = logging::Logger::getLogger("qarn.io.qdx2sql");
    closeSQLiteAndCatchErrors(db, logger);
  }
};

/// Owner of a connection to a temporary cache: closes the connection, then gives up its share of
/// the cache file, which is deleted with the last share (other openings of the acquisition may
/// share the cache).
struct CacheDeleter {
  std::shared_ptr<qdx2sql::TemporaryCacheFile> file;
  // Not const, because it resets its own member.
  void operator()(CppSQLite3DB* db) noexcept {
    logging::Logger logger = logging::Logger::getLogger("qarn.io.qdx2sql");
    closeSQLiteAndCatchErrors(db, logger);
    // Comes after the close, so this owner no longer has the file open when giving up the last
    // share deletes it.
    file.reset();
  }
};

// Keeps the position and swaps the type for kLinePositions, so that the ids of all fields of one
// line block map to a single id, the one the cache stores as LineIndexId.
std::uint64_t lineIndexIdOf(std::uint64_t arrayId) {
  return ArrayId(ArrayId::fromValue(arrayId).position(), ArrayId::kLinePositions).value();
}

// These two kinds are computed from a transformation instead of being read from the block.
bool isMzType(std::uint8_t type) { return type == ArrayId::kLineMz || type == ArrayId::kProfileMz; }

// Whatever is neither float nor double counts as UInt32, which fits the three instantiations at
// the end; a further element type would need its own branch here and in typeName.
template <class T>
constexpr NativeType nativeTypeOf() {
  if constexpr (std::is_same_v<T, float>) return NativeType::Float32;
  if constexpr (std::is_same_v<T, double>) return NativeType::Float64;
  return NativeType::UInt32;
}

template <class T>
const char* typeName() {
  if constexpr (std::is_same_v<T, float>) return "float";
  if constexpr (std::is_same_v<T, double>) return "double";
  return "uint32_t";
}

}  // namespace

// The order matters: the main file is resolved first because the cache is found from it, and the
// calibration source comes last because it needs the open connection. SQLite exceptions leave as
// Qdx2SqlCacheError, so callers need not know the wrapper's type.
Qdx2SqlImpl::Qdx2SqlImpl(logging::Logger logger, const fs::path& path, Qdx2Sql::CalibrationPrefs calibration,
                         const Qdx2Sql::VariablesPrefs& variables, const qdx2sql::CacheFileCreation& creation)
    : logger_(std::move(logger)), idLogger_(logging::Logger::getLogger("qarn.io.qdx2sql.id")),
      calibrationPrefs_(std::move(calibration)) {
  LoggerStream(logger_, Level::TRACE) << "Trying to open QDX file: " << qdx2sql::quotedPath(path);
  analysisFile_ = qdx2sql::canonicalMainFile(checkAndGetQdxPath(path));
  reader_ = std::make_unique<QDXBlockedReader>(analysisFile_);
  try {
    qdx2sql::PlacedCache placed = qdx2sql::getValidSQLiteCache(analysisFile_, variables, creation);
    // Set before the first query, because the error paths below name this file.
    cacheFile_ = placed.file;
    // The owner takes the connection at once; should that fail, its deleter still runs.
    if (placed.temporary) {
      // A temporary cache that arrives without a shared owner gets one here, so CacheDeleter has a
      // share to give up in either case.
      if (!placed.temporaryFile) placed.temporaryFile = std::make_shared<qdx2sql::TemporaryCacheFile>(placed.file);
      db_ = std::shared_ptr<CppSQLite3DB>(placed.db.release(), CacheDeleter{placed.temporaryFile});
    } else {
      db_ = std::shared_ptr<CppSQLite3DB>(placed.db.release(), CacheCloser{});
    }
    LoggerStream(logger_, Level::TRACE) << "Using SQLite cache: " << qdx2sql::quotedPath(cacheFile_);
    {
      // The inner scope ends the query before the calibration source starts using the same
      // connection.
      CppSQLite3Query q = db_->execQuery("SELECT Compressor FROM Info");
      if (q.eof() || q.fieldIsNull(0)) {
        tims::withFilePath(cacheFile_.string(),
                           [] { QARN_THROW(Qdx2SqlCacheError("Compressor ID not in SQLite cache.")); });
      }
      // SQLite lets a column hold a value of another type than declared, so the type is checked
      // before the value is taken as text.
      if (q.fieldDataType(0) != SQLITE_TEXT) qdx2sql::throwCacheError(cacheFile_, "holds no text as Info.Compressor.");
      compressorId_ = q.getStringField(0);
    }
    // An empty id is accepted and creates no codec; loadProfile then passes the unset compressor_
    // on to the block. A malformed id fails in the parser, with the cache file attached to the
    // error.
    if (!compressorId_.empty()) {
      tims::withFilePath(cacheFile_.string(), [&] {
        compressor_ = compression::createCompressor(boost::uuids::string_generator()(compressorId_));
      });
    }
    initCalibrationReader();
  } catch (const CppSQLite3Exception& e) {
    tims::withFilePath(cacheFile_.string(),
                       [&] { QARN_THROW(Qdx2SqlCacheError(std::string("CppSQLite3Exception: ") + e.what())); });
  }
}

// The held blocks are not copied: profileOffset_ and lineId_ start at 0, so the clone reads its
// first block itself through its own reader.
Qdx2SqlImpl::Qdx2SqlImpl(CloneTag, const Qdx2SqlImpl& source)
    : logger_(source.logger_), idLogger_(source.idLogger_), analysisFile_(source.analysisFile_),
      reader_(std::make_unique<QDXBlockedReader>(source.analysisFile_)), db_(source.db_),
      cacheFile_(source.cacheFile_), compressorId_(source.compressorId_), calibrationPrefs_(source.calibrationPrefs_) {
  if (!compressorId_.empty()) compressor_ = compression::createCompressor(boost::uuids::string_generator()(compressorId_));
  // Pins the clone to the state the source really found. Running the original selector again could
  // choose another one, and the two objects would then give different m/z values.
  if (calibrationPrefs_.stateSelector && source.stateReader_) {
    calibrationPrefs_.stateSelector = io::calibration::CalibrationStateSelector::useByUUID(
        source.stateReader_->getCalibrationStateId());
  }
  try {
    initCalibrationReader();
  } catch (const CppSQLite3Exception& e) {
    tims::withFilePath(cacheFile_.string(),
                       [&] { QARN_THROW(Qdx2SqlCacheError(std::string("CppSQLite3Exception: ") + e.what())); });
  }
}

// Defined here and not in the header, where CalibratorAmiReader is only declared: unique_ptr needs
// the complete type to destroy it.
Qdx2SqlImpl::~Qdx2SqlImpl() = default;

// Both checks run before any seek. Example: type 16 at position 0x2000 is 0x1000000000002000; cut
// to 32 bits it becomes 0x2000, whose type is 0, and is refused. Refusing type 0 also keeps id 0
// free to mean "no line header held".
void Qdx2SqlImpl::checkId(std::uint64_t arrayId, const char* label) {
  const ArrayId id = ArrayId::fromValue(arrayId);
  if (id.type() == 0) {
    tims::withFilePath(cacheFile_.string(), [&] {
      QARN_THROW(Qdx2SqlCacheError("Requested array with non-existing Id " + asDecAndHex(arrayId) +
                                   " - upper 8 bits of the 64-bit Id shouldn't be zero; could be a type-conversion "
                                   "error in user's code (accidental truncation to 32 bits)."));
    });
  }
  // Equality fails too, as no byte lies at that position: in a file of 1000 bytes, 999 passes and
  // 1000 does not.
  if (id.position() >= reader_->fileSize()) {
    qdx2sql::throwCacheError(cacheFile_, "points with the array id " + asDecAndHex(arrayId) +
                                             " beyond the end of the main file '" + analysisFile_.string() + "' (" +
                                             std::to_string(reader_->fileSize()) + " bytes).");
  }
  // The level is asked first so that the id is not formatted for each array when tracing is off.
  if (idLogger_.isEnabled(Level::TRACE)) LoggerStream(idLogger_, Level::TRACE) << label << ": " << asDecAndHex(arrayId);
}

void Qdx2SqlImpl::loadProfile(std::uint64_t offset) {
  if (offset == profileOffset_) return;
  // Forgets the held block before overwriting it. If the read throws, profile_ may be half filled,
  // and the next request must read again instead of taking it as valid.
  profileOffset_ = 0;
  reader_->guarded([&] {
    reader_->SeekFromBeg(offset);
    profile_.Read(*reader_, compressor_);
  });
  profileOffset_ = offset;
}

// Counts values by dividing the decoded size by the width of the value type: 4000 bytes are 1000
// values of type 5, 6 or 9, but 500 of type 7 or 10. Needs a block loaded by loadProfile. Types 5
// and 7 have a length here although getNativeStorageFormat rejects them.
std::uint64_t Qdx2SqlImpl::profileEntries() const {
  switch (profile_.valueType()) {
    case 5:
    case 6:
    case 9:
      return profile_.decodedBytes / 4;
    case 7:
    case 10:
      return profile_.decodedBytes / 8;
    default:
      QARN_THROW(Qdx2SqlFileFormatError("FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, ScanSpectrumBlock::GetNumberOfEntries"));
  }
}

// The key is the whole id, type included, so another field of the same block parses the header
// again, normally from the buffered window. On true the reader stands at the field's first value,
// and callers must read before anything else moves it.
bool Qdx2SqlImpl::readLineHeader(std::uint64_t arrayId) {
  if (arrayId != lineId_) {
    // Cleared first, so a header that fails to parse is not taken as held by the next call.
    lineId_ = 0;
    const ArrayId id = ArrayId::fromValue(arrayId);
    try {
      linePresent_ = reader_->guarded([&] {
        reader_->SeekFromBeg(id.position());
        const bool present = line_.ReadHeaderAndSeekToFieldData(*reader_, id.type());
        // The fields of a block are read one by one in the caller's order: the window is made to
        // start at the block (unless it holds the block already), so that a later field read
        // first does not leave the earlier ones outside it.
        reader_->holdInBuffer(id.position(), line_.header.size);
        return present;
      });
    } catch (const Qdx2SqlFileFormatError& e) {
      throwLineBlockError(arrayId, e);
    }
    // Stored for an absent field as well: linePresent_ remembers the absence and a repeated
    // request needs no read.
    lineId_ = arrayId;
  } else if (linePresent_) {
    // Reading the values moved the reader on, so a held header still needs the seek back to the
    // start of the data.
    reader_->guarded([&] { reader_->SeekFromBeg(line_.fieldPosition()); });
  }
  return linePresent_;
}

void Qdx2SqlImpl::throwLineBlockError(std::uint64_t arrayId, const Qdx2SqlFileFormatError& cause) {
  // A damaged block is told with the spectrum whose line block it is, looked up in the cache only
  // now; a spectrum the cache does not name leaves the error as it is.
  std::int64_t spectrum = 0;
  // The lookup only improves the message. If it fails, its own error is dropped, so that it does
  // not hide the damaged block.
  try {
    CppSQLite3Statement select = db_->compileStatement("SELECT Id FROM Spectra WHERE LineIndexId = ?");
    select.bind(1, static_cast<long long>(lineIndexIdOf(arrayId)));
    CppSQLite3Query q = select.execQuery();
    if (!q.eof() && q.fieldDataType(0) == SQLITE_INTEGER) spectrum = q.getInt64Field(0);
  } catch (const CppSQLite3Exception&) {
    spectrum = 0;
  }
  // The inner handler has ended by now, so the bare throw raises the block's original error again,
  // with its type kept.
  if (spectrum == 0) throw;
  const std::string file = analysisFile_.string();
  tims::withFilePath(file, [&] {
    QARN_THROW(Qdx2SqlSpectrumFormatError("Line spectrum " + std::to_string(spectrum) + " of '" + file +
                                              "' cannot be read: " + cause.what(),
                                          file, spectrum));
  });
  std::abort();  // not reached: withFilePath rethrows
}

std::uint64_t Qdx2SqlImpl::getArrayLength(std::uint64_t arrayId) {
  checkId(arrayId, "getArrayLength");
  const ArrayId id = ArrayId::fromValue(arrayId);
  switch (id.type()) {
    case ArrayId::kProfileIntensities:
    case ArrayId::kProfileMz:
      loadProfile(id.position());
      return profileEntries();
    default:
      if (id.type() >= ArrayId::kLinePositions && id.type() <= ArrayId::kLineMz) {
        // Line m/z values are not a field of the block. There is one for each position, so the
        // positions' header gives the count.
        const std::uint64_t headerId = id.type() == ArrayId::kLineMz ? lineIndexIdOf(arrayId) : arrayId;
        return readLineHeader(headerId) ? line_.fieldCount() : 0;
      }
      QARN_THROW(std::runtime_error("Shouldn't happen."));
  }
}

// Gives the element type that readNativeArrayData accepts for this id. The block or header it
// loads stays held, so a read of the same id that follows does not load it again.
NativeType Qdx2SqlImpl::getNativeStorageFormat(std::uint64_t arrayId) {
  checkId(arrayId, "getNativeStorageFormat");
  const ArrayId id = ArrayId::fromValue(arrayId);
  switch (id.type()) {
    case ArrayId::kProfileIntensities:
      loadProfile(id.position());
      switch (profile_.valueType()) {
        case 9:
          return NativeType::Float32;
        case 10:
          return NativeType::Float64;
        case 6:
          return NativeType::UInt32;
        default:
          QARN_THROW(Qdx2SqlFileFormatError("ScanSpectrumBlock unsupported format " +
                                            std::to_string(static_cast<int>(profile_.valueType()))));
      }
    case ArrayId::kProfileMz:
      // The answer does not depend on the block, yet loading it here makes an unreadable block
      // fail already at this call.
      loadProfile(id.position());
      return NativeType::Float64;
    case ArrayId::kLineMz:
      // Computed as double whatever the width of the stored positions; without positions there is
      // nothing to compute from.
      return readLineHeader(lineIndexIdOf(arrayId)) ? NativeType::Float64 : NativeType::NotAvailable;
    default:
      if (id.type() >= ArrayId::kLinePositions && id.type() < ArrayId::kLineMz) {
        if (!readLineHeader(arrayId)) return NativeType::NotAvailable;
        return line_.fieldFormat() == QARN::io::QDX::LineSpectrumBlock::kDoubleValues ? NativeType::Float64
                                                                                     : NativeType::Float32;
      }
      QARN_THROW(std::runtime_error("Shouldn't happen."));
  }
}

template <class T>
void Qdx2SqlImpl::readLineField(std::uint64_t arrayId, std::vector<T>& out) {
  if (!readLineHeader(arrayId)) {
    out.clear();
    return;
  }
  const NativeType stored = line_.fieldFormat() == QARN::io::QDX::LineSpectrumBlock::kDoubleValues ? NativeType::Float64
                                                                                                  : NativeType::Float32;
  if (stored != nativeTypeOf<T>()) {
    // The values are read as they lie; another width would misread them.
    QARN_THROW(std::invalid_argument("readNativeArrayData(): array " + asDecAndHex(arrayId) + " is stored in format " +
                                     std::to_string(static_cast<unsigned>(stored)) + ", not as " + typeName<T>() + "."));
  }
  // Relies on readLineHeader having left the reader at the field's data; nothing in between moves
  // it.
  reader_->guarded([&] { reader_->readValues(out, line_.fieldCount()); });
}

template <class T>
void Qdx2SqlImpl::readNativeArrayData(std::uint64_t arrayId, std::vector<T>& out) {
  // One label per element type, built on the first call and reused.
  static const std::string label = std::string("readNativeArrayData<") + typeName<T>() + ">";
  checkId(arrayId, label.c_str());
  const ArrayId id = ArrayId::fromValue(arrayId);
  // Computed m/z values exist as double only. Callers wanting float go through readArrayData,
  // which computes doubles and narrows them.
  if (isMzType(id.type()) && !std::is_same_v<T, double>) {
    QARN_THROW(std::runtime_error("ProfileMZ and LineMZ have no on-disk representation."));
  }
  if (id.type() == ArrayId::kProfileIntensities) {
    loadProfile(id.position());
    profile_.GetScanDataSave(out);
  } else if (id.type() >= ArrayId::kLinePositions && id.type() < ArrayId::kLineMz) {
    readLineField(arrayId, out);
  } else if constexpr (std::is_same_v<T, double>) {
    // Kept in the double instantiation, since both compute methods take a vector of double and
    // would not compile for other types.
    if (id.type() == ArrayId::kLineMz) {
      computeLineMz(arrayId, out);
    } else if (id.type() == ArrayId::kProfileMz) {
      computeProfileMz(arrayId, out);
    } else {
      QARN_THROW(std::runtime_error("Shouldn't happen."));
    }
  } else {
    QARN_THROW(std::runtime_error("Shouldn't happen."));
  }
}

void Qdx2SqlImpl::computeLineMz(std::uint64_t arrayId, std::vector<double>& out) {
  // Positions stored as floats are widened by the nested call. That is why `out` may be
  // doubleScratch_ of an outer readArrayData<float>: the nested call asks for double and so uses
  // floatScratch_ at most. For absent positions it leaves `out` untouched, hence the clear.
  if (!readArrayData(lineIndexIdOf(arrayId), out)) out.clear();
  const auto trafo = getTransformatorForSpectrumWhere("LineMzId", arrayId, false);
  // Works in place: each position in `out` is replaced by its m/z.
  trafo->DIndexToMass(out);
}

// Profile points carry no stored positions; a point's index is its position. Only the block's
// count is used, not its intensities.
void Qdx2SqlImpl::computeProfileMz(std::uint64_t arrayId, std::vector<double>& out) {
  const auto trafo = getTransformatorForSpectrumWhere("ProfileMzId", arrayId, false);
  loadProfile(ArrayId::fromValue(arrayId).position());
  const std::uint64_t n = profileEntries();
  // IndexToMass is given its bounds as int, so a longer profile would not survive the cast below.
  if (n > static_cast<std::uint64_t>(INT_MAX)) {
    QARN_THROW(Qdx2SqlFileFormatError("Profile of array " + asDecAndHex(arrayId) + " too long for m/z values: " +
                                      std::to_string(n) + " points."));
  }
  // Must come before the subtraction: n is unsigned, and 0 - 1 would wrap to a huge index.
  if (n == 0) {
    out.clear();
    return;
  }
  // The last index is inclusive: 5 points ask for indices 0 to 4.
  trafo->IndexToMass(0, static_cast<int>(n - 1), out);
}

// Converts from whatever the block stores to T. Returns false only for an absent component, and
// then `out` keeps its former contents, so callers must test the result before using it.
template <class T>
bool Qdx2SqlImpl::readArrayData(std::uint64_t arrayId, std::vector<T>& out) {
  const NativeType format = getNativeStorageFormat(arrayId);
  auto convertFrom = [&out](const auto& source) {
    out.resize(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) out[i] = static_cast<T>(source[i]);
  };
  switch (format) {
    case NativeType::Float32:
      LoggerStream(logger_, Level::TRACE) << "Reading from native 32-bit floats.";
      LoggerStream(logger_, Level::TRACE) << "Read array " << (std::is_same_v<T, float> ? "non-converting" : "converting")
                                          << " to " << typeName<T>();
      if constexpr (std::is_same_v<T, float>) {
        readNativeArrayData(arrayId, out);
      } else {
        // Positions stored as floats, the common case of line spectra, are widened a register
        // at a time.
        readNativeArrayData(arrayId, floatScratch_);
        out.resize(floatScratch_.size());
        widenFloats(floatScratch_.data(), out.data(), floatScratch_.size());
      }
      return true;
    case NativeType::Float64:
      LoggerStream(logger_, Level::TRACE) << "Reading from native 64-bit doubles.";
      LoggerStream(logger_, Level::TRACE) << "Read array " << (std::is_same_v<T, double> ? "non-converting" : "converting")
                                          << " to " << typeName<T>();
      if constexpr (std::is_same_v<T, double>) {
        readNativeArrayData(arrayId, out);
      } else {
        readNativeArrayData(arrayId, doubleScratch_);
        // Narrowing to float rounds: m/z values lose the digits a float cannot hold.
        convertFrom(doubleScratch_);
      }
      return true;
    case NativeType::UInt32:
      LoggerStream(logger_, Level::TRACE) << "Reading from native 32-bit unsigned integers.";
      LoggerStream(logger_, Level::TRACE) << "Read array converting to " << typeName<T>();
      readNativeArrayData(arrayId, uint32Scratch_);
      // Exact for double. A float holds whole numbers exactly only up to 2^24, so a count of
      // 16777217 becomes 16777216.
      convertFrom(uint32Scratch_);
      return true;
    case NativeType::NotAvailable:
      LoggerStream(logger_, Level::TRACE) << "Requested component not available.";
      return false;
  }
  // Reached only by a value outside the enumerators handled above, each of which returns.
  QARN_THROW(std::invalid_argument("readArrayData(): unknown native format " +
                                   std::to_string(static_cast<unsigned>(format))));
}

// The template bodies are in this source file, so other sources can link only to the
// instantiations listed here. Unsigned integers are offered for native reads alone, not as a
// conversion target.
template void Qdx2SqlImpl::readNativeArrayData(std::uint64_t, std::vector<float>&);
template void Qdx2SqlImpl::readNativeArrayData(std::uint64_t, std::vector<double>&);
template void Qdx2SqlImpl::readNativeArrayData(std::uint64_t, std::vector<std::uint32_t>&);
template bool Qdx2SqlImpl::readArrayData(std::uint64_t, std::vector<float>&);
template bool Qdx2SqlImpl::readArrayData(std::uint64_t, std::vector<double>&);

}  // namespace qarn::io
