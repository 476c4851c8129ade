#include <cmdline/visitor.hpp>

namespace TCLAPS {

Visitor::~Visitor() = default;

}  // namespace TCLAPS
