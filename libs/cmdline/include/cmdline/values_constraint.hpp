#pragma once

#include <cmdline/constraint.hpp>

#include <string>
#include <vector>

namespace TCLAPS {

template <class T>
class ValuesConstraint;

/// Accepts exactly the listed texts (byte for byte); its description is the texts joined
/// with "|", as in "3d|4d".
template <>
class ValuesConstraint<std::string> : public Constraint<std::string> {
public:
  explicit ValuesConstraint(const std::vector<std::string>& allowed);
  ~ValuesConstraint() override;

  std::string description() const override;
  std::string shortID() const override;
  bool check(const std::string& value) const override;

private:
  std::vector<std::string> allowed_;
  std::string typeDescription_;
};

}  // namespace TCLAPS
