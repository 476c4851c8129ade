#pragma once

#include <istream>
#include <memory>
#include <ostream>

namespace TCLAPS {
class CmdLine;
}

namespace qarn::cmdline {

/// Writes every option of the parser as one configuration line, in the parser's option order
/// (newest first). Returns false, after a message on standard output, when the stream is not
/// usable. The configuration printer stays installed in every option.
bool writeConfig(TCLAPS::CmdLine& cmdLine, std::shared_ptr<std::ostream> stream);

/// Reads "name" and "name<delimiter>value" lines and hands each to the option of that long name.
/// Lines starting with "#" are comments; empty lines are skipped; a carriage return ending a
/// line is dropped. With `overwrite` an option that is already set takes the file's value,
/// otherwise it keeps its own. Lines that match no option, and lines that start with the
/// delimiter (no key), are logged at WARN on "qarn.cmdline.readconfig". Values that cannot be read throw the option's error; the options
/// read before keep their new values. The parser's ignore-rest state is the same afterwards.
bool readConfig(TCLAPS::CmdLine& cmdLine, std::istream& stream, bool overwrite, char delimiter);

}  // namespace qarn::cmdline
