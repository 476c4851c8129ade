/*
 * Shows the version text when visited, going through the parser's output object, and does nothing
 * without a parser or an output.
 */
#include <cmdline/version_visitor.hpp>

#include <cmdline/cmd_line_interface.hpp>
#include <cmdline/cmd_line_output.hpp>

namespace TCLAPS {

void VersionVisitor::visit() {
  if (parser_ == nullptr) return;
  std::shared_ptr<CmdLineOutput> output = parser_->getOutput();
  if (output) output->version(*parser_);
}

}  // namespace TCLAPS
