#pragma once

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>

namespace qarn::io {

/// The analysis storage formats an acquisition directory may hold, each recognised by a marker
/// file of a fixed name.
struct DataFormat {
  enum type {
    qdx = 0,      ///< "analysis.qdx"
    tdf = 1,      ///< "analysis.tdf"
    qqq = 2,      ///< "analysis.qqq"
    yep = 3,      ///< "analysis.yep"
    imaging = 4,  ///< "peaks.sqlite"
    mcf = 5,      ///< "storage.mcf"
    tsf = 6       ///< "analysis.tsf"
  };

  /// The lower-case text form, the same word as the value's name.
  static const char* toString(type value);
  /// The marker file's name.
  static const char* markerFile(type value);
  /// The value of an exact (case-sensitive) text form, the inverse of toString; any other text
  /// throws std::runtime_error "Unsupported data format string: <text>".
  static type fromString(const std::string& text);
};

/// A detected format and the path of its marker file.
struct FormatAndPath {
  FormatAndPath() = default;
  FormatAndPath(DataFormat::type f, boost::filesystem::path p) : format(f), path(std::move(p)) {}

  DataFormat::type format = DataFormat::qdx;
  boost::filesystem::path path;
};

/// The format of the acquisition directory: the one marker file among "analysis.qdx",
/// "analysis.tdf", "analysis.qqq", "analysis.yep", "peaks.sqlite", "storage.mcf",
/// "analysis.tsf" (tested in this order) that exists as a regular file (a symbolic link counts
/// by its target); absent when there is none. Throws std::runtime_error "The supplied path <p>
/// does not exist!", "The supplied path <p> is not a directory!", "Detected multiple analysis
/// formats in <p>"; other file-system errors propagate. Logs on "qarn.io.data-format-detection".
std::optional<FormatAndPath> detectDataFormat(const boost::filesystem::path& analysisDirectory);
std::optional<FormatAndPath> detectDataFormat(const std::string& analysisDirectory);

}  // namespace qarn::io
