#include "qdx2sql/qdx_path.hpp"

#include "qdx2sql/qdx_constants.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/diag/throw.hpp>

namespace qarn::io {

namespace fs = boost::filesystem;

void checkIfQdxExists(const fs::path& path, const QdxFileSystem& fileSystem) {
  const fs::file_status status = fileSystem.status(path);
  if (!fs::exists(status)) {
    QARN_THROW(Qdx2SqlFileNotFoundError("Specified QDX file '" + path.string() + "' doesn't exist."));
  }
  if (!fs::is_regular_file(status)) {
    QARN_THROW(Qdx2SqlFileNotFoundError("'" + path.string() +
                                        "' is not a regular file (expecting name of analysis.qdx)."));
  }
}

fs::path checkAndGetQdxPath(const fs::path& path, const QdxFileSystem& fileSystem) {
  const fs::file_status status = fileSystem.status(path);
  if (!fs::exists(status)) {
    QARN_THROW(Qdx2SqlFileNotFoundError("Specified QDX path '" + path.string() + "' doesn't exist."));
  }
  if (fs::is_directory(status)) {
    const fs::path file = path / QARN::io::QDXConstants::s_sAnalysisFileName;
    checkIfQdxExists(file, fileSystem);
    return file;
  }
  checkIfQdxExists(path, fileSystem);
  return path;
}

}  // namespace qarn::io
