/*
 * Derives output locations from the input's file name, placing results beside the input.
 */
#include <zorvex/output_filenames.hpp>

#include <boost/filesystem/path.hpp>

namespace qarn::zvx {

std::string makeOutputFilename(qarn::io::mavo::MsInputInfo const& info, std::string const& extension) {
  std::string::size_type const separator = info.fileName.find_last_of("/\\");
  std::string name = info.analysisName + "." + extension;
  if (separator == std::string::npos) return name;
  // Joins with "/" even after a backslash: "a\b.tdf" and "run" give "a/run.ext" for "ext".
  return info.fileName.substr(0, separator) + "/" + name;
}

std::string makeDataDirectoryName(qarn::io::mavo::MsInputInfo const& info) {
  return boost::filesystem::path(info.fileName).parent_path().string();
}

}  // namespace qarn::zvx
