#pragma once

#include <ioutils/ms_input_info.hpp>

#include <string>

namespace qarn::zvx {

/// The name of an output file of the acquisition: the directory part of `fileName` (everything
/// before its last '/' or '\'), "/", the acquisition's short name (`analysisName`), "." and
/// `extension` (given without the dot). /data/run7.d/analysis.tdf with run7.d and "features" gives
/// /data/run7.d/run7.d.features. When `fileName` has no separator the result is the short name,
/// "." and the extension, a name relative to the current directory; never `fileName` itself.
std::string makeOutputFilename(qarn::io::mavo::MsInputInfo const& info, std::string const& extension);

/// The parent path of `fileName` by the file-system path rules (/data/run7.d/analysis.tdf gives
/// /data/run7.d; a name without a directory part gives ""): the analysis identifier of the
/// ".features" file.
std::string makeDataDirectoryName(qarn::io::mavo::MsInputInfo const& info);

}  // namespace qarn::zvx
