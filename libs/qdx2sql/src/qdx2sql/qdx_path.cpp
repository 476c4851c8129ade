/*
 * Turns a user's path into the main file's path and refuses anything that is not a regular file
 * before it is opened. checkAndGetQdxPath resolves a directory to the file inside it and leaves
 * the final test to checkIfQdxExists. The companion check stands apart: it asks notARegularFile
 * directly and does not go through QdxFileSystem.
 */
#include "qdx2sql/qdx_path.hpp"

#include "qdx2sql/qdx_constants.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/regular_file.hpp>

namespace qarn::io {

namespace fs = boost::filesystem;

void checkIfQdxExists(const fs::path& path, const QdxFileSystem& fileSystem) {
  const fs::file_status status = fileSystem.status(path);
  if (!fs::exists(status)) {
    QARN_THROW(Qdx2SqlFileNotFoundError("Specified QDX file '" + path.string() + "' doesn't exist."));
  }
  if (!fs::is_regular_file(status)) {
    // Refused before it is opened: a FIFO would block the open, a device would never end a read.
    // The log says what stands there; the error keeps its text.
    if (std::string const why = qarn::sys::notARegularFile(path.string()); !why.empty()) {
      logging::Logger logger = logging::Logger::getLogger("qarn.io.qdx2sql.QdxPath");
      logging::LoggerStream(logger, logging::Level::WARN) << "'" << path.string() << "' is not a regular file: " << why;
    }
    QARN_THROW(Qdx2SqlFileNotFoundError("'" + path.string() + "' is not a regular file (expecting name of analysis.qdx)."));
  }
}

void checkQdxCompanionFile(const fs::path& path) {
  const std::string why = qarn::sys::notARegularFile(path.string());
  if (why.empty()) return;
  tims::withFilePath(path.string(), [&] {
    // The exception type hangs on this exact text from notARegularFile, so a change of wording
    // there would turn a missing file into a "cannot open" error.
    if (why == "it does not exist") {
      QARN_THROW(Qdx2SqlFileNotFoundError("Specified QDX file '" + path.string() + "' doesn't exist."));
    }
    QARN_THROW(Qdx2SqlCannotOpenFileError("'" + path.string() + "' is not a regular file: " + why + "."));
  });
}

fs::path checkAndGetQdxPath(const fs::path& path, const QdxFileSystem& fileSystem) {
  const fs::file_status status = fileSystem.status(path);
  if (!fs::exists(status)) {
    QARN_THROW(Qdx2SqlFileNotFoundError("Specified QDX path '" + path.string() + "' doesn't exist."));
  }
  if (fs::is_directory(status)) {
    // A directory data/run becomes data/run/analysis.qdx. That file has not been looked at yet, so
    // it needs a status check of its own.
    const fs::path file = path / QARN::io::QDXConstants::s_sAnalysisFileName;
    checkIfQdxExists(file, fileSystem);
    return file;
  }
  checkIfQdxExists(path, fileSystem);
  return path;
}

}  // namespace qarn::io
