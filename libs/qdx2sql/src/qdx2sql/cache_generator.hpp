#pragma once

#include "qdx2sql/index_entry_checks.hpp"
#include "qdx2sql/ref_trafos.hpp"
#include "qdx2sql/variable_descriptions.hpp"

#include <qdx2sql/acquisition_key.hpp>
#include <qdx2sql/qdx2sql_errors.hpp>
#include <qdx2sql/variable_type.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <sqlite/cppsqlite3_statement.hpp>

#include <boost/any.hpp>
#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

class CppSQLite3DB;

namespace qarn::io {
class QDXBlockedReader;
}

namespace qarn::io::qdx2sql {

/// Fills an open cache database, inside the caller's transaction, from the three files of one
/// acquisition: the head of the main file, the index file (spectra and array ids), the extra
/// file (retention times, keys, parents, m/z ranges, calibrations, steps), the reference
/// calibrations and acquisition keys, the variable tables of the conditions, the supported
/// variables, the indexes and at last the Info row. Lives for one generation.
class CacheGenerator {
 public:
  CacheGenerator(logging::Logger logger, CppSQLite3DB& db, std::shared_ptr<AcquisitionKeyMap> keys);
  ~CacheGenerator();
  CacheGenerator(const CacheGenerator&) = delete;
  CacheGenerator& operator=(const CacheGenerator&) = delete;

  /// Prepares the property and the two variable inserts; the tables must exist.
  void prepareStatements();
  /// Finalises every statement the generator prepared.
  void finalizeStatements();

  void fillSqlCacheFromQdx(const boost::filesystem::path& mainFile, bool allVariables,
                           const std::set<std::string>& requestedNames);

  void insertPropertyIntoSQLite(const std::string& key, std::string_view text);
  void insertPropertyIntoSQLite(const std::string& key, long long value);
  /// Binds one variable value by its type (bindVariableValue), executes and resets.
  static void insertAnyIntoSQLite(CppSQLite3Statement& statement, int index, VariableType type,
                                  const boost::any& value);
  void insertSupportedVariables();

 private:
  void readHead(QDXBlockedReader& main, bool allVariables, const std::set<std::string>& requestedNames);
  void readAnalysisHeader(QDXBlockedReader& main, bool allVariables, const std::set<std::string>& requestedNames);
  void readCompressionInfo(QDXBlockedReader& main);
  void readInstrumentInfo(QDXBlockedReader& main);
  void insertSerialNumber();
  /// Step 4; `main` is read only where two index entries point to one block.
  void readIndexFile(const boost::filesystem::path& indexFile, QDXBlockedReader& main);
  void readExtraFile(const boost::filesystem::path& extraFile);
  /// After the extra file: every quick-info record named a spectrum of the index file
  /// (`withoutCondition` did not, the first being `firstWithoutCondition`), and every spectrum
  /// has a record, unless the records end early at an empty container (a WARN with the counts).
  /// Otherwise Qdx2SqlFileFormatError naming the file and the spectrum.
  void crossCheckSpectra(QDXBlockedReader& extra, std::uint64_t records, std::uint64_t withoutCondition,
                         std::uint32_t firstWithoutCondition);
  /// `mz` rounded half away from zero; Qdx2SqlFileFormatError naming the spectrum and the extra
  /// file for a value without a 32-bit integer.
  static int roundedMz(double mz, std::uint32_t spectrum, const boost::filesystem::path& extraFile);
  /// The reference or own transformator of one quick-info record (null when none results).
  calibration::ICalibrationTransformatorPtr chooseTransformator(const AcquisitionKey& key,
                                                                const std::vector<std::uint8_t>& ownBlob);
  void writeReferenceTransformators();
  void writeAcquisitionKeys();
  void readVariableTables(QDXBlockedReader& main);
  void copySegmentVariables(QDXBlockedReader& main);
  void copySpectrumVariables(QDXBlockedReader& main);
  void insertInfo();
  /// Runs a step of the calibration library on the acquisition's bytes; its errors (also the
  /// logic and argument errors it raises for invalid constants) become Qdx2SqlFileFormatError
  /// "<what>: <text>".
  template <class F>
  static auto calibrationStep(const char* what, F&& f) -> decltype(f());

  logging::Logger logger_;
  logging::Logger ioLogger_;
  logging::Logger vartabLogger_;
  CppSQLite3DB& db_;
  std::shared_ptr<AcquisitionKeyMap> keys_;
  std::shared_ptr<const VariableDescriptions> descriptions_;
  /// Id and type of each included variable by permanent name (the first of the descriptions'
  /// order for a name given twice, as VariableDescriptions::getVariableInfo finds it), so that
  /// storing a value copies no description.
  std::unordered_map<std::string, std::pair<std::int64_t, VariableType>> variablesByName_;

  CppSQLite3Statement perSegAcqKeyInsert_;
  CppSQLite3Statement perSpectrumInsert_;
  CppSQLite3Statement propertyInsert_;
  CppSQLite3Statement spectrumInsert_;
  CppSQLite3Statement spectrumUpdate_;
  CppSQLite3Statement transformatorInsert_;
  CppSQLite3Statement stepInsert_;

  // Head of the main file.
  bool headerFound_ = false;
  bool compressionFound_ = false;
  double timeBaseSeconds_ = -1.0;
  bool supportedFamily_ = false;
  std::uint16_t instrumentFamily_ = 0;
  bool haveDescription_ = false;
  float descriptionSerialNumber_ = 0.0f;
  std::string compressorId_;
  std::string instrumentText1_ = "-1";
  std::string instrumentText3_ = "-1";
  RefTrafos::Map ms1RefTrafos_;
  RefTrafos::Map msmsRefTrafos_;

  // Info row, taken after the head.
  std::uint64_t mainSize_ = 0;
  std::uint64_t indexSize_ = 0;
  std::uint64_t extraSize_ = 0;
  bool allVariables_ = false;

  // Spectra.
  std::unordered_set<std::uint32_t> emptySpectra_;
  bool haveMs1_ = false;
  std::uint32_t lastMs1_ = 0;
  bool familyNoted_ = false;
  bool noParentWarned_ = false;
  bool noReferenceNoted_ = false;
  bool noTransformatorNoted_ = false;

  /// The index file's entries, checked against each other in step 4 and against the conditions
  /// of the main file in step 8.
  std::optional<IndexEntryChecks> indexChecks_;

  // Variable tables.
  bool segmentSeen_ = false;
  std::uint32_t segmentNumber_ = 0;
};

template <class F>
auto CacheGenerator::calibrationStep(const char* what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    QARN_THROW(Qdx2SqlFileFormatError(std::string(what) + ": " + e.what()));
  }
}

}  // namespace qarn::io::qdx2sql
