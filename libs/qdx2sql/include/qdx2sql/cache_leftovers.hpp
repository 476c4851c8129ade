#pragma once

#include <boost/filesystem/path.hpp>

#include <cstddef>

namespace qarn::io::qdx2sql {

/// Removes what a stopped cache build (a killed process) left beside the main file `mainFile`:
/// the build files ".<cache name>.<16 hexadecimal digits in four groups>.building" and their
/// rollback journals ("...building-journal"), regular files only. One WARN per file removed;
/// returns their number. A file that cannot be removed is logged at WARN too and left.
///
/// Call it only while holding the acquisition folder's lock (qarn::sys::DirectoryLock), as a run
/// does from before it opens the acquisition until it ends: every cooperating build then runs
/// under that lock, so no live process is using the files found.
std::size_t removeLeftoverCacheBuilds(const boost::filesystem::path& mainFile);

}  // namespace qarn::io::qdx2sql
