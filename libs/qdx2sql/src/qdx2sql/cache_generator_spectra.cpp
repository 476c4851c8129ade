// The spectra of the cache: the index file's conditions with their array ids, the extra file's
// quick-info records with retention time, key, parent, m/z range, calibration and steps, then the
// used reference calibrations and the acquisition keys.

#include "qdx2sql/cache_generator.hpp"

#include <qdx2sql/cache_build_stop.hpp>

#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdx_file_walks.hpp"
#include "qdx2sql/qdxlib/quick_info_entry_block.hpp"
#include "qdx2sql/sqlite_blob.hpp"
#include "qdx2sql/trafo_blob.hpp"

#include <qdx2sql/array_id.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/diag/throw.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3_db.hpp>

#include <boost/math/special_functions/round.hpp>

namespace qarn::io::qdx2sql {

using logging::Level;
using logging::LoggerStream;
namespace QDX = QARN::io::QDX;
namespace ResourceType = QARN::io::QDX::ResourceType;

namespace {


/// Parameter positions of the Spectra insert.
enum SpectrumInsertColumn : int {
  // SQLite numbers parameters from 1, and these positions must follow the column list of the
  // INSERT in readIndexFile. The eight array ids stay contiguous, from 3 to 10, because a loop
  // there clears them as one range.
  kId = 1,
  kSegment,
  kLineIndexId,
  kLineIntensityId,
  kLineIndexWidthId,
  kLinePeakAreaId,
  kLineSnrId,
  kLineMzId,
  kProfileIntensityId,
  kProfileMzId,
};

/// Parameter positions of the Spectra update.
enum SpectrumUpdateColumn : int {
  // The order is that of the question marks in the UPDATE, so the row selector of the WHERE clause
  // comes last. kMzLower to kMaxIntensity (4 to 7) must stay adjacent: readExtraFile sets that
  // range to null in one loop.
  kRt = 1,
  kAcquisitionKey,
  kParent,
  kMzLower,
  kMzUpper,
  kSumIntensity,
  kMaxIntensity,
  kTransformatorId,
  kWhereId,
};

// An array id is made of the block's file offset and the kind of array within it, so several
// arrays of one block get different ids. The cast is there because SQLite stores integers as
// signed 64-bit values.
void bindArrayId(CppSQLite3Statement& s, int index, std::uint64_t offset, std::uint8_t type) {
  s.bind(index, static_cast<long long>(ArrayId(offset, type).value()));
}

}  // namespace

// Must run before readExtraFile and writeReferenceTransformators, which use the rows, the
// statements and the set of empty spectra left here. A spectrum's row is written late: its
// condition entry opens it, the data entries after it add array ids, and the next condition or the
// end of the file inserts it.
void CacheGenerator::readIndexFile(const boost::filesystem::path& indexFile, QDXBlockedReader& main) {
  QDXBlockedReader index(indexFile);
  // Stays alive after this method, because the later pass over the main file confirms its segment
  // and spectrum conditions against these entries.
  indexChecks_.emplace(index.path(), main.path());
  LoggerStream(logger_, Level::TRACE) << "IDX file opened successfully.";
  spectrumInsert_ = db_.compileStatement(
      "INSERT INTO Spectra (Id, Segment, LineIndexId, LineIntensityId, LineIndexWidthId, LinePeakAreaId, LineSnrId, "
      "LineMzId, ProfileIntensityId, ProfileMzId) VALUES (?,?,?,?,?,?,?,?,?,?)");
  // Only prepared here. The rows it changes are those inserted below, found by Id once the extra
  // file delivers their records.
  spectrumUpdate_ = db_.compileStatement(
      "UPDATE Spectra SET Rt = ?, AcquisitionKey = ?, Parent = ?, MzAcqRangeLower = ?, MzAcqRangeUpper = ?, "
      "SumIntensity = ?, MaxIntensity = ?, TransformatorId = ? WHERE Id = ?");
  transformatorInsert_ = db_.compileStatement("INSERT INTO Transformators (Blob) VALUES (?)");
  stepInsert_ = db_.compileStatement(
      "INSERT INTO Steps (TargetSpectrum,Number,IsolationType,ReactionType,MsLevel,Mass) VALUES (?,?,?,?,?,?)");

  // Local counters for the index file; the members segmentSeen_ and segmentNumber_ belong to the
  // pass over the main file in readVariableTables.
  bool segmentSeen = false;
  std::uint32_t segment = 0;
  bool pending = false;
  bool pendingHasData = false;
  std::uint32_t pendingCondition = 0;
  std::uint64_t lineSpectra = 0;
  std::uint64_t profileSpectra = 0;
  // Writes the row that is waiting, if there is one, so a call before the first condition does
  // nothing. emptySpectra_ receives the zero-based condition number, not the one-based Id of the
  // row.
  const auto flush = [&] {
    if (!pending) return;
    spectrumInsert_.execDML();
    if (!pendingHasData) emptySpectra_.insert(pendingCondition);
    spectrumInsert_.reset();
    pending = false;
  };

  walkIndexFile(index, [&](const QdxIndexEntry& entry) {
    CacheBuildStop::throwIfStopped();
    switch (entry.entryType) {
      case ResourceType::kSpectrumCondition:
        LoggerStream(logger_, Level::TRACE) << "IDX: RESTYPE_SPECTRUM_CONDITION #" << entry.entryIndexNo;
        // The check comes before the flush and the binds, so an entry it rejects with an error
        // leaves nothing of itself in the statement. It gets no segment number when no segment
        // condition came before.
        indexChecks_->spectrumCondition(entry, segmentSeen ? std::optional<std::uint32_t>(segment) : std::nullopt, main);
        // The previous spectrum has to be inserted before the binds below, which reuse the same
        // statement and would overwrite its values.
        flush();
        // Entry numbers start at zero and Ids at one, so entry 0 becomes spectrum 1. Widening
        // before the addition keeps the largest 32-bit number from wrapping to 0.
        spectrumInsert_.bind(kId, static_cast<long long>(entry.entryIndexNo) + 1);
        if (segmentSeen) {
          spectrumInsert_.bind(kSegment, static_cast<long long>(segment));
        } else {
          spectrumInsert_.bindNull(kSegment);
        }
        // A reset keeps the bound values in SQLite, so without this a spectrum with only profile
        // data would inherit the line array ids of the one before it.
        for (int i = kLineIndexId; i <= kProfileMzId; ++i) spectrumInsert_.bindNull(i);
        pending = true;
        pendingHasData = false;
        pendingCondition = entry.entryIndexNo;
        break;
      case ResourceType::kLineSpectrum:
        LoggerStream(logger_, Level::TRACE) << "IDX: RESTYPE_LINE_SPECTRUM";
        indexChecks_->spectrumData(entry);
        // All six line arrays share the offset of one block and differ only in the type part of
        // the id.
        bindArrayId(spectrumInsert_, kLineIndexId, entry.offset, ArrayId::kLinePositions);
        bindArrayId(spectrumInsert_, kLineIntensityId, entry.offset, ArrayId::kLineIntensities);
        bindArrayId(spectrumInsert_, kLineIndexWidthId, entry.offset, ArrayId::kLineWidths);
        bindArrayId(spectrumInsert_, kLinePeakAreaId, entry.offset, ArrayId::kLinePeakAreas);
        bindArrayId(spectrumInsert_, kLineSnrId, entry.offset, ArrayId::kLineSignalToNoise);
        bindArrayId(spectrumInsert_, kLineMzId, entry.offset, ArrayId::kLineMz);
        // One data entry of either kind is enough to keep the spectrum out of emptySpectra_.
        pendingHasData = true;
        ++lineSpectra;
        break;
      case ResourceType::kScanSpectrum:
        LoggerStream(logger_, Level::TRACE) << "IDX: RESTYPE_SCAN_SPECTRUM";
        indexChecks_->spectrumData(entry);
        bindArrayId(spectrumInsert_, kProfileIntensityId, entry.offset, ArrayId::kProfileIntensities);
        bindArrayId(spectrumInsert_, kProfileMzId, entry.offset, ArrayId::kProfileMz);
        pendingHasData = true;
        ++profileSpectra;
        break;
      case ResourceType::kSegmentCondition:
        LoggerStream(logger_, Level::TRACE) << "IDX: RESTYPE_SEGMENT_CONDITION found.";
        // The number comes from counting segment entries, starting at one, and applies to the
        // spectrum conditions that follow. It is handed to the check together with the entry.
        segment = segmentSeen ? segment + 1 : 1;
        segmentSeen = true;
        indexChecks_->segmentCondition(entry, segment, main);
        break;
      default:
        break;
    }
  });
  // No condition follows the last spectrum to trigger its insert, so without this call it would be
  // missing from the table.
  index.guarded(flush);
  LoggerStream(logger_, Level::TRACE) << "Index file scanned successfully: " << lineSpectra << " line spectra, "
                                      << profileSpectra << " profile spectra.";
}

// Completes the rows of readIndexFile, one record at a time: stores the calibration blob, updates
// the spectrum found by number, then adds its isolation steps. It needs the time base and
// instrument family from the head of the main file. Values bound for one record survive the reset,
// so each optional column is set to null before it may be filled.
void CacheGenerator::readExtraFile(const boost::filesystem::path& extraFile) {
  QDXBlockedReader extra(extraFile);
  LoggerStream(logger_, Level::TRACE) << "XTR file opened successfully.";
  QDX::QuickInfoEntryBlock q;
  std::vector<float> parentMasses;
  // The cross-check of the extra file with the index file: every record names a spectrum that
  // has a condition in the index file, and the retention times ascend with the records.
  std::uint64_t records = 0;
  std::uint64_t withoutCondition = 0;
  std::uint32_t firstWithoutCondition = 0;
  bool havePrevious = false;
  std::uint32_t previousSpectrum = 0;
  double previousRt = 0.0;
  walkExtraFile(extra, [&](QDXBlockedReader& reader, std::uint64_t entryEnd) {
    CacheBuildStop::throwIfStopped();
    q.Read(reader, entryEnd);
    const std::uint32_t m = q.spectrumNumber();
    // Spectrum numbers start at one and condition numbers at zero. The signed type lets number 0
    // give -1, which is tested below, instead of wrapping to a huge condition number.
    const long long condition = static_cast<long long>(m) - 1;
    LoggerStream(logger_, Level::TRACE) << "Quickinfo entry for spectrum condition #" << condition;
    ++records;
    const double rt = static_cast<double>(q.time()) * timeBaseSeconds_;
    // Equal times pass; only a step backwards is an error. Times of 1.0, 1.5 and 1.5 s are
    // accepted, while 1.0, 1.5 and 1.4 s stop at the third record.
    if (havePrevious && rt < previousRt) {
      QARN_THROW(Qdx2SqlFileFormatError("'" + extraFile.string() + "': the retention time of spectrum " + std::to_string(m) +
                                        " (" + std::to_string(rt) + " s) lies before that of spectrum " +
                                        std::to_string(previousSpectrum) + " (" + std::to_string(previousRt) +
                                        " s) before it: retention times must ascend with the spectra."));
    }
    havePrevious = true;
    previousSpectrum = m;
    previousRt = rt;

    // The record's own blob is stored whether or not a reference calibration is chosen later for
    // the m/z range; chooseTransformator gets the same bytes as its last resort.
    const std::vector<std::uint8_t> blob = q.getCalibBlob();
    bindBlob(transformatorInsert_, 1, blob.data(), blob.size());
    transformatorInsert_.execDML();
    transformatorInsert_.reset();
    // Has to be read before another insert on this connection, since the Steps inserts below would
    // change the last row id.
    const long long transformatorId = db_.lastRowId();

    spectrumUpdate_.bind(kRt, rt);
    const AcquisitionKey key{q.polarity(), q.scanMode(), q.acquisitionMode(), q.msLevel()};
    // A known key keeps its id, and a new one gets the map's size plus one: with three keys in the
    // map, the next new key becomes 4. The map is shared, so these ids also hold for the other
    // tables that refer to it.
    const auto known = keys_->try_emplace(key, static_cast<std::int32_t>(keys_->size() + 1)).first;
    spectrumUpdate_.bind(kAcquisitionKey, static_cast<long long>(known->second));
    // Clears the parent bound for the previous record, so that an MS1 spectrum or one without a
    // usable parent stays empty.
    spectrumUpdate_.bindNull(kParent);

    // Parent of an MS/MS spectrum: the most recent MS1 spectrum before it.
    if (key.msLevel == 0) {
      // Level 0 stands for MS1 here. With spectrum 1 at level 0 and spectra 2 and 3 at level 1,
      // both later ones get parent 1, until another level 0 record replaces it.
      lastMs1_ = m;
      haveMs1_ = true;
    } else {
      // Logged once per generation, at the first MS/MS record, since the family is the same for
      // the whole acquisition.
      if (!familyNoted_) {
        if (supportedFamily_) {
          LoggerStream(logger_, Level::TRACE) << "Instrument family " << instrumentFamily_
                                              << ": assuming Auto-MS/MS measurement.";
        } else {
          LoggerStream(logger_, Level::DEBUG)
              << "Can't interpret MS/MS metadata; unsupported instrument family " << instrumentFamily_
              << " - filling only masses in 'Steps' table, leaving 'Spectra.Parent' empty.";
        }
        familyNoted_ = true;
      }
      if (haveMs1_) {
        // For an unsupported family the preceding MS1 spectrum is known but not written as parent,
        // because the relation can't be interpreted.
        if (supportedFamily_) spectrumUpdate_.bind(kParent, static_cast<long long>(lastMs1_));
      } else if (!noParentWarned_) {
        LoggerStream(logger_, Level::WARN)
            << "Encountered MS^n (n>1) spectrum without preceding MS^1 spectrum. Leaving 'Spectra.Parent' empty; "
               "not printing more warnings of this type.";
        noParentWarned_ = true;
      }
    }

    // Resets both m/z bounds and both intensities. A spectrum without data keeps all four null,
    // and one without a transformator keeps only the bounds null.
    for (int i = kMzLower; i <= kMaxIntensity; ++i) spectrumUpdate_.bindNull(i);
    // emptySpectra_ holds zero-based condition numbers, hence the lookup by condition and not by
    // m. The sign test comes first because -1 would turn into 4294967295 in the cast.
    if (condition < 0 || emptySpectra_.count(static_cast<std::uint32_t>(condition)) == 0) {
      // Called only for spectra with data, as it also marks the reference it picks as used; an
      // empty spectrum must not cause that.
      if (const auto trafo = chooseTransformator(key, blob)) {
        // iround rounds half away from zero and throws for a value without a 32-bit integer.
        const double lowMz = calibrationStep("Invalid calibration", [&] { return trafo->DIndexToMass(q.firstPosition()); });
        const double highMz = calibrationStep("Invalid calibration", [&] { return trafo->DIndexToMass(q.lastPosition()); });
        const int lower = roundedMz(lowMz, m, extraFile);
        const int upper = roundedMz(highMz, m, extraFile);
        spectrumUpdate_.bind(kMzLower, static_cast<long long>(lower));
        // Keeps the range at least one unit wide: bounds of 500.2 and 500.4 both round to 500 and
        // are stored as 500 and 501. The sum is done in 64 bits, so the largest 32-bit lower bound
        // doesn't overflow.
        spectrumUpdate_.bind(kMzUpper, upper > lower ? static_cast<long long>(upper) : static_cast<long long>(lower) + 1);
      }
      spectrumUpdate_.bind(kSumIntensity, static_cast<double>(q.totalIonCurrent()));
      spectrumUpdate_.bind(kMaxIntensity, static_cast<double>(q.maxIntensity()));
    }
    spectrumUpdate_.bind(kTransformatorId, transformatorId);
    spectrumUpdate_.bind(kWhereId, static_cast<long long>(m));
    // Zero changed rows mean that the index file had no such spectrum. The counter rises for each
    // of these, and its old value of 0 singles out the first: misses at 5 and 6 give a count of 2
    // and a first number of 5.
    if (spectrumUpdate_.execDML() == 0 && withoutCondition++ == 0) firstWithoutCondition = m;
    spectrumUpdate_.reset();

    q.GetParentMasses(parentMasses);
    for (std::size_t i = 0; i < parentMasses.size(); ++i) {
      stepInsert_.bind(1, static_cast<long long>(m));
      stepInsert_.bind(2, static_cast<long long>(i));
      // Steps are numbered from zero but levels from one: two parent masses give numbers 0 and 1
      // with levels 1 and 2. For an unsupported family the types and the level are -1 and only the
      // mass carries information.
      stepInsert_.bind(3, supportedFamily_ ? 1LL : -1LL);
      stepInsert_.bind(4, supportedFamily_ ? 1LL : -1LL);
      stepInsert_.bind(5, supportedFamily_ ? static_cast<long long>(i) + 1 : -1LL);
      stepInsert_.bind(6, static_cast<double>(parentMasses[i]));
      stepInsert_.execDML();
      stepInsert_.reset();
    }
  });
  LoggerStream(logger_, Level::TRACE) << "XTR file scanned successfully.";
  // Needs the reader still open and standing where the walk ended, because that position decides
  // whether missing records are an error.
  crossCheckSpectra(extra, records, withoutCondition, firstWithoutCondition);
}

// Compares in both directions. Records without a spectrum were counted during the updates; spectra
// without a record are found by their null Rt, which works because readExtraFile binds a time for
// each record it reads.
void CacheGenerator::crossCheckSpectra(QDXBlockedReader& extra, std::uint64_t records, std::uint64_t withoutCondition,
                                       std::uint32_t firstWithoutCondition) {
  const boost::filesystem::path indexFile = boost::filesystem::path(extra.path()).replace_extension(".qdx_idx");
  const std::string extraFile = extra.path().string();
  if (withoutCondition != 0) {
    QARN_THROW(Qdx2SqlFileFormatError(
        "'" + indexFile.string() + "' has no spectrum condition for spectrum " + std::to_string(firstWithoutCondition) +
        ", whose quick-info record is in '" + extraFile + "': " + std::to_string(withoutCondition) + " of " +
        std::to_string(records) + " quick-info records have no spectrum in the index file (it ends early or lost entries)."));
  }
  long long missing = 0;
  long long spectra = 0;
  long long firstMissing = 0;
  {
    // Ten spectra of which the last three have no record give 10, 3 and 8. On an empty table SUM
    // is null, and MIN is null whenever no row lacks a time, so both are tested before they are
    // read.
    CppSQLite3Query q = db_.execQuery("SELECT COUNT(*), SUM(Rt IS NULL), MIN(CASE WHEN Rt IS NULL THEN Id END) FROM Spectra");
    spectra = q.getInt64Field(0);
    missing = q.fieldIsNull(1) ? 0 : q.getInt64Field(1);
    firstMissing = q.fieldIsNull(2) ? 0 : q.getInt64Field(2);
  }
  if (missing == 0) return;
  // A container that holds nothing ends the walk of the extra file: the records after it are not
  // read, which is said with the counts; any other gap is damage.
  const bool endedEarly = extra.guarded([&] {
    // With too few bytes left for a resource header there can be no container, so missing records
    // then count as damage.
    if (extra.currentPos() + QDX::ResourceHeader::kBytes > extra.fileSize()) return false;
    extra.SeekFromBeg(extra.currentPos());
    return QDX::ResourceHeader::read(extra).type == ResourceType::kContainer;
  });
  const std::string counts = std::to_string(missing) + " of " + std::to_string(spectra) +
                             " spectra of the index file have no quick-info record (the first is spectrum " +
                             std::to_string(firstMissing) + ")";
  if (!endedEarly) {
    QARN_THROW(Qdx2SqlFileFormatError("'" + extraFile + "' has no quick-info record for spectrum " +
                                      std::to_string(firstMissing) + ": " + counts + "."));
  }
  LoggerStream(logger_, Level::WARN) << "'" << extraFile << "': the quick-info records end early, at an empty container at "
                                     << "offset " << extra.currentPos() << ": " << counts
                                     << "; those spectra are not read, the result holds only the others.";
}

// The open limits are exactly the values that round into range: 2147483647.4 still gives
// 2147483647, while 2147483647.5 would round up past it. The condition is written as a negation so
// that NaN, which fails both comparisons, is rejected too.
int CacheGenerator::roundedMz(double mz, std::uint32_t spectrum, const boost::filesystem::path& extraFile) {
  // iround rounds half away from zero and would throw an error naming nothing for a value
  // without a 32-bit integer.
  if (!(mz > -2147483648.5 && mz < 2147483647.5)) {
    QARN_THROW(Qdx2SqlFileFormatError("'" + extraFile.string() + "': the acquired m/z range of spectrum " +
                                      std::to_string(spectrum) + " has the bound " + std::to_string(mz) +
                                      " (from its calibration and its first and last ion positions), no 32-bit m/z."));
  }
  return boost::math::iround(mz);
}

// Tries three sources in order: for MS/MS the reference of the exact key, then the MS1 reference,
// then the record's own blob. An MS1 key goes straight to the second.
calibration::ICalibrationTransformatorPtr CacheGenerator::chooseTransformator(const AcquisitionKey& key,
                                                                              const std::vector<std::uint8_t>& ownBlob) {
  RefTrafos::RefTrafo* found = nullptr;
  AcquisitionKey ms1Key = key;
  if (key.msLevel != 0) {
    const auto msms = msmsRefTrafos_.find(key);
    if (msms != msmsRefTrafos_.end()) {
      found = &msms->second;
    } else {
      // An MS/MS spectrum without its own reference uses the one of its MS1 key.
      ms1Key.msLevel = 0;
      // Applies only to the fallback from MS/MS: scan mode 2 at level 1 is looked up as scan mode
      // 0 at level 0. An MS1 spectrum with scan mode 2 is searched under its own mode.
      if (ms1Key.scanMode == 2) ms1Key.scanMode = 0;
    }
  }
  if (!found) {
    const auto ms1 = ms1RefTrafos_.find(ms1Key);
    if (ms1 != ms1RefTrafos_.end()) found = &ms1->second;
  }
  if (found) {
    // Set even if the reference holds no transformator; in that case the search goes on with the
    // spectrum's own blob.
    found->used = true;
    if (found->transformator) return found->transformator;
  }
  if (!noReferenceNoted_ && !noTransformatorNoted_) {
    LoggerStream s(logger_, Level::DEBUG);
    s << "Can't find reference transformator for ";
    logAcquisitionKey(s, key);
    s << ". Using spectrum transformator.";
    noReferenceNoted_ = true;
  }
  // A blob that can't be read raises a format error, whereas a null result is allowed and leaves
  // the m/z range empty.
  calibration::ICalibrationTransformatorPtr own =
      calibrationStep("Invalid calibration", [&] { return deserializeTrafoBlob(ownBlob); });
  if (!own && !noTransformatorNoted_) {
    LoggerStream(logger_, Level::DEBUG) << "Spectrum has no transformator. Leaving MzAcqRange empty.";
    noTransformatorNoted_ = true;
  }
  return own;
}

// Comes after readExtraFile, since chooseTransformator sets the used marks there, and relies on
// the insert statement compiled in readIndexFile.
void CacheGenerator::writeReferenceTransformators() {
  RefTrafos::writeToSQLite(db_, ms1RefTrafos_, *keys_, transformatorInsert_);
  RefTrafos::writeToSQLite(db_, msmsRefTrafos_, *keys_, transformatorInsert_);
}

// The ids are those already written to Spectra.AcquisitionKey, so this has to wait until
// readExtraFile has handed them out; a key added to the map later would have no row here.
void CacheGenerator::writeAcquisitionKeys() {
  CppSQLite3Statement insert =
      db_.compileStatement("INSERT INTO AcquisitionKeys (Id,Polarity,ScanMode,AcquisitionMode,MsLevel) VALUES (?,?,?,?,?)");
  for (const auto& [key, id] : *keys_) {
    insert.bind(1, static_cast<long long>(id));
    insert.bind(2, static_cast<long long>(key.polarity));
    insert.bind(3, static_cast<long long>(key.scanMode));
    insert.bind(4, static_cast<long long>(key.acquisitionMode));
    insert.bind(5, static_cast<long long>(key.msLevel));
    insert.execDML();
    insert.reset();
  }
}

}  // namespace qarn::io::qdx2sql
