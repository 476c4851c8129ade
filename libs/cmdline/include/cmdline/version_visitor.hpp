#pragma once

#include <cmdline/visitor.hpp>

namespace TCLAPS {

class CmdLineInterface;

/// Writes the version text through the parser's output; the parser then ends its parse.
class VersionVisitor : public Visitor {
public:
  explicit VersionVisitor(CmdLineInterface* parser) : parser_(parser) {}
  void visit() override;

private:
  CmdLineInterface* parser_;  // not owned
};

}  // namespace TCLAPS
