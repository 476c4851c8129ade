#pragma once

#include "qdx2sql/qdx_file_system.hpp"

#include <boost/filesystem/path.hpp>

namespace qarn::io {

/// Returns when `path` names an existing regular file; otherwise throws
/// Qdx2SqlFileNotFoundError ("Specified QDX file '<path>' doesn't exist." or "'<path>' is not a
/// regular file (expecting name of analysis.qdx)."). A status that cannot be read raises the
/// file-system library's error.
void checkIfQdxExists(const boost::filesystem::path& path, const QdxFileSystem& fs = QdxFileSystem::real());

/// Returns when `path`, the index or the extra file beside the main file, names a regular file
/// (links followed); otherwise throws, with the path attached, Qdx2SqlFileNotFoundError
/// "Specified QDX file '<path>' doesn't exist." or Qdx2SqlCannotOpenFileError "'<path>' is not a
/// regular file: it is a FIFO." (a directory, a device, ...). Looks without opening: a FIFO would
/// block the open.
void checkQdxCompanionFile(const boost::filesystem::path& path);

/// The main file of an acquisition: `path`/analysis.qdx for an existing directory, `path` itself
/// for another existing entry, both checked with checkIfQdxExists; a missing path throws
/// Qdx2SqlFileNotFoundError "Specified QDX path '<path>' doesn't exist.".
boost::filesystem::path checkAndGetQdxPath(const boost::filesystem::path& path,
                                           const QdxFileSystem& fs = QdxFileSystem::real());

}  // namespace qarn::io
