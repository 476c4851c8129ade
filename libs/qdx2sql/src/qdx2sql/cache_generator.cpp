#include "qdx2sql/cache_generator.hpp"

#include <qdx2sql/cache_build_stop.hpp>

#include "qdx2sql/acquisition_date_time.hpp"
#include "qdx2sql/cache_schema.hpp"
#include "qdx2sql/hex_text.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdx_file_walks.hpp"
#include "qdx2sql/qdx_path.hpp"
#include "qdx2sql/qdxlib/analysis_header_block.hpp"
#include "qdx2sql/qdxlib/compression_info_block.hpp"
#include "qdx2sql/qdxlib/instrument_info_block.hpp"
#include "qdx2sql/trafo_blob.hpp"
#include "qdx2sql/variable_value_binding.hpp"
#include "qdx2sql/windows1252.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3_db.hpp>

#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <limits>

namespace qarn::io::qdx2sql {

using logging::Level;
using logging::LoggerStream;
namespace QDX = QARN::io::QDX;
namespace ResourceType = QARN::io::QDX::ResourceType;

namespace {

bool isSupportedFamily(std::uint16_t family) {
  return family == 1 || family == 2 || family == 6 || family == 7 || family == 8 || family == 9;
}

/// The stored serial number truncated toward zero; a value without an integer (NaN) counts as
/// 0, one beyond the 64-bit range as its nearest end.
long long truncatedSerialNumber(float value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(static_cast<double>(value));
  if (t <= static_cast<double>(std::numeric_limits<long long>::min())) return std::numeric_limits<long long>::min();
  if (t >= static_cast<double>(std::numeric_limits<long long>::max())) return std::numeric_limits<long long>::max();
  return static_cast<long long>(t);
}


}  // namespace

CacheGenerator::CacheGenerator(logging::Logger logger, CppSQLite3DB& db, std::shared_ptr<AcquisitionKeyMap> keys)
    : logger_(std::move(logger)),
      ioLogger_(logging::Logger::getLogger("qarn.io.qdx2sql")),
      vartabLogger_(logging::Logger::getLogger("qarn.io.qdx2sql.vartab")),
      db_(db),
      keys_(std::move(keys)) {}

CacheGenerator::~CacheGenerator() = default;

void CacheGenerator::prepareStatements() {
  perSegAcqKeyInsert_ = db_.compileStatement(
      "INSERT INTO PerSegAcqKeyVariables (Segment,AcquisitionKey,Variable,Value) VALUES (?,?,?,?)");
  perSpectrumInsert_ = db_.compileStatement("INSERT INTO PerSpectrumVariables (Spectrum,Variable,Value) VALUES (?,?,?)");
  propertyInsert_ = db_.compileStatement("INSERT INTO Properties (Key,Value) VALUES (?,?)");
}

void CacheGenerator::finalizeStatements() {
  for (CppSQLite3Statement* s : {&perSegAcqKeyInsert_, &perSpectrumInsert_, &propertyInsert_, &spectrumInsert_,
                                 &spectrumUpdate_, &transformatorInsert_, &stepInsert_}) {
    *s = CppSQLite3Statement();
  }
}

void CacheGenerator::insertPropertyIntoSQLite(const std::string& key, std::string_view text) {
  propertyInsert_.bind(1, std::string_view(key));
  propertyInsert_.bind(2, text);
  propertyInsert_.execDML();
  propertyInsert_.reset();
}

void CacheGenerator::insertPropertyIntoSQLite(const std::string& key, long long value) {
  propertyInsert_.bind(1, std::string_view(key));
  propertyInsert_.bind(2, value);
  propertyInsert_.execDML();
  propertyInsert_.reset();
}

void CacheGenerator::insertAnyIntoSQLite(CppSQLite3Statement& statement, int index, VariableType type,
                                         const boost::any& value) {
  bindVariableValue(statement, index, type, value);
  statement.execDML();
  statement.reset();
}

void CacheGenerator::fillSqlCacheFromQdx(const boost::filesystem::path& mainFile, bool allVariables,
                                         const std::set<std::string>& requestedNames) {
  allVariables_ = allVariables;
  QDXBlockedReader main(mainFile);
  const boost::filesystem::path indexFile = boost::filesystem::path(main.path()).replace_extension(".qdx_idx");
  const boost::filesystem::path extraFile = boost::filesystem::path(main.path()).replace_extension(".qdx_xtr");
  LoggerStream(logger_, Level::TRACE) << "QDX_IDX: " << indexFile;
  LoggerStream(logger_, Level::TRACE) << "QDX_XTR: " << extraFile;
  LoggerStream(logger_, Level::TRACE) << "QDX file opened successfully.";
  insertPropertyIntoSQLite("SchemaType", kCacheSchemaType);

  readHead(main, allVariables, requestedNames);  // step 2
  insertSerialNumber();                          // step 3
  if (!headerFound_ || !compressionFound_) {
    main.guarded([] { QARN_THROW(Qdx2SqlFileFormatError("Important blocks missing from main QDX file.")); });
  }
  LoggerStream(logger_, Level::TRACE) << "QDX file scanned successfully.";
  mainSize_ = main.fileSize();
  for (const auto& [path, size] : {std::pair{&indexFile, &indexSize_}, std::pair{&extraFile, &extraSize_}}) {
    checkQdxCompanionFile(*path);
    *size = boost::filesystem::file_size(*path);
  }

  readIndexFile(indexFile, main);  // step 4
  readExtraFile(extraFile);  // step 5
  writeReferenceTransformators();  // step 6
  writeAcquisitionKeys();          // step 7
  readVariableTables(main);        // step 8
  indexChecks_->confirmRemaining(main);

  insertSupportedVariables();  // step 9
  createCacheIndexes(db_);
  insertInfo();
}

void CacheGenerator::readHead(QDXBlockedReader& main, bool allVariables, const std::set<std::string>& requestedNames) {
  walkMainFile(main, [&](const QDX::ResourceHeader& header, QDXBlockedReader& reader) {
    CacheBuildStop::throwIfStopped();
    switch (header.type) {
      case ResourceType::kAnalysisHeader:
        readAnalysisHeader(reader, allVariables, requestedNames);
        return !(headerFound_ && compressionFound_);
      case ResourceType::kCompressionInfo:
        readCompressionInfo(reader);
        return !(headerFound_ && compressionFound_);
      case ResourceType::kInstrumentInfo:
        readInstrumentInfo(reader);
        return true;
      default:
        return true;
    }
  });
}

void CacheGenerator::readAnalysisHeader(QDXBlockedReader& main, bool allVariables,
                                        const std::set<std::string>& requestedNames) {
  LoggerStream(logger_, Level::TRACE) << "ANALYSIS_HEADER found.";
  if (headerFound_) QARN_THROW(Qdx2SqlFileFormatError("More than one ANALYSIS_HEADER in main QDX file."));
  QDX::AnalysisHeaderBlock header;
  header.Read(main);
  // The properties and the variable types need both blocks of the header's pool.
  if (!header.description) {
    QARN_THROW(Qdx2SqlFileFormatError("ANALYSIS_HEADER has no analysis description in its pool."));
  }
  if (!header.VariableDescriptions()) {
    QARN_THROW(Qdx2SqlFileFormatError("ANALYSIS_HEADER has no variable descriptions in its pool."));
  }
  timeBaseSeconds_ = header.timeBase * 1e-6;
  LoggerStream(logger_, Level::TRACE) << "Timebase is " << timeBaseSeconds_ << "s";
  const auto& calibrations = header.Calibrations();
  LoggerStream(logger_, Level::TRACE) << "Analysis header pool contains " << calibrations.size()
                                      << " reference transformators.";
  for (const auto& block : calibrations) {
    calibration::ICalibrationTransformatorPtr trafo =
        calibrationStep("Invalid reference calibration", [&] { return deserializeTrafoBlob(block->data); });
    const auto mode = trafo ? trafo->GetMeasurementModeInfo() : nullptr;
    if (!mode) {
      // Nothing to key it by; a spectrum that would need it uses its own calibration.
      LoggerStream(logger_, Level::DEBUG) << "Skipping reference calibration without measurement mode.";
      continue;
    }
    const AcquisitionKey key{mode->GetPolarity(), mode->GetScanMode(), mode->GetAcquisitionMode(), mode->GetMSMSLevel()};
    {
      LoggerStream s(ioLogger_, Level::TRACE);
      s << "Populating RefTrafos for ";
      logAcquisitionKey(s, key);
    }
    RefTrafos::Map& map = key.msLevel != 0 ? msmsRefTrafos_ : ms1RefTrafos_;
    map.try_emplace(key, RefTrafos::RefTrafo{block->data, std::move(trafo), false});
  }

  const QDX::AnalysisDescriptionBlock& d = *header.description;
  insertPropertyIntoSQLite("AcquisitionSoftware", d.AcquisitionSoftware());
  insertPropertyIntoSQLite("AcquisitionSoftwareVendor", kCacheVendor);
  insertPropertyIntoSQLite("AcquisitionSoftwareVersion", d.AcquisitionSoftwareVersion());
  insertPropertyIntoSQLite("InstrumentVendor", kCacheVendor);
  insertPropertyIntoSQLite("InstrumentFamily", static_cast<long long>(d.instrumentFamily));
  insertPropertyIntoSQLite("InstrumentName", d.InstrumentName());
  insertPropertyIntoSQLite("InstrumentRevision", static_cast<long long>(d.instrumentRevision));
  insertPropertyIntoSQLite("InstrumentSourceType", static_cast<long long>(d.instrumentSourceType));
  insertPropertyIntoSQLite("OperatorName", d.OperatorName());
  insertPropertyIntoSQLite("Description", d.Description());
  insertPropertyIntoSQLite("SampleName", d.SampleName());
  insertPropertyIntoSQLite("AcquisitionMethod", d.AcquisitionMethod());
  insertPropertyIntoSQLite("AcquisitionDateTime",
                           utcToLocalTimeIso8601(header.year, header.month, header.day, header.hours, header.minutes,
                                                 header.seconds, header.milliseconds, header.timeZoneOffset));
  instrumentFamily_ = d.instrumentFamily;
  supportedFamily_ = isSupportedFamily(d.instrumentFamily);
  haveDescription_ = true;
  descriptionSerialNumber_ = d.serialNumber;
  descriptions_ = std::make_shared<VariableDescriptions>(*header.VariableDescriptions(), documented_variables,
                                                         allVariables, requestedNames);
  for (const auto& [index, info] : descriptions_->variables()) {
    variablesByName_.try_emplace(info.description.PermanentName(), info.variableId, info.type);
  }
  headerFound_ = true;
}

void CacheGenerator::readCompressionInfo(QDXBlockedReader& main) {
  LoggerStream(logger_, Level::TRACE) << "COMPRESSION_INFO found.";
  QDX::CompressionInfoBlock block;
  block.Read(main);
  if (block.entries.size() > 1) {
    QARN_THROW(Qdx2SqlFileFormatError("Don't know how to handle more than one COMPRESSION INFO ENTRY."));
  }
  compressorId_.clear();
  if (block.entries.size() == 1) {
    compressorId_ = block.entries.front().CompressorIdText();
    LoggerStream(logger_, Level::TRACE) << "Using compressor " << compressorId_;
  }
  compressionFound_ = true;
}

void CacheGenerator::readInstrumentInfo(QDXBlockedReader& main) {
  LoggerStream(logger_, Level::TRACE) << "INSTRUMENT_INFO found.";
  QDX::InstrumentInfoBlock block;
  block.Read(main);
  instrumentText1_ = block.texts[0];
  instrumentText3_ = block.texts[2];
}

void CacheGenerator::insertSerialNumber() {
  std::string serial;
  if (instrumentText3_ == "-1") {
    serial = "-1." + std::to_string(haveDescription_ ? truncatedSerialNumber(descriptionSerialNumber_) : -1LL);
  } else if (instrumentText3_.find('.') != std::string::npos) {
    serial = instrumentText3_;
  } else {
    serial = instrumentText1_ + "." + instrumentText3_;
  }
  insertPropertyIntoSQLite("InstrumentSerialNumber", serial);
}

void CacheGenerator::insertSupportedVariables() {
  CppSQLite3Statement insert = db_.compileStatement("INSERT INTO SupportedVariables VALUES (?,?,?,?,?,?,?,?)");
  std::unordered_set<std::int64_t> included;
  const auto logVariable = [&](std::int64_t id, const std::string& name, const std::string& dimension) {
    LoggerStream(logger_, Level::TRACE) << "Supported variable ID = " << id << ", permname = " << name
                                        << ", dimension = " << dimension;
  };
  for (const auto& [index, info] : descriptions_->variables()) {
    const auto& d = info.description;
    const std::string dimension = windows1252ToUtf8(d.DisplayDimension());
    logVariable(info.variableId, d.PermanentName(), dimension);
    insert.bind(1, static_cast<long long>(info.variableId));
    insert.bind(2, std::string_view(d.PermanentName()));
    insert.bind(3, static_cast<long long>(info.type));
    insert.bind(4, std::string_view(d.DisplayGroupName()));
    insert.bind(5, std::string_view(d.DisplayName()));
    insert.bind(6, std::string_view(d.DisplayValueText()));
    insert.bind(7, std::string_view(d.DisplayFormat()));
    insert.bind(8, std::string_view(dimension));
    insert.execDML();
    insert.reset();
    included.insert(info.variableId);
  }
  for (const auto& documented : documented_variables) {
    if (included.count(documented.id) != 0) continue;
    logVariable(documented.id, documented.name, "");
    insert.bind(1, static_cast<long long>(documented.id));
    insert.bind(2, std::string_view(documented.name));
    insert.bind(3, static_cast<long long>(VariableType::Undeclared));
    for (int i = 4; i <= 8; ++i) insert.bind(i, "");  // empty text, never NULL
    insert.execDML();
    insert.reset();
  }
}

void CacheGenerator::insertInfo() {
  CppSQLite3Statement insert = db_.compileStatement(
      "INSERT INTO Info (SchemaVersion, QDXSize, IDXSize, XTRSize, Compressor, AllVariables) VALUES (?,?,?,?,?,?)");
  insert.bind(1, kCacheSchemaVersion);
  insert.bind(2, mainSize_);
  insert.bind(3, indexSize_);
  insert.bind(4, extraSize_);
  insert.bind(5, std::string_view(compressorId_));
  insert.bind(6, allVariables_ ? 1LL : 0LL);
  insert.execDML();
}

}  // namespace qarn::io::qdx2sql
