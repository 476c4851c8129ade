#pragma once

#include <io/sequential-peaklist-reader/internal/qdx_base_support.hpp>

#include <qdx2sql/stored_calibration_row.hpp>

#include <qarn/logging/logger.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/path.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qarn::io::spr_details {

/// The queries of the sequential peak-list reader over one older-format cache: the spectra of one
/// MS level and scan mode in retention-time order (ties by spectrum id), for MS/MS spectra the
/// precursor rows in the same order, and the per-spectrum look-ups of array and transformator ids.
/// Also holds the instrument family, revision and FTMS variables read at construction. Logs on
/// "qarn.io.SequentialPeaklistReaderQdxBase".
class QdxSpectrumCursor {
 public:
  QdxSpectrumCursor();
  QdxSpectrumCursor(const QdxSpectrumCursor&) = delete;
  QdxSpectrumCursor& operator=(const QdxSpectrumCursor&) = delete;
  ~QdxSpectrumCursor();

  /// Builds and runs the queries; the cursor stands on the first spectrum (or at its end).
  /// `cacheFile` names the cache in errors about its content.
  void construct(std::shared_ptr<CppSQLite3DB> db, boost::filesystem::path cacheFile, std::uint8_t scanMode,
                 std::uint8_t msLevel, const std::optional<ReadRanges>& ranges);

  std::uint64_t numberOfSpectra() const { return count_; }
  bool eof() const { return spectra_.eof(); }
  /// std::runtime_error "EOF. There is no 'current spectrum'." at the end.
  void throwIfEof() const;
  /// Moves the spectrum query and, for MS/MS, the precursor query one row on.
  void next();
  const CppSQLite3Query& spectrumQuery() const { return spectra_; }
  bool hasPrecursorQuery() const { return precursors_.has_value(); }

  /// Columns of the current spectrum row (after throwIfEof).
  double rt() const;
  int polarity() const;
  int scanMode() const;
  int acquisitionMode() const;
  int msLevel() const;
  std::int64_t spectrumId() const;
  std::string whereClause() const;

  /// The id in `column` (a fixed column name of Spectra) of the current spectrum; "getArrayId(): SQL
  /// Query unsuccessful." without a row.
  std::uint64_t arrayId(const char* column);
  /// TransformatorId of the current spectrum.
  std::uint64_t transformatorId();
  /// The reference transformator id of the current spectrum's acquisition key.
  std::uint64_t referenceTransformatorId();
  /// The current spectrum's stored calibration as its row carries it, when the spectrum query reads
  /// it along (MS level 0); false otherwise. The blob stays valid until the cursor moves.
  bool storedCalibration(StoredCalibrationRow& row) const;
  /// The precursor row of the current spectrum; its spectrum id must be the current spectrum's.
  PrecursorRow precursorRow();

  int instrumentFamily() const { return family_; }
  int instrumentRevision() const { return revision_; }
  const std::optional<qarn::algorithm::FtmsVariables>& ftmsVariables() const { return ftms_; }
  const std::shared_ptr<CppSQLite3DB>& db() const { return db_; }
  qarn::logging::Logger& logger() { return logger_; }

 private:
  /// The compiled look-up of one column by spectrum id, made on first use; `key` is a fixed text
  /// of the code (a column name or the statement), compared by address.
  struct Lookup {
    const char* key;
    CppSQLite3Statement statement;
  };
  /// Runs the look-up of `key` (compiled from makeSql() on first use, one "?" for the spectrum id)
  /// and returns its first column's text converted, or throws std::runtime_error `noRow`.
  template <class MakeSql>
  std::uint64_t lookUp(const char* key, MakeSql&& makeSql, const char* noRow);
  std::string fragmentationModeColumn();
  /// The id column `index` of kIdColumns of the current spectrum, from one query per spectrum
  /// for all of them; `noRow` when the spectrum has no row.
  std::uint64_t idOfCurrentSpectrum(std::size_t index, const char* noRow);

  qarn::logging::Logger logger_;
  // The connection is declared before the statements so that they are finalized first.
  std::shared_ptr<CppSQLite3DB> db_;
  boost::filesystem::path cacheFile_;
  std::uint64_t count_ = 0;
  CppSQLite3Query spectra_;
  std::optional<CppSQLite3Query> precursors_;
  std::vector<Lookup> lookups_;
  /// One id column of the current spectrum as stored: an integer as it is, anything else (NULL
  /// as empty text) as its text, converted when it is asked for.
  struct StoredId {
    bool integer = false;
    std::int64_t value = 0;
    std::string text;
    void read(const CppSQLite3Query& q, int column);
  };
  /// The id columns of the current spectrum, read at their first look-up (from the spectrum row,
  /// one by one, when the spectrum query carries them, else all by a statement of their own): the array ids of
  /// the line fields and the transformator id.
  bool idsInSpectra_ = false;
  std::optional<CppSQLite3Statement> idsStatement_;
  bool idsRead_ = false;
  bool idsFound_ = false;
  /// With the ids in the spectrum row: the columns of ids_ read for the current spectrum.
  unsigned idsReadMask_ = 0;
  std::array<StoredId, 7> ids_;
  int family_ = 0;
  int revision_ = 0;
  std::optional<qarn::algorithm::FtmsVariables> ftms_;
};

}  // namespace qarn::io::spr_details
