#pragma once

#include <cmdline/visitor.hpp>

namespace TCLAPS {

/// Turns the ignore-rest state on: every later word of the parse is accepted unread.
class IgnoreRestVisitor : public Visitor {
public:
  void visit() override;
};

}  // namespace TCLAPS
