#pragma once

#include <string>

namespace qarn::mavo {

class Parameter;

/// Receives the parameters of a tree one by one and produces a text. Used in place only, so it is
/// never deleted through this interface.
class IContractBuilder {
public:
  virtual void appendComment(std::string const& text) = 0;
  virtual void appendParameter(std::string const& key, Parameter const& parameter,
                               std::string const& dependentConstraints) = 0;
  virtual std::string toString() = 0;

protected:
  IContractBuilder() = default;
  IContractBuilder(IContractBuilder const&) = default;
  IContractBuilder& operator=(IContractBuilder const&) = default;
  ~IContractBuilder() = default;
};

}  // namespace qarn::mavo
