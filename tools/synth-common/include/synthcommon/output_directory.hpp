#pragma once

#include <synthcommon/generation_cleanup.hpp>

#include <filesystem>
#include <set>
#include <string>

namespace synthcommon {

/// The truth file beside a ".d" directory: "run.d" -> "run.truth.sqlite" in the same parent
/// (any other name gets ".truth.sqlite" appended). Never inside the directory.
std::filesystem::path truthPathFor(const std::filesystem::path& dDirectory);

/// Where one generation writes: the ".d" directory without a trailing separator and its truth
/// file beside it.
struct OutputPaths {
  std::filesystem::path dDirectory;
  std::filesystem::path truthFile;
};

/// Readies `dDirectory` for a new acquisition. A new directory is created (and left to `cleanup`);
/// an existing one may hold only regular files named in `ownFileNames` (the generator's files and
/// what readers put beside them), which are removed, and only with `overwrite` when there are any.
/// An existing truth file is likewise replaced only with `overwrite`. Throws
/// std::invalid_argument for an empty path and std::runtime_error naming the path otherwise.
OutputPaths prepareOutputDirectory(const std::filesystem::path& dDirectory, const std::set<std::string>& ownFileNames,
                                   bool overwrite, GenerationCleanup& cleanup);

/// The number of worker threads for `requested` (0: one per hardware thread, at least one).
unsigned workerThreads(unsigned requested);

}  // namespace synthcommon
