#include <qdx2sql/acquisition_queries.hpp>

#include <qdx2sql/qdx2sql.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <stdexcept>
#include <string>

namespace qarn::io {

namespace {

using logging::Level;
using logging::LoggerStream;

// The acquisition's variables differ only in the permanent name at the end of the statement; the
// names are fixed texts of this code.
const char* const kVariableQueryPrefix =
    "SELECT distinct Value FROM PerSpectrumVariables psv join SupportedVariables sv on  psv.Variable = sv.Variable "
    "where sv.PermanentName = ";

std::string variableQuery(const char* permanentName) {
  return std::string(kVariableQueryPrefix) + "'" + permanentName + "'";
}

/// The facade that a path form opens: no calibration state, the minimal variables plus `requested`.
Qdx2Sql openForQuery(const boost::filesystem::path& analysis, std::set<std::string> requested = {}) {
  Qdx2Sql::CalibrationPrefs calibration;
  calibration.useCalibratorAmi = false;
  Qdx2Sql::VariablesPrefs variables;
  variables.selection = 1;
  variables.requestedVariables = std::move(requested);
  return Qdx2Sql(analysis, std::move(calibration), std::move(variables));
}

}  // namespace

int readInstrumentFamilyFromSqliteCache(CppSQLite3DB& db) {
  return db.execScalar("SELECT Value from Properties where Key = \"InstrumentFamily\"", 0);
}

int readInstrumentRevisionFromSqliteCache(CppSQLite3DB& db) {
  return db.execScalar("SELECT Value from Properties where Key = \"InstrumentRevision\"", 0);
}

int countSpectraFromSqliteCache(CppSQLite3DB& db, std::uint8_t scanMode, std::uint8_t msLevel) {
  // Both numbers are 8-bit values of the caller, written as decimals: nothing from outside enters
  // the text.
  const std::string sql =
      "SELECT COUNT(*) FROM Spectra LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = AcquisitionKeys.Id AND "
      "MsLevel = " +
      std::to_string(static_cast<unsigned>(msLevel)) + " AND ScanMode = " + std::to_string(static_cast<unsigned>(scanMode)) +
      ";";
  return db.execScalar(sql, 0);
}

QARN::IonPolarity readPolarityFromSqliteCache(CppSQLite3DB& db) {
  const int count = db.execScalar(
      "SELECT COUNT(DISTINCT Polarity) FROM Spectra LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = "
      "AcquisitionKeys.Id AND MsLevel = 0 AND LineIndexID NOT NULL;",
      0);
  if (count > 1) return QARN::IonPolarityMixed;
  if (count < 1) QARN_THROW(std::runtime_error("No polarity found for MsLevel = 0"));
  return static_cast<QARN::IonPolarity>(db.execScalar(
      "SELECT DISTINCT Polarity FROM Spectra LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = "
      "AcquisitionKeys.Id AND MsLevel = 0 AND LineIndexID NOT NULL;",
      0));
}

FtmsAcquisitionVariables readFtmsVariablesFromSqliteCache(CppSQLite3DB& db) {
  logging::Logger logger = logging::Logger::getLogger("qarn.io.qdx2sql_tools.readFtmsVariables");
  FtmsAcquisitionVariables result;
  try {
    result.detectionMethod = db.execScalar(variableQuery("DM"), 0);
  } catch (const CppSQLite3Exception&) {
    LoggerStream(logger, Level::DEBUG)
        << "Could not read detection method (DM) for FTMS dataset, assuming broadband detection.";
    result.detectionMethod = 1;
  }
  switch (result.detectionMethod) {
    case 1:
      try {
        {
          CppSQLite3Query q = db.execQuery(variableQuery("MW_low"));
          result.lowMass = q.eof() ? 0.0 : q.getFloatField(0, 0.0);
        }
        result.dataSize = db.execScalar(variableQuery("TD"), 0);
        LoggerStream(logger, Level::INFO) << "Broadband FTMS data (DM = 1) with lower mass (MW_low) = " << result.lowMass
                                          << " and data acquisition size (TD) = " << result.dataSize;
      } catch (const CppSQLite3Exception&) {
        LoggerStream(logger, Level::ERROR) << "Could not read broadband low mass or acquisition data size of FMTS data.";
      }
      break;
    case 0:
      LoggerStream(logger, Level::WARN) << "MW_low and TD not available for narrowband detection.";
      break;
    default:
      LoggerStream(logger, Level::WARN) << "Unknown FTMS detection method (DM = " << result.detectionMethod << ".";
      break;
  }
  return result;
}

int readInstrumentFamily(const boost::filesystem::path& analysis) {
  Qdx2Sql facade = openForQuery(analysis);
  return readInstrumentFamilyFromSqliteCache(*facade.getSQLiteDB());
}

int readInstrumentRevision(const boost::filesystem::path& analysis) {
  Qdx2Sql facade = openForQuery(analysis);
  return readInstrumentRevisionFromSqliteCache(*facade.getSQLiteDB());
}

int countSpectraFromQdxFile(const boost::filesystem::path& analysis, std::uint8_t scanMode, std::uint8_t msLevel) {
  Qdx2Sql facade = openForQuery(analysis);
  return countSpectraFromSqliteCache(*facade.getSQLiteDB(), scanMode, msLevel);
}

QARN::IonPolarity readPolarityFromQdxFile(const boost::filesystem::path& analysis) {
  Qdx2Sql facade = openForQuery(analysis);
  return readPolarityFromSqliteCache(*facade.getSQLiteDB());
}

FtmsAcquisitionVariables readFtmsVariables(const boost::filesystem::path& analysis) {
  Qdx2Sql facade = openForQuery(analysis, {"MW_low", "TD", "DM"});
  return readFtmsVariablesFromSqliteCache(*facade.getSQLiteDB());
}

}  // namespace qarn::io
