#pragma once

#include <cmdline/visitor.hpp>

namespace TCLAPS {

class CmdLineInterface;

/// Writes the usage text through the parser's output. Ending the process is the parser's job.
class HelpVisitor : public Visitor {
public:
  explicit HelpVisitor(CmdLineInterface* parser) : parser_(parser) {}
  void visit() override;

private:
  CmdLineInterface* parser_;  // not owned
};

}  // namespace TCLAPS
