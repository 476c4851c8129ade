#pragma once

#include <memory>

namespace qarn::mavo {

class ParameterSet;

/// Everything that takes parameters: it declares a definition and is handed the filled set.
class IParameterized {
public:
  virtual ParameterSet getParameterDefinition() const = 0;
  virtual void setParameters(std::shared_ptr<ParameterSet const> parameters) = 0;

protected:
  IParameterized() = default;
  IParameterized(IParameterized const&) = default;
  IParameterized& operator=(IParameterized const&) = default;
  ~IParameterized() = default;
};

}  // namespace qarn::mavo
