/*
 * Deletes the build files, and their SQLite journals, that interrupted cache builds left beside an
 * acquisition's main file, and returns how many went. The folder is listed first, matching entries
 * are collected, and deletion follows, with one warning per file. Name and file type alone decide,
 * so a build still running for the same main file would lose its file too.
 */
#include <qdx2sql/cache_leftovers.hpp>

#include "qdx2sql/cache_checks.hpp"

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <string>
#include <vector>

namespace qarn::io::qdx2sql {

namespace {

namespace fs = boost::filesystem;
using logging::Level;
using logging::LoggerStream;

/// True for "xxxx-xxxx-xxxx-xxxx" in lower-case hexadecimal digits: the random part of a build
/// file's name.
bool isRandomPart(const std::string& text) {
  if (text.size() != 19) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Dashes belong at indexes 4, 9 and 14; the other sixteen positions take a digit.
    const bool dash = i % 5 == 4;
    if (dash ? text[i] != '-' : !(std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] >= 'a' && text[i] <= 'f'))) {
      return false;
    }
  }
  return true;
}

/// True when `name` is the name of a build file of the cache `cacheName`, or of its journal.
bool isBuildFileName(const std::string& name, const std::string& cacheName) {
  const std::string prefix = "." + cacheName + ".";
  for (const std::string suffix : {".building", ".building-journal"}) {
    // The exact length is tested first, which keeps the later offsets in range: for "run.sqlite" a
    // build file has 12 + 19 + 9 = 40 characters.
    if (name.size() == prefix.size() + 19 + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        isRandomPart(name.substr(prefix.size(), 19))) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::size_t removeLeftoverCacheBuilds(const fs::path& mainFile) {
  logging::Logger logger = logging::Logger::getLogger("qarn.io.qdx2sql");
  fs::path cache = mainFile;
  const std::string cacheName = cache.replace_extension(".sqlite").filename().string();
  const fs::path folder = mainFile.parent_path().empty() ? fs::path(".") : mainFile.parent_path();
  std::vector<fs::path> found;
  boost::system::error_code ec;
  // A listing error ends the loop without throwing; what was found until then is still removed.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // symlink_status does not follow links, so a link with a matching name stays.
    if (isBuildFileName(p.filename().string(), cacheName) && fs::symlink_status(p, ec).type() == fs::regular_file) {
      found.push_back(p);
    }
  }
  std::size_t removed = 0;
  for (const fs::path& p : found) {
    boost::system::error_code removal;
    // Read before the removal, for the message.
    const std::uintmax_t size = fs::file_size(p, removal);
    if (fs::remove(p, removal) && !removal) {
      ++removed;
      LoggerStream(logger, Level::WARN) << "Removed " << quotedPath(p) << " (" << size
                                        << " bytes), left by a cache build that was stopped.";
    } else {
      LoggerStream(logger, Level::WARN) << "Can't remove " << quotedPath(p) << ", left by a cache build that was stopped: "
                                        << removal.message();
    }
  }
  return removed;
}

}  // namespace qarn::io::qdx2sql
