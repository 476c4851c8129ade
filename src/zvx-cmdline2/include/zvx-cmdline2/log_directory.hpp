#pragma once

#include <string>

namespace qarn::zvx {

/// The environment variable through which the logging configuration shipped with the program
/// ("zvx-cmdline2-qarn-logconf.xml" beside the executable) places the log file of a run:
/// "${env:ZVX_CMDLINE2_LOG_DIR}/zvx-cmdline2.log".
inline constexpr char const* logDirectoryVariable = "ZVX_CMDLINE2_LOG_DIR";

/// The folder for the log of a run with these arguments, beside its results: the acquisition
/// directory, that is the last "analysisDirectory=" line of the configuration file named by the
/// last "--readconfig" (a value there wins, as it does for the run), else the value after the last
/// "--analysisDirectory" on the command line, when it names an existing folder that the program
/// may write into and that holds an acquisition's main file (analysis.tdf, analysis.tsf or
/// analysis.qdx). Otherwise (no directory given, a mistyped one, a folder without an
/// acquisition, the help) the program's folder
/// in the user's state folder: "$XDG_STATE_HOME/zvx-cmdline2" or "$HOME/.local/state/zvx-cmdline2",
/// or the temporary folder when neither is known. Reads only the arguments and, when it is a
/// regular file of at most 16 MiB, the configuration file; never logs.
std::string logDirectoryFor(int argc, char const* const* argv);

/// Sets the variable to `logDirectoryFor` unless it is set to a non-empty value already (a user's
/// choice). Must run before the first logger is made, while the process has one thread.
void exportLogDirectory(int argc, char const* const* argv);

}  // namespace qarn::zvx
