#pragma once

#include "temp_dir.hpp"

#include <set>
#include <string>

namespace zvx_test {

/// The bundled example configuration with the analysis directory replaced, written into `dir`
/// as "run.config"; returns its path.
std::string writeConfig(TempDir const& dir, std::string const& analysisDirectory);

/// The names of the entries of a directory.
std::set<std::string> filesIn(std::string const& directory);

}  // namespace zvx_test
