/*
 * Gives the parser and output interfaces their defaulted destructors.
 */
#include <cmdline/cmd_line_interface.hpp>
#include <cmdline/cmd_line_output.hpp>

namespace TCLAPS {

CmdLineInterface::~CmdLineInterface() = default;
CmdLineOutput::~CmdLineOutput() = default;

}  // namespace TCLAPS
