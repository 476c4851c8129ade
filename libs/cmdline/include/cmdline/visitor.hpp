#pragma once

namespace TCLAPS {

/// Callback an option runs after it has been processed.
class Visitor {
public:
  virtual ~Visitor();
  virtual void visit() = 0;
};

}  // namespace TCLAPS
