#include <data-format-utilities/data_format.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/filesystem/operations.hpp>

#include <array>
#include <stdexcept>

namespace qarn::io {

namespace fs = boost::filesystem;

namespace {

constexpr std::array<DataFormat::type, 7> kTestOrder = {DataFormat::qdx,     DataFormat::tdf, DataFormat::qqq,
                                                        DataFormat::yep,     DataFormat::imaging,
                                                        DataFormat::mcf,     DataFormat::tsf};

}  // namespace

const char* DataFormat::toString(type value) {
  switch (value) {
    case qdx: return "qdx";
    case tdf: return "tdf";
    case qqq: return "qqq";
    case yep: return "yep";
    case imaging: return "imaging";
    case mcf: return "mcf";
    case tsf: return "tsf";
  }
  QARN_THROW(std::invalid_argument("Unknown DataFormat value " + std::to_string(static_cast<int>(value))));
}

const char* DataFormat::markerFile(type value) {
  switch (value) {
    case qdx: return "analysis.qdx";
    case tdf: return "analysis.tdf";
    case qqq: return "analysis.qqq";
    case yep: return "analysis.yep";
    case imaging: return "peaks.sqlite";
    case mcf: return "storage.mcf";
    case tsf: return "analysis.tsf";
  }
  QARN_THROW(std::invalid_argument("Unknown DataFormat value " + std::to_string(static_cast<int>(value))));
}

DataFormat::type DataFormat::fromString(const std::string& text) {
  for (const type value : kTestOrder) {
    if (text == toString(value)) return value;
  }
  QARN_THROW(std::runtime_error("Unsupported data format string: " + text));
}

std::optional<FormatAndPath> detectDataFormat(const fs::path& analysisDirectory) {
  using logging::Level;
  using logging::LoggerStream;
  logging::Logger log = logging::Logger::getLogger("qarn.io.data-format-detection");
  LoggerStream(log, Level::DEBUG) << "Trying to determine the data format and file location";

  // status() follows symbolic links, reports a missing path (also behind a component that is not
  // a directory) as "not found" and throws for any other file-system error.
  const fs::file_status status = fs::status(analysisDirectory);
  if (!fs::exists(status)) {
    QARN_THROW(std::runtime_error("The supplied path " + analysisDirectory.string() + " does not exist!"));
  }
  if (!fs::is_directory(status)) {
    QARN_THROW(std::runtime_error("The supplied path " + analysisDirectory.string() + " is not a directory!"));
  }

  LoggerStream(log, Level::TRACE) << "Testing for data format";
  std::optional<FormatAndPath> result;
  int found = 0;
  for (DataFormat::type format : kTestOrder) {
    const fs::path candidate = analysisDirectory / DataFormat::markerFile(format);
    // A marker file whose status cannot be read (a symbolic-link loop, say) is no acquisition;
    // the caller says what stands under the name.
    boost::system::error_code ec;
    if (!fs::is_regular_file(fs::status(candidate, ec)) || ec) continue;
    LoggerStream(log, Level::DEBUG) << "Discovered " << DataFormat::toString(format) << " format at " << candidate;
    result = FormatAndPath(format, candidate);
    ++found;
  }
  if (found > 1) {
    QARN_THROW(std::runtime_error("Detected multiple analysis formats in " + analysisDirectory.string()));
  }
  return result;
}

std::optional<FormatAndPath> detectDataFormat(const std::string& analysisDirectory) {
  return detectDataFormat(fs::path(analysisDirectory));
}

}  // namespace qarn::io
