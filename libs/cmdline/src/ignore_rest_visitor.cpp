/*
 * Turns on the ignore-rest flag that Arg's subclasses share when deciding whether to decline a
 * word.
 */
#include <cmdline/ignore_rest_visitor.hpp>

#include <cmdline/arg.hpp>

namespace TCLAPS {

void IgnoreRestVisitor::visit() { Arg::ignoreRestRef() = true; }

}  // namespace TCLAPS
