/*
 * Shows the usage text when visited, going through the parser's output object, and does nothing
 * without a parser or an output.
 */
#include <cmdline/help_visitor.hpp>

#include <cmdline/cmd_line_interface.hpp>
#include <cmdline/cmd_line_output.hpp>

namespace TCLAPS {

void HelpVisitor::visit() {
  if (parser_ == nullptr) return;
  std::shared_ptr<CmdLineOutput> output = parser_->getOutput();
  if (output) output->usage(*parser_);
}

}  // namespace TCLAPS
